#pragma once
// The folders of this user's Civitect state. With the environment variable
// CIVITECT_HOME set, everything lies below it (tests and the demo use a
// temporary one); otherwise settings go to $XDG_CONFIG_HOME/civitect and data
// to $XDG_DATA_HOME/civitect and files of the running session to
// $XDG_RUNTIME_DIR/civitect.
#include <QString>

namespace home {

// Registry hives and other settings. Created on first use.
QString configDir();
// Per-user stores (recent lists, caches, the demo installation by default).
QString dataDir();
// Files that live as long as the session: the locks with which programs
// agree who starts a server. Created on first use.
QString runtimeDir();

} // namespace home
