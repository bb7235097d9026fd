// masterbuild <dictionary folder> <plan-sign source> <output folder>: writes
// the demo's master object table CIVITECT (.DBF, .FPT, .CDX) from its
// readable source (objects/PLANZEICHEN.TXT), with the structure of object
// tables that the dictionary in <dictionary folder> gives. A new profile
// "Standard" is a copy of it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <cstdio>

#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_server/tableoperation.h"

namespace {

// One row of the source, as parse fills it and write turns it into one record. `extra` keeps its
// FIELD=value pairs in source order, so when a field is named twice the later value is put last.
struct Sign {
  QString code, name, mode, layer;
  int kind = 0, colour = 7;
  QList<std::pair<QString, QString>> extra;
};

// Right-aligns the number to at least three characters: 7 becomes two blanks and "7", while 165
// stays as it is.
QString colourText(int colour) { return QStringLiteral("%1").arg(colour, 3); }

// Stops at the first bad row and leaves the earlier ones in `signs`. main ignores the return value
// and looks only at `error`, so each failing path has to set a message.
bool parse(const QString& text, QList<Sign>& signs, QString& error) {
  int lineNo = 0;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    ++lineNo;
    const QString line = raw.trimmed();
    // Skipped rows have already been counted, so the number in a message matches the row in the
    // source file.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const QStringList cols = line.split(QLatin1Char('|'));
    if (cols.size() < 6) {
      error = QStringLiteral("line %1: six columns expected").arg(lineNo);
      return false;
    }
    Sign s;
    s.code = cols[0].trimmed();
    bool ok = false;
    s.kind = cols[1].trimmed().toInt(&ok);
    // The ten characters matter later: write cuts the group out of fixed positions of the code.
    if (s.code.size() != 10 || !ok || s.kind < 0 || s.kind > 3) {
      error = QStringLiteral("line %1: key number or kind").arg(lineNo);
      return false;
    }
    s.mode = cols[2].trimmed();
    s.colour = cols[3].trimmed().isEmpty() ? 7 : cols[3].trimmed().toInt();
    s.layer = cols[4].trimmed();
    s.name = cols[5].trimmed();
    // The seventh column is optional: with six columns, value(6) gives an empty string and the
    // loop does not run.
    for (const QString& pair : cols.value(6).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(QLatin1Char('='));
      // Rejects both a missing "=" and an empty field name. Only the first "=" splits, so "A=b=c"
      // gives field A the value "b=c", and "A=" gives it an empty value.
      if (eq <= 0) {
        error = QStringLiteral("line %1: FIELD=value expected, not \"%2\"").arg(lineNo).arg(pair);
        return false;
      }
      s.extra.append({pair.left(eq).trimmed().toUpper(), pair.mid(eq + 1).trimmed()});
    }
    signs.append(s);
  }
  return true;
}

// Puts a source text into a field in the type the field has: "2.5" becomes a number in a numeric
// field, and in a logical field a text starting with T or t is true, anything else false. Unlike
// the direct FIELDPUT calls in write, it reports an unknown field name.
bool put(dbObjVerw& table, const QString& field, const QVariant& value, QString& error) {
  const int pos = table.FIELDPOS(field);
  if (pos == 0) {
    error = QStringLiteral("no field %1").arg(field);
    return false;
  }
  QVariant v = value;
  switch (table.fieldType(pos)) {
  case DataSource::FieldType::Numeric: v = value.toString().toDouble(); break;
  case DataSource::FieldType::Logical: v = value.toString().toUpper().startsWith(QLatin1Char('T')); break;
  default: break;
  }
  table.FIELDPUT(pos, v);
  return true;
}

