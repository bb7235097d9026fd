#pragma once
// The symbol library "Symbolbibliothek" of the planning-designation server
// (the server's own dialog; the main program's block chooser of the same
// name is another class). It lists the point objects of one layer of the
// current object profile whose symbol drawing lies in a folder of AutoCAD's
// support path, shows them as nine thumbnails per page, inserts the chosen
// one into the active drawing at a chosen size, deletes objects and hands
// over to the new-symbol dialog. Opened by the server's CV_USERLIB with its
// five arguments. The size is read as a planner writes it ("2,5" or "2.5");
// one typed that is no number is refused with a box, and nothing is sent;
// so is an object whose key number or own command cannot stand on
// AutoCAD's command line (the box says why). A
// drawing whose preview cannot be shown is listed with an empty thumbnail,
// without a box.
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QVariant>

#include "lib/kv_class/mydialogwindow.h"

class MyServer;
class QWidget;
class SymbolDialogOwner;
namespace Ui { class WDLGDWGCHOICE_VO; }

// The object management's block chooser has the same class name; a program
// (or a test) that holds both keeps them apart by this namespace.
namespace symbols {

class WDLGDWGCHOICE : public MyDialogWindow {
  Q_OBJECT
public:
  // One (drawing file, support-path folder, symbol) match.
  struct Found {
    QString file;   // as the folder's listing spells it
    QString folder; // as the support path spells it
    QString key;    // CODE_NR as read
    QString name;   // TYPUS trimmed
  };
  // One point object of the layer.
  struct Symbol {
    QString key;     // CODE_NR as read
    QString drawing; // SYMB trimmed + ".DWG", upper case
    QString name;    // TYPUS trimmed
  };

  // `layerKey` leads the key numbers of the layer; `size` in metres (NIL
  // hides the size group); the entered size is divided by `divisor` (NIL
  // or 0: 1); `groupCaption` names the size group when not empty;
  // `captionSuffix` follows the layer key in the caption.
  WDLGDWGCHOICE(SymbolDialogOwner* owner, const QVariant& layerKey, const QVariant& size = QVariant(),
                const QVariant& divisor = QVariant(), const QVariant& groupCaption = QVariant(),
                const QVariant& captionSuffix = QVariant());
  ~WDLGDWGCHOICE() override;

  // Runs the dialog modally, top-most and in front; returns when it ended,
  // also while it was hidden for the new-symbol dialog in between.
  int run();

  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBABBRUCH();
  Q_INVOKABLE void PBNEU();
  Q_INVOKABLE void PBDELETE();
  void done(int result) override;

  // Thumbnail n (1 to 9) clicked or double-clicked.
  void OCXDWGCLICK(int n);
  void OCXDWGDBLCLICK(int n);
  // A click in the list: on `row` (-1 for none).
  void LISTVIEWMOUSEBUTTONDOWN(int row);
  void SHOWPREVIEW();
  void SELECTINLISTVIEW();
  void HIDEGROUPBOX();

  // The chosen drawing without folder and ".DWG", upper case.
  QString DWG();
  QString selectedDrawing() const { return m_selected; }
  const QList<Found>& foundList() const { return m_found; }
  const QList<Symbol>& symbolList() const { return m_symbols; }
  // The drawing file thumbnail n (1 to 9) shows; empty when none.
  QString thumbnailFile(int n) const;
  QWidget* thumbnail(int n) const;
  Ui::WDLGDWGCHOICE_VO* form() const { return m_ui; }

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildSymbolList(const QString& profileText);
  void buildFoundList(const QStringList& supportFolders);
  void BUILDLISTVIEWCOLUMNS();
  void BUILDLISTVIEWITEMS();
  void resetScrollBar();
  void VERTICALSCROLL();
  void HORIZONTALSLIDE();
  void EDITCHANGE();
  void enableChoice(bool enable);
  QString selectedFile() const; // the selected drawing after its last "\"
  // The command line that inserts the chosen symbol (empty for none);
  // `sizeRefused` when the size typed is no number, `refusal` (German) when
  // the object's key number or own command cannot stand on the command
  // line: then nothing is to be sent.
  QString command(bool* sizeRefused, QString* refusal);
  void setThumbnailFile(int n, const QString& path);

  Ui::WDLGDWGCHOICE_VO* m_ui;
  QList<Found> m_found;
  QString m_selected;
  QList<Symbol> m_symbols;
  SymbolDialogOwner* m_owner;
  QString m_layerKey;
  bool m_sizeGiven = false;
  double m_divisor = 1.0;
  QList<QWidget*> m_thumbnails; // the controls in OCXDWG1 ... OCXDWG9
  QStringList m_pageFiles;
  QPointer<QEventLoop> m_loop;
  bool m_syncing = false; // the program moves the slider, edit or list
};

} // namespace symbols

using symbols::WDLGDWGCHOICE;
