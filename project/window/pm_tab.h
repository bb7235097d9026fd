#pragma once
// A file page of the project window: the entries of one project directory
// that match the page's mask, with name, size, date and time. The user
// chooses the mask among the known file types, switches between four
// views, sorts by a column, opens a file with the desktop's program for
// it, starts the desktop's program for the page's type to make a new file,
// deletes a file and drops files onto the page to copy them there. View,
// sort column and mask are kept in the registry under the page's name.
//
// TAB_PROJEKTE_DATEIEN builds the form; PM_TAB holds the state and the
// handlers. The list is rebuilt when the page is shown, after its own
// commands and when its directory changes on disk.
#include <QIcon>

#include "frame/shell/mytabcontrol.h"

class ProjectFileList;
namespace Ui { class TAB_PROJEKTE_DATEIEN; }

class TAB_PROJEKTE_DATEIEN : public MYDATATABWINDOW {
  Q_OBJECT
  Q_PROPERTY(QVariant CB_TYP READ CB_TYP WRITE setCB_TYP)
  Q_PROPERTY(QVariant RBG_ANSICHT READ RBG_ANSICHT WRITE setRBG_ANSICHT)
public:
  explicit TAB_PROJEKTE_DATEIEN(QWidget* owner, DataSource* server = nullptr);
  ~TAB_PROJEKTE_DATEIEN() override;

  Ui::TAB_PROJEKTE_DATEIEN* formUi() const { return m_ui; }
  // The value pair of a server field of that name (no file page has one).
  QVariant CB_TYP() const { return FIELDGET(QStringLiteral("CB_TYP")); }
  void setCB_TYP(const QVariant& v) { FIELDPUT(QStringLiteral("CB_TYP"), v); }
  QVariant RBG_ANSICHT() const { return FIELDGET(QStringLiteral("RBG_ANSICHT")); }
  void setRBG_ANSICHT(const QVariant& v) { FIELDPUT(QStringLiteral("RBG_ANSICHT"), v); }

protected:
  Ui::TAB_PROJEKTE_DATEIEN* m_ui;
};

class PM_TAB : public TAB_PROJEKTE_DATEIEN {
  Q_OBJECT
  Q_PROPERTY(QString PFAD READ PFAD WRITE setPFAD)
  Q_PROPERTY(QString TYP READ TYP WRITE setTYP)
  Q_PROPERTY(QString NAME READ NAME WRITE setNAME)
  Q_PROPERTY(QString SELECTEDITEM READ SELECTEDITEM)
  Q_PROPERTY(int ICONINDEX READ ICONINDEX WRITE setICONINDEX)
  Q_PROPERTY(QString STARTDATEI READ STARTDATEI WRITE setSTARTDATEI)
public:
  // `library` is the language library the page takes its texts from.
  explicit PM_TAB(QWidget* owner, const QString& library = QString());
  ~PM_TAB() override;

  QString PFAD() const { return m_pfad; }
  void setPFAD(const QString& folder);
  QString TYP() const { return m_typ; }
  void setTYP(const QString& mask);
  QString NAME() const { return m_name; }
  void setNAME(const QString& name) { m_name = name; }
  QString SELECTEDITEM() const { return m_selected; }
  int ICONINDEX() const { return m_iconIndex; }
  void setICONINDEX(int index) { m_iconIndex = index; }
  const QList<QIcon>& IMAGELIST() const { return m_images; }
  void setIMAGELIST(const QList<QIcon>& icons);
  QString STARTDATEI() const { return m_startFile; }
  void setSTARTDATEI(const QString& file) { m_startFile = file; }
  QString library() const { return m_library; }

  Q_INVOKABLE void CREATELISTVIEWCOLUMNS();
  Q_INVOKABLE void CREATELISTVIEWITEMS();
  Q_INVOKABLE void MODIFYVIEW();
  Q_INVOKABLE void VIEWICONS() { setView(1); }
  Q_INVOKABLE void VIEWSMALLICONS() { setView(2); }
  Q_INVOKABLE void VIEWLIST() { setView(3); }
  Q_INVOKABLE void VIEWDETAIL() { setView(4); }
  Q_INVOKABLE void PB_BEARBEITEN();
  Q_INVOKABLE void PB_NEU();
  Q_INVOKABLE void PB_LOESCHEN();
  Q_INVOKABLE void LISTVIEWMOUSEBUTTONDOWN(int row);
  Q_INVOKABLE void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);
  Q_INVOKABLE void LISTVIEWCOLUMNCLICK(const QString& symbol);
  Q_INVOKABLE void LISTBOXSELECT();
  Q_INVOKABLE void DROP(const QStringList& files);
  Q_INVOKABLE void CLOSE();

  ProjectFileList* fileList() const { return m_files; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void setView(int view);
  // No file selected: open and delete act on none.
  void clearSelection();

  ProjectFileList* m_files;
  QString m_library;
  QList<QIcon> m_images;
  QString m_pfad, m_typ, m_name, m_selected, m_startFile;
  int m_iconIndex = 1;
};
