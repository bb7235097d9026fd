#pragma once
// The drawings page of the project window: the files of the project's
// drawings directory of one type, the thumbnail of the selected drawing,
// and per drawing a dated history of notes and a general note, kept in the
// drawing table (dbZeichn) in step with the drawing files. The drawing
// commands (open, new, raster add-on; import, drop, assign, delete,
// balance) live in drawingcommands.cpp and drawingimport.cpp.
//
// TAB_ZEICHNUNGEN builds the form "tab_Zeichnungen" on its own drawing
// table; TAB_ZEICHN holds the state and the handlers. The list and the
// table are brought up to date when the page is shown, after its own
// commands and when the drawings directory changes on disk.
//
// The drawings directory is the folder the page lists (PFAD, the project's
// drawings folder when the window was opened): listing, sync, preview and
// every command work there. A folder chosen anew on the information page
// takes effect when the project is opened again.
#include <QIcon>
#include <QPointer>

#include "frame/shell/mytabcontrol.h"
#include "platform/cadwidgets/dwgthumbnail.h"

class dbZeichn;
class ProjectFileList;
namespace Ui { class TAB_ZEICHNUNGEN; }


class TAB_ZEICHNUNGEN : public MYDATATABWINDOW {
  Q_OBJECT
  Q_PROPERTY(QVariant CB_TYP READ CB_TYP WRITE setCB_TYP)
  Q_PROPERTY(QVariant RBG_ANSICHT READ RBG_ANSICHT WRITE setRBG_ANSICHT)
  Q_PROPERTY(QVariant ZINFO READ ZINFO WRITE setZINFO)
  Q_PROPERTY(QVariant CHKVORANSICHT READ CHKVORANSICHT WRITE setCHKVORANSICHT)
  Q_PROPERTY(QVariant RBGDETAIL READ RBGDETAIL WRITE setRBGDETAIL)
public:
  // Opens its own drawing table unless it is given a server.
  explicit TAB_ZEICHNUNGEN(QWidget* owner, DataSource* server = nullptr);
  ~TAB_ZEICHNUNGEN() override;

  Ui::TAB_ZEICHNUNGEN* formUi() const { return m_ui; }

  QVariant CB_TYP() const;
  void setCB_TYP(const QVariant& v);
  QVariant RBG_ANSICHT() const;
  void setRBG_ANSICHT(const QVariant& v);
  QVariant ZINFO() const;
  void setZINFO(const QVariant& v);
  QVariant CHKVORANSICHT() const;
  void setCHKVORANSICHT(const QVariant& v);
  QVariant RBGDETAIL() const;
  void setRBGDETAIL(const QVariant& v);

protected:
  Ui::TAB_ZEICHNUNGEN* m_ui;
  dbZeichn* m_table = nullptr; // the page's own drawing table
};

class TAB_ZEICHN : public TAB_ZEICHNUNGEN {
  Q_OBJECT
  Q_PROPERTY(QString PFAD READ PFAD WRITE setPFAD)
  Q_PROPERTY(QString TYP READ TYP WRITE setTYP)
  Q_PROPERTY(int ICONINDEX READ ICONINDEX WRITE setICONINDEX)
  Q_PROPERTY(QString STARTDATEI READ STARTDATEI WRITE setSTARTDATEI)
public:
  // `owner`: the project window, whose table server stands on the project.
  // `library` is the language library the page takes its texts from.
  explicit TAB_ZEICHN(QWidget* owner, const QString& library = QString());
  ~TAB_ZEICHN() override;

  QString PFAD() const { return m_pfad; }
  void setPFAD(const QString& folder);
  QString TYP() const { return m_typ; }
  void setTYP(const QString& mask);
  int ICONINDEX() const { return m_iconIndex; }
  void setICONINDEX(int index) { m_iconIndex = index; }
  const QList<QIcon>& IMAGELIST() const { return m_images; }
  void setIMAGELIST(const QList<QIcon>& icons);
  QString STARTDATEI() const { return m_startFile; }
  void setSTARTDATEI(const QString& file) { m_startFile = file; }
  QString library() const { return m_library; }