// Appends one record for each sign and stops at the first error; records committed before that
// stay in the table. A group has to come before its members in the source, because they take over
// its legal text from `groupLaw`.
bool write(dbObjVerw& table, const QList<Sign>& signs, QString& error) {
  QHash<QString, QString> groupLaw;
  for (const Sign& s : signs) {
    // A code with "000" in its third to fifth places is a group: 1200000000 is one, while
    // 1203000000 is a member whose PARENT_ID becomes 1200000000.
    const bool group = s.code.mid(2, 3) == QLatin1String("000");
    if (!table.APPEND()) {
      error = table.lastError();
      return false;
    }
    // The defaults come first so that the values below replace them.
    table.putNewRecordDefaults();
    table.FIELDPUT(QStringLiteral("CODE_NR"), s.code);
    table.FIELDPUT(QStringLiteral("ALT_CODE"), s.code);
    table.FIELDPUT(QStringLiteral("PARENT_ID"), group ? QStringLiteral("0000000000") : s.code.left(2) + QStringLiteral("00000000"));
    table.FIELDPUT(QStringLiteral("TYPUS"), s.name);
    table.FIELDPUT(QStringLiteral("FLAECHE"), s.kind);
    table.FIELDPUT(QStringLiteral("USERMOD"), false);
    for (const char* f : {"OBJBEF", "MITSYMB", "UEBERL", "DARST_N_SW", "DARST_N_F", "LEGPUTSATZ", "LEGPUTBLK"})
      table.FIELDPUT(QLatin1String(f), QStringLiteral("0"));
    table.FIELDPUT(QStringLiteral("INSEL_KENN"), s.kind == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    if (!s.mode.isEmpty()) table.FIELDPUT(QStringLiteral("MODE"), s.mode);
    if (!s.layer.isEmpty()) {
      // The same layer name goes into four field sets: "weg" gives L_N_NAM "bn-weg" and L_S_NAM
      // "bs-weg". Set S keeps colour 7 whatever the sign's colour, and set G gets 35 instead of 25
      // in LSTARK.
      const std::pair<const char*, const char*> sets[] = {{"N", "bn-"}, {"S", "bs-"}, {"F", "bf-"}, {"G", "bg-"}};
      for (const auto& [set, prefix] : sets) {
        const QString p = QStringLiteral("L_%1_").arg(QLatin1String(set));
        table.FIELDPUT(p + QStringLiteral("NAM"), QLatin1String(prefix) + s.layer);
        table.FIELDPUT(p + QStringLiteral("FAR"), colourText(QLatin1String(set) == QLatin1String("S") ? 7 : s.colour));
        table.FIELDPUT(p + QStringLiteral("LSTARK"), QLatin1String(set) == QLatin1String("G") ? 35 : 25);
        table.FIELDPUT(p + QStringLiteral("PLOT"), 1);
      }
    }
    if (s.kind == 1 && s.mode.contains(QLatin1String("HA"))) {
      // the plain hatch of the demo's pattern file SYS\SUPPORT\CIVITECT.PAT
      table.FIELDPUT(QStringLiteral("HPNAME"), QStringLiteral("WOHNEN,_O"));
      table.FIELDPUT(QStringLiteral("HPCOLOR"), colourText(7));
    }
    if (s.kind == 1) table.FIELDPUT(QStringLiteral("HPCOLOR_F"), colourText(s.colour));
    if (s.kind == 1 || s.kind == 3) {
      // a symbol is inserted without a query, scaled by its factors
      table.FIELDPUT(QStringLiteral("M_SCAL"), QStringLiteral("0"));
      table.FIELDPUT(QStringLiteral("MITDLG"), QStringLiteral("0"));
      table.FIELDPUT(QStringLiteral("MITTBOX"), QStringLiteral("0"));
    }
    QString law;
    // The row's own pairs come after the derived values and so override them, except for
    // LEGSATZUNG, which is composed further down.
    for (const auto& [field, value] : s.extra) {
      if (!put(table, field, value, error)) return false;
      if (field == QLatin1String("RECHT")) law = value;
    }
    // An inherited text is put into RECHT only when the row gave none, so a member's own text
    // stays.
    if (group) groupLaw.insert(s.code.left(2), law);
    else if (law.isEmpty()) table.FIELDPUT(QStringLiteral("RECHT"), groupLaw.value(s.code.left(2)));
    table.FIELDPUT(QStringLiteral("LEGSATZUNG"), s.name + QStringLiteral("\r\n") + (law.isEmpty() ? groupLaw.value(s.code.left(2)) : law));
    if (!table.COMMIT()) {
      error = table.lastError();
      return false;
    }
  }
  return true;
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: masterbuild <dictionary folder> <plan-sign source> <output folder>\n");
    return 2;
  }
  const QString dictionary = QString::fromLocal8Bit(argv[1]);
  QFile source(QString::fromLocal8Bit(argv[2]));
  // Made absolute before setCurrent below changes the folder against which a relative path would
  // be resolved.
  const QString out = QDir(QString::fromLocal8Bit(argv[3])).absolutePath();
  QList<Sign> signs;
  QString error;
  if (!source.open(QIODevice::ReadOnly)) error = QStringLiteral("cannot read the source");
  else parse(QString::fromUtf8(source.readAll()), signs, error);
  // The old table is removed only once the whole source has parsed, so a faulty source leaves it
  // untouched.
  if (error.isEmpty()) {
    QDir().mkpath(out);
    for (const char* ext : {".DBF", ".FPT", ".CDX"}) QFile::remove(out + QStringLiteral("/CIVITECT") + QLatin1String(ext));
    // CREATEOBJECTTABLE is given only the target path; the dictionary folder reaches it as the
    // current folder.
    if (!QDir::setCurrent(dictionary)) error = QStringLiteral("no dictionary folder");
    else if (!CREATEOBJECTTABLE(out + QStringLiteral("/CIVITECT.DBF"))) error = QStringLiteral("cannot create the table");
  }
  if (error.isEmpty()) {
    // one operation: the table waits for the disk once, when it is whole
    TableOperation writing;
    dbObjVerw table(out + QStringLiteral("/CIVITECT"), QVariant(false));
    if (!table.USED()) error = table.lastError();
    else {
      table.SUSPENDNOTIFICATION();
      write(table, signs, error);
      table.CLOSE();
    }
    // finish runs after the table is closed, and also when writing failed; its message is used
    // only if no earlier error is there to report.
    if (const QString notOnDisk = writing.finish(); error.isEmpty()) error = notOnDisk;
  }
  if (!error.isEmpty()) {
    std::fprintf(stderr, "masterbuild: %s\n", qUtf8Printable(error));
    return 1;
  }
  return 0;
}
