#pragma once
// The stand-in's main window, shown while AutoCAD is visible: its caption,
// the open drawings (the active one marked) and the command lines received,
// so that a person running the demo sees what the suite sent to AutoCAD; and
// the menu "Civitect" with the CAD-side add-on's commands (civitectmenu.h).
#include <QMainWindow>

#include "standins/acad/journal.h"

class AcadApplication;
class QLabel;
class QListWidget;
class QPlainTextEdit;

class StandinWindow : public QMainWindow {
  Q_OBJECT

public:
  // The command lines the window shows at most, the latest.
  static constexpr int kShownLines = 1000;

  explicit StandinWindow(AcadApplication* app);

  // Shows the stand-in's state anew: title, header, drawings.
  void refresh();
  void showStatus(const QString& text);

protected:
  // Closing AutoCAD's window ends AutoCAD.
  void closeEvent(QCloseEvent* event) override;

private:
  void addJournalEntry(const Journal::Entry& entry);

  AcadApplication* m_app;
  QLabel* m_header;
  QListWidget* m_documents;
  QPlainTextEdit* m_journal;
};
