// civitect-reg: the registry from the command line, as Windows' reg.exe
// gives it, for scripts (the demo's start sets its first settings):
//
//   civitect-reg query <key> <value>          prints the value's data ("" when missing)
//   civitect-reg add <key> <value> <data>     writes a text value
//
// <key> begins with its root: HKCU\…, HKLM\… (or HKEY_CURRENT_USER\…).
#include <QCoreApplication>
#include <QTextStream>

#include "platform/registry/registry.h"

namespace {

bool parseKey(const QString& text, registry::Root* root, QString* path) {
  const QString first = text.section(QLatin1Char('\\'), 0, 0).toUpper();
  if (first == QLatin1String("HKCU") || first == QLatin1String("HKEY_CURRENT_USER")) *root = registry::Root::CurrentUser;
  else if (first == QLatin1String("HKLM") || first == QLatin1String("HKEY_LOCAL_MACHINE")) *root = registry::Root::LocalMachine;
  else if (first == QLatin1String("HKCR") || first == QLatin1String("HKEY_CLASSES_ROOT")) *root = registry::Root::ClassesRoot;
  else return false;
  *path = text.section(QLatin1Char('\\'), 1);
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  QTextStream out(stdout), err(stderr);
  registry::Root root{};
  QString path;
  const bool query = args.size() == 3 && args[0] == QLatin1String("query");
  const bool add = args.size() == 4 && args[0] == QLatin1String("add");
  if ((!query && !add) || !parseKey(args[1], &root, &path)) {
    err << "Aufruf: civitect-reg query <Schlüssel> <Wert>\n"
           "        civitect-reg add <Schlüssel> <Wert> <Daten>\n"
           "<Schlüssel> beginnt mit HKCU\\, HKLM\\ oder HKCR\\.\n";
    return 2;
  }
  if (query) {
    const auto value = registry::readValue(root, path, args[2]);
    out << (value ? value->toString() : QString()) << '\n';
    return 0;
  }
  const registry::Status status = registry::writeString(root, path, args[2], args[3]);
  if (!status) {
    err << "civitect-reg: " << status.error << '\n';
    return 1;
  }
  return 0;
}
