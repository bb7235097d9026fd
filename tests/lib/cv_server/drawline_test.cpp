// What of an object reaches AutoCAD's command line: the rules for key
// numbers and own commands, the draw line built from them, the object
// table's server that refuses what breaks them, and the demo's tables, which
// must all keep to them.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/myserver.h"
#include "platform/xbase/table.h"
#include "tests/lib/cv_server/demomaster.h"

namespace {

// Key numbers and commands from tables written elsewhere: what stands on the
// command line must stay one word (a key) or one call's arguments (a command).
struct Hostile {
  QString text;
  QString named; // what the refusal names
};

const QList<Hostile> kHostileKeys = {
    {"0101 (command \"_erase\" \"_all\")", "ein Leerzeichen"},
    {"0101 000003", "ein Leerzeichen"},
    {" 0101000003", "ein Leerzeichen"},
    {"0101\t00003", "ein Steuerzeichen (Tabulator)"},
    {"0101\n00003", "ein Steuerzeichen (Zeilenumbruch)"},
    {"0101000003\r", "ein Steuerzeichen (Wagenrücklauf)"},
    {"0101\x07", "das Steuerzeichen 7"},
    {"0101(x)", "das Zeichen „(“"},
    {"0101)", "das Zeichen „)“"},
    {"01\"01", "das Zeichen „\"“"},
    {"0101;x", "das Zeichen „;“"},
};

const QList<Hostile> kHostileCommands = {
    {"princ) (command \"_erase\" \"_all\") (princ", "das Zeichen „)“"},
    {"c:baum(1)", "das Zeichen „(“"},
    {"c:baum \"x\"", "das Zeichen „\"“"},
    {"c:baum ; Kommentar", "das Zeichen „;“"},
    {"c:baum\n(command)", "ein Steuerzeichen (Zeilenumbruch)"},
    {"c:baum\t1", "ein Steuerzeichen (Tabulator)"},
};

} // namespace

