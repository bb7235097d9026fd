#pragma once
// The window of one open project: a data window over its own project table
// server (PM_DB) standing on the project's record. It registers with the
// shell window as an open project, makes itself the active project when it
// is activated, and leaves the shell's lists when it closes.
//
// The rest of the project window (its tabs, drawing commands and the CAD
// side's requests) comes with its own work; CZEICHNUNG and LPROTOTYP are the
// two properties the start-drawing dialog writes.
#include "lib/kv_class/mydatawindow.h"

class MYSHELLWINDOW;
class PM_DB;

class WDTAPM : public MyDataWindow {
  Q_OBJECT
  Q_PROPERTY(QString CZEICHNUNG READ CZEICHNUNG WRITE setCZEICHNUNG)
  Q_PROPERTY(bool LPROTOTYP READ LPROTOTYP WRITE setLPROTOTYP)
public:
  WDTAPM(MYSHELLWINDOW* shell, const QString& name, const QString& tab = QString(), const QString& file = QString());
  ~WDTAPM() override;

  // Seeks the project by its whole upper-cased name; on success takes its
  // caption, becomes the active project and registers with the shell.
  // Returns the project's name without trailing blanks, empty when not found.
  // A window that has found its project stays on it: asked again, it does
  // nothing and answers empty.
  Q_INVOKABLE QString FINDPROJECT(const QString& key);

  QString CZEICHNUNG() const { return m_zeichnung; }
  void setCZEICHNUNG(const QString& name) { m_zeichnung = name; }
  bool LPROTOTYP() const { return m_prototyp; }
  void setLPROTOTYP(bool use) { m_prototyp = use; }
  QString tab() const { return m_tab; }
  QString startFile() const { return m_file; }

protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

private:
  QString projectName() const;
  // Makes this window's project the shell's active project.
  void activated();

  MYSHELLWINDOW* m_shell;
  PM_DB* m_table;
  QString m_name; // the project's name, as found
  QString m_tab, m_file, m_zeichnung;
  bool m_prototyp = true;
  bool m_registered = false;
};

// Lets the shell window build project windows.
void registerProjectWindow();
