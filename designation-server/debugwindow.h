#pragma once
// The debug window of a server started by hand: an empty window titled
// "Civitect_ActiveXServer Debug Window" at 0,0, 500 wide and no higher than
// its frame, shown minimised. Closing it ends the server: its destruction
// ends the message loop.
#include <QWidget>

class DebugWindow : public QWidget {
  Q_OBJECT
public:
  static inline const QString kTitle = QStringLiteral("Civitect_ActiveXServer Debug Window");

  DebugWindow();
  ~DebugWindow() override;
};