TEST(DrawLineRules, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceAreRefused) {
  for (const QString& key : {QStringLiteral("0101000000"), QStringLiteral("0101000000   "), QStringLiteral("ltg-frei"),
                             QStringLiteral("4001A"), QString::fromUtf8("01Ä-ß_9"), QString()})
    EXPECT_TRUE(keyNumberRefusal(key).isEmpty()) << key.toStdString() << ": " << keyNumberRefusal(key).toStdString();
  for (const Hostile& h : kHostileKeys) {
    const QString why = keyNumberRefusal(h.text);
    EXPECT_TRUE(why.startsWith(QString::fromUtf8("Die Schlüsselnummer „"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("enthält ") + h.named)) << why.toStdString();
    EXPECT_FALSE(why.contains(QLatin1Char('\n')) || why.contains(QLatin1Char('\t'))) << "the key is shown visibly";
  }
  for (const QString& command : {QStringLiteral("c:baum"), QStringLiteral(" c:baum  "), QStringLiteral("c:baum 1 2.5 'x"),
                                 QStringLiteral("F:CV_Zeichne \\\\"), QString()})
    EXPECT_TRUE(ownCommandRefusal(command).isEmpty()) << command.toStdString();
  for (const Hostile& h : kHostileCommands) {
    const QString why = ownCommandRefusal(h.text);
    EXPECT_TRUE(why.startsWith(QString::fromUtf8("Der Befehl „"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("enthält ") + h.named)) << why.toStdString();
  }
}

TEST(DrawLineRules, TheLineIsBuiltFromCheckedPartsOnly) {
  struct Case {
    QString objbef, befehl, code;
    int kind;
    QString line;    // "" when nothing is sent
    QString refusal; // a part of the refusal, "" when there is none
  };
  const QList<Case> cases = {
      {"0", "", "0101000001", 1, QString::fromUtf8("cv-fläche 0101000001 "), ""},
      {"0", "", "0201000001", 2, "cv-markierung 0201000001 ", ""},
      {"0", "", "0301000001   ", 3, "cv-punkt 0301000001 ", ""},
      {"1", " c:baum ", "4001000001", 3, "(c:baum \"4001000001\") ", ""},
      {"1 ", "c:baum 2.5", "4001000001", 0, "(c:baum 2.5 \"4001000001\") ", ""},
      {"1", "", "4001000002", 1, "( \"4001000002\") ", ""},
      {"0", "", "0101000009", 0, "", ""},
      {"", "c:x", "0101000009", 7, "", ""},
      {"0", "", "", 1, "", "keine Schlüsselnummer"},
      {"0", "", "0101 (command \"_erase\" \"_all\")", 1, "", "Leerzeichen"},
      {"0", "", "0101 000003", 2, "", "Leerzeichen"},
      {"0", "", "0101\n000003", 3, "", "Zeilenumbruch"},
      {"1", "c:x", "01\"0", 1, "", "„\"“"},
      {"1", "princ) (command \"_erase\" \"_all\") (princ", "0101000001", 1, "", "Der Befehl"},
      // a command that is not used is not sent, so it stops nothing
      {"0", "princ) (command \"_erase\" \"_all\") (princ", "0101000001", 1, QString::fromUtf8("cv-fläche 0101000001 "), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code.toStdString() + " / " + c.befehl.toStdString());
    const ObjectDrawLine draw = objectDrawLine(c.objbef, c.befehl, c.code, c.kind, QString::fromUtf8("Grünfläche"));
    EXPECT_EQ(draw.line, c.line);
    if (c.refusal.isEmpty()) {
      EXPECT_TRUE(draw.refusal.isEmpty()) << draw.refusal.toStdString();
    } else {
      EXPECT_TRUE(draw.refusal.startsWith(QString::fromUtf8("Ich kann das Objekt „Grünfläche“ nicht zeichnen:")))
          << draw.refusal.toStdString();
      EXPECT_TRUE(draw.refusal.contains(c.refusal)) << draw.refusal.toStdString();
    }
  }
}

class ObjectTableRules : public ::testing::Test {
protected:
  void SetUp() override {
    path = QDir(dir.path()).filePath(QStringLiteral("OBJEKTE.DBF"));
    xbase::Table::create(QFile::encodeName(path).toStdString(),
                         {{"CODE_NR", 'C', 40, 0}, {"TYPUS", 'C', 60, 0}, {"FLAECHE", 'N', 2, 0}, {"OBJBEF", 'C', 1, 0},
                          {"BEFEHL", 'C', 40, 0}});
  }
  QTemporaryDir dir;
  QString path;
};

// The object table's server refuses what breaks the rules as a value its
// field cannot store: asked before a control's value goes in, and when the
// record is written, whoever put it.
TEST_F(ObjectTableRules, TheObjectTableStoresNoKeyOrCommandThatBreaksTheRules) {
  dbFestsetz table(path, true);
  ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
  const auto store = [&](const QString& code, const QString& befehl) {
    if (!table.APPEND()) return false;
    table.FIELDPUT(QStringLiteral("CODE_NR"), code);
    table.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Objekt"));
    table.FIELDPUT(QStringLiteral("BEFEHL"), befehl);
    return table.COMMIT();
  };
  EXPECT_TRUE(store(QStringLiteral("0101000001"), QStringLiteral("c:baum 2")));
  for (const Hostile& h : kHostileKeys) {
    EXPECT_FALSE(table.ruleRefusal(table.FIELDPOS(QStringLiteral("CODE_NR")), h.text).isEmpty()) << h.text.toStdString();
    EXPECT_EQ(table.valueRefusal(QStringLiteral("CODE_NR"), h.text), keyNumberRefusal(h.text));
    EXPECT_FALSE(store(h.text, QString())) << h.text.toStdString();
    EXPECT_EQ(table.lastError(), keyNumberRefusal(h.text));
  }
  for (const Hostile& h : kHostileCommands) {
    EXPECT_EQ(table.valueRefusal(QStringLiteral("BEFEHL"), h.text), ownCommandRefusal(h.text));
    EXPECT_FALSE(store(QStringLiteral("0101000002"), h.text)) << h.text.toStdString();
  }
  // the name is no key number: it may hold all of that
  EXPECT_TRUE(table.valueRefusal(QStringLiteral("TYPUS"), QStringLiteral("Wohnen (WA); \"neu\"")).isEmpty());
  table.CLOSE();

  MyServer check(path, true, true);
  int records = 0;
  for (check.GOTOP(); !check.Eof(); check.SKIP(1)) ++records;
  EXPECT_EQ(records, 1) << "only the first record was written";
  check.GOTOP();
  EXPECT_EQ(check.FieldGetTrim(QStringLiteral("CODE_NR")), QStringLiteral("0101000001"));
}

// Nothing the demo's tables hold today breaks the rules: every object of the
// master table (copied into the profile "Standard") draws, and every key
// number of the code tables is one.
TEST_F(ObjectTableRules, EverythingTheDemoHoldsKeepsTheRules) {
  installDemoMaster(dir.path());
  MyServer master(dir.filePath(QStringLiteral("CIVITECT.DBF")), true, true);
  ASSERT_TRUE(master.USED());
  int drawn = 0;
  for (master.GOTOP(); !master.Eof(); master.SKIP(1)) {
    const QString code = master.FieldGetTrim(QStringLiteral("CODE_NR"));
    EXPECT_TRUE(objectRecordRefusal(master).isEmpty()) << objectRecordRefusal(master).toStdString();
    const ObjectDrawLine draw = objectDrawLine(master);
    EXPECT_TRUE(draw.refusal.isEmpty()) << code.toStdString();
    if (!draw.line.isEmpty()) {
      EXPECT_TRUE(draw.line.endsWith(QStringLiteral(" ") + code + QStringLiteral(" "))) << draw.line.toStdString();
      ++drawn;
    }
  }
  EXPECT_GE(drawn, 100);
  // the code tables of the demo's work folder, read from copies
  for (const auto& [file, fields] : {std::pair{"CV_CODE.DBF", QStringList{"CODE_KRV", "CODE_14"}},
                                     std::pair{"NUTZZORD.DBF", QStringList{"CODE_NR"}},
                                     std::pair{"STADTBAU.DBF", QStringList{"CODE_NR"}},
                                     std::pair{"WSLC.DBF", QStringList{"CODE_NR"}}}) {
    const QString copy = dir.filePath(QLatin1String(file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_SAMPLE_DBK "/") + QLatin1String(file), copy)) << file;
    MyServer table(copy, true, true);
    ASSERT_TRUE(table.USED()) << file;
    int keys = 0;
    for (table.GOTOP(); !table.Eof(); table.SKIP(1))
      for (const QString& field : fields) {
        EXPECT_TRUE(keyNumberRefusal(table.FIELDGET(field).toString()).isEmpty())
            << file << " " << table.FIELDGET(field).toString().toStdString();
        ++keys;
      }
    EXPECT_GT(keys, 0) << file;
  }
}
