#pragma once
// The new-symbol dialog "Benutzerdefiniertes Symbol erstellen": a key number,
// a description and a block name become a point object of the current
// object profile (parent "CVNTROOT"), and the CAD-side add-on is asked to
// write the symbol's block drawing into the user folder. Opened by the
// server's NEWCODE and by the symbol library's "&Neu...". Result 1 after OK,
// 2 after "&Abbrechen", Escape or the close box.
#include <QList>
#include <QPointer>
#include <utility>

#include "lib/kv_class/mydialogwindow.h"

class MyServer;
class QLineEdit;
class SymbolDialogOwner;
namespace Ui { class WDLGNEWSYMBOL_VO; }

class WDLGNEWSYMBOL : public MyDialogWindow {
  Q_OBJECT
public:
  // `table` is the owner's object-profile table; `startKey` the key number
  // the edit starts with (NEWCODE's argument, the library's layer key).
  // The server goes on serving while the dialog is open: when it closes
  // that table (a profile made current opens the table anew), the dialog
  // stores nothing and says so.
  WDLGNEWSYMBOL(SymbolDialogOwner* server, MyServer* table, const QString& startKey);
  ~WDLGNEWSYMBOL() override;

  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBCANCEL();

  Ui::WDLGNEWSYMBOL_VO* form() const { return m_ui; }
  // The texts the record gets: trimmed; the key in upper case as the
  // key-number order compares it.
  QString keyNumber() const;
  QString description() const;
  QString blockName() const;

  // The hint lines.
  static QString enterKeyHint();
  static QString keyExistsHint();
  static QString keyTooLongHint(int width);
  // The key holds what no key number may (keyNumberRefusal).
  static QString keyCharactersHint();
  static QString blockNameHint();
  // The table the dialog was opened on is gone (also in the library's
  // delete message).
  static QString tableGoneHint();

  // Shown: in front, the key edit focused with nothing selected.
  void setVisible(bool visible) override;

private:
  // The edits and the fields they fill.
  QList<std::pair<QLineEdit*, QString>> fieldEdits() const;
  // Why the table cannot store what the edits hold (the first refusal,
  // naming field and value; a key number no key number may be); empty when
  // it can.
  QString fieldRefusals() const;
  // A user edit of `control`: the key check (key edit) and the OK rule.
  void EDITCHANGE(QObject* control);
  // Whether the key number is in the table (whole key, trimmed, upper case).
  bool keyExists() const;
  void updateHintAndOk();
  enum class Stored { Yes, Taken, No };
  // Stores the symbol: under the table's lock, the key looked up again, the
  // drawing `blockFile` (`shown` to the user) put aside when it is to be
  // replaced, the object appended. Taken: another workstation has the key
  // (nothing touched). No: a box has said why nothing was stored, and the
  // drawing has its name back.
  Stored store(const QString& blockFile, const QString& shown, bool replace);
  // Appends the object and commits it; false, with lastError() saying why,
  // when the table refused, and no record is left behind.
  bool appendRecord();
  // Moves the drawing `file` that is to be replaced to a free name beside it
  // (`aside`); false, with `why`, when it cannot be erased.
  static bool putAside(const QString& file, QString& aside, QString& why);
  // Whether the table is still there; when not, the box says so.
  bool tableAtHand();
  // The box that tells why the symbol was not stored.
  void reportNotStored(const QString& reason);

  Ui::WDLGNEWSYMBOL_VO* m_ui;
  bool m_keyAccepted = false;
  QString m_keyHint;
  int m_keyWidth = 0; // of CODE_NR
  QPointer<MyServer> m_table;
  SymbolDialogOwner* m_server;
};
