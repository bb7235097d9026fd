#pragma once
// The project table PROJEKTE.DBF: 31 fields, its memo file PROJEKTE.FPT and
// the compound index PROJEKTE.CDX with the orders PROJEKTE (UPPER(P_NAME))
// and PROJ_NR (STR(P_NR,8,0)).
//
// PM_DB_VO is the table class with one field specification per field (the
// classes PM_DB_VO_<field>) and an access/assign pair per field; PM_DB, the
// class the project window uses, always opens the table shared and for
// writing.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "lib/kv_server/myserver.h"

class QWidget;

// The fields in table order: name, type, width. ERZ_NAME and BEARB_NAME have
// no field specification and are read and written by name.
#define PM_DB_FIELDS(X)                                                                                          \
  X(P_NR, 'N', 8) X(P_NAME, 'C', 200) X(INFO, 'M', 10) X(VERZEICHN, 'C', 200) X(T_PFAD, 'C', 200)                \
  X(K_PFAD, 'C', 200) X(Z_PFAD, 'C', 200) X(S_PFAD, 'C', 200) X(R_PFAD, 'C', 200) X(M_PFAD, 'C', 200)            \
  X(T_EXT, 'C', 3) X(K_EXT, 'C', 3) X(Z_EXT, 'C', 3) X(S_EXT, 'C', 3) X(R_EXT, 'C', 3) X(M_EXT, 'C', 3)          \
  X(FIRSTTIME, 'C', 8) X(FIRSTWRITE, 'D', 8) X(LASTTIME, 'C', 8) X(LASTWRITE, 'D', 8) X(ERZEUGER, 'C', 20)      \
  X(BEARBEITER, 'C', 20) X(INFO_1, 'C', 30) X(INFO_2, 'C', 30) X(INFO_3, 'C', 30) X(USER, 'C', 20)              \
  X(AKT_ZEICH, 'C', 8) X(LW, 'C', 2) X(ART, 'C', 10)

// A field's description with its label: the caption is the field name with
// underscores as blanks and each word capitalised ("P Nr", "Akt Zeich").
class PmDbFieldSpec : public FieldSpec {
public:
  PmDbFieldSpec(const char* name, char type, int length);
  QString caption;
  QString description;
  QString helpContext; // "pm_db_vo_" + the field name
};

#define PM_DB_FIELDSPEC_CLASS(NAME, TYPE, LENGTH)                                                                 \
  class PM_DB_VO_##NAME : public PmDbFieldSpec {                                                                  \
  public:                                                                                                           \
    PM_DB_VO_##NAME() : PmDbFieldSpec(#NAME, TYPE, LENGTH) {}                                                       \
  };
PM_DB_FIELDS(PM_DB_FIELDSPEC_CLASS)
#undef PM_DB_FIELDSPEC_CLASS

class PM_DB_VO : public MyServer {
  Q_OBJECT
public:
  // Without a file: PROJEKTE.DBF in the work folder. `shared` NIL: the
  // session default (shared).
  explicit PM_DB_VO(const QString& file = QString(), const QVariant& shared = QVariant(),
                    const QVariant& readOnly = QVariant(), const QString& driver = QString());

  struct FieldDesc {
    QString name;
    PmDbFieldSpec spec;
  };
  // The 29 fields that have a field specification, in table order.
  static QList<FieldDesc> FIELDDESC();
  struct IndexBag {
    QString name;
    QString folder;
    QList<std::pair<QString, QString>> orders; // name, key
  };
  static QList<IndexBag> INDEXLIST();
  // The full structure of 31 fields {name, type, width, decimals}.
  static QList<QVariantList> structure();

  QString CDBFPATH;
  QString CNAME = QStringLiteral("PROJEKTE.DBF");
  QString XDRIVER = QStringLiteral("DBFCDX");
  bool LREADONLYMODE = false;
  QVariant LSHAREDMODE;
  int NORDER = 1;

#define PM_DB_ACCESS(NAME, TYPE, LENGTH)                                                                          \
  QVariant NAME() const { return FIELDGET(QStringLiteral(#NAME)); }                                                \
  void NAME(const QVariant& value) { FIELDPUT(QStringLiteral(#NAME), value); }
  PM_DB_FIELDS(PM_DB_ACCESS)
#undef PM_DB_ACCESS

private:
  static QString resolveFile(const QString& file);
};

class PM_DB : public PM_DB_VO {
  Q_OBJECT
public:
  // Shared and writable whatever the caller passes.
  explicit PM_DB(const QString& file = QString(), const QVariant& shared = QVariant(),
                 const QVariant& readOnly = QVariant(), const QString& driver = QString())
      : PM_DB_VO(file, true, false, driver) {
    Q_UNUSED(shared);
    Q_UNUSED(readOnly);
  }
};

// Tells the user that the project table cannot be opened: the warning
// "Ich konnte die Projektdatenbank nicht öffnen!" with the table's `reason`.
void reportProjectTableNotOpened(QWidget* owner, const QString& reason);

// Brings PROJEKTE.DBF of the work folder to the current structure (creating,
// converting older tables, building the index); true when the table exists.
bool CHKPROJEKTDB();
// Test hook: called with the name of each step of a conversion just before
// it runs ("create", "copy", "drawing" before each drawing's new number,
// "orders"); answering false makes that step fail. Empty: no hook.
void setProjektDbCheckpoint(std::function<bool(const char* step)> hook);
// Opens the project drawing table once (creating it when missing) and closes it.
bool CHKZEICHNUNGSDB();