  Q_INVOKABLE void SETPATHS();
  Q_INVOKABLE void CREATELISTVIEWCOLUMNS();
  Q_INVOKABLE void CREATELISTVIEWITEMS();
  Q_INVOKABLE void REFRESHDWGINFO();
  Q_INVOKABLE void REFRESHLVDATUM();
  Q_INVOKABLE void SHOWVORANSICHT();
  Q_INVOKABLE void MODIFYVIEW();
  Q_INVOKABLE void VIEWICONS() { setView(1); }
  Q_INVOKABLE void VIEWSMALLICONS() { setView(2); }
  Q_INVOKABLE void VIEWLIST() { setView(3); }
  Q_INVOKABLE void VIEWDETAIL() { setView(4); }

  // The mouse on the file list: an item's row, or -1 for empty space.
  Q_INVOKABLE void LISTVIEWMOUSEBUTTONDOWN(int row);
  // The mouse on the history list: an entry's row, or -1.
  Q_INVOKABLE void LVDATUMMOUSEBUTTONDOWN(int row);
  Q_INVOKABLE void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);
  Q_INVOKABLE void LISTVIEWCOLUMNCLICK(const QString& symbol);
  Q_INVOKABLE void LISTBOXSELECT();

  // Opening and creating drawings (drawingcommands.cpp).
  Q_INVOKABLE void PB_BEARBEITEN();
  Q_INVOKABLE void PB_NEU();
  Q_INVOKABLE void LOADRASTER();
  // Importing, assigning, deleting, balance (drawingimport.cpp).
  Q_INVOKABLE void LOADDWG();
  Q_INVOKABLE void IMPORTDWG(const QStringList& sources);
  Q_INVOKABLE void DROP(const QStringList& files);
  Q_INVOKABLE void PBZUORDNEN();
  Q_INVOKABLE void PB_LOESCHEN();
  Q_INVOKABLE void PBFLAECHE();

  // What tests and the commands read.
  QString selectedName() const { return m_selectedName; }
  bool hasSelection() const { return m_hasSelection; }
  bool previewAvailable() const { return m_previewAvailable; }
  bool previewOn() const { return m_previewOn; }
  int noteMode() const { return m_noteMode; }
  cadwidgets::DwgThumbnail* preview() const { return m_preview; }
  ProjectFileList* fileList() const { return m_files; }
  dbZeichn* drawingTable() const { return m_table; }
  QString drawingsDirectory() const { return m_pfad; }
  QString attributeDirectory() const { return m_sPfad; }
  double projectNumber() const;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setView(int view);
  void buttonClicked(QObject* control);
  // The key of the drawing table: project number (8), upper-cased name
  // padded to Z_NAME's width, the date as yyyyMMdd (blanks for none).
  QString tableKey(const QString& name, const QDate& date, bool withDate = true) const;
  void setNoScope();
  // Why the drawing table cannot record the drawing `name` (Z_NAME cannot
  // store it: too long, a letter its code page lacks); empty when it can.
  // Such a drawing is listed, has no records and takes no notes.
  QString noteRefusal(const QString& name) const;
  // A key that would edit the notes of a drawing whose name cannot be
  // recorded: the box says so, and the key is not taken. Whether it was.
  bool refuseNote(QEvent* event);
  // No drawing selected: the commands that take it act on none, the buttons
  // for it go off, the table and the history show no record.
  void clearSelection();
  // Writes a pending note before the drawing table moves.
  void saveNote();
  void goToGeneralNote();
  // After a command of the page and on changes in the directory.
  void resync();
  void enableForMask();
  QString selectedPath() const;

  ProjectFileList* m_files;
  QPointer<cadwidgets::DwgThumbnail> m_preview;
  QString m_library;
  QList<QIcon> m_images;
  QString m_pfad, m_typ = QStringLiteral("*.DWG");
  int m_iconIndex = 1;
  QString m_startFile;
  QString m_selectedName;
  QString m_noteRefusal; // noteRefusal of the selected drawing
  QString m_noDrawingText; // FTNAME without a drawing
  bool m_hasSelection = false;
  QString m_sPfad, m_tPfad, m_mPfad;
  bool m_previewOn = false;
  bool m_previewAvailable = false;
  int m_noteMode = 0;
  int m_generalRecord = 0;
  bool m_syncing = false;
};
