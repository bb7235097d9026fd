#include "lib/kv_server/dictionarysource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/errortext/engineerror.h"
#include "platform/xbase/table.h"

bool parseDictionarySource(const QString& text, QList<DictionaryTable>& tables, QString& error) {
  tables.clear();
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QRegularExpression space(QStringLiteral("\\s+"));
  for (int n = 0; n < lines.size(); ++n) {
    const QString line = lines[n].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    auto bad = [&](const QString& why) {
      error = QStringLiteral("Zeile %1: %2").arg(n + 1).arg(why);
      return false;
    };
    const QStringList words = line.split(space);
    const QString keyword = words[0].toLower();
    if (keyword == QLatin1String("table")) {
      bool ok = false;
      const int number = words.value(1).toInt(&ok);
      if (words.size() != 3 || !ok || number <= 0) return bad(QStringLiteral("erwartet: table <Nummer> <Name>"));
      tables.append({number, words[2].toUpper(), {}, {}});
    } else if (tables.isEmpty()) {
      return bad(QStringLiteral("Feld oder Index vor der ersten Tabelle"));
    } else if (keyword == QLatin1String("index")) {
      if (words.size() < 4) return bad(QStringLiteral("erwartet: index <Datei> <Name> <Schlüssel>"));
      const QString key = line.section(space, 3);
      tables.last().orders.append({words[1].toUpper(), words[2].toUpper(), key});
    } else {
      bool okLength = false, okDecimals = false;
      DictionaryTable::Field field{words[0].toUpper(), words.value(1).toUpper(), words.value(2).toInt(&okLength),
                                   words.value(3).toInt(&okDecimals), {}};
      if (words.size() < 4 || !okLength || !okDecimals || field.type.size() != 1 ||
          !QStringLiteral("CNDLM").contains(field.type) || field.name.size() > 10)
        return bad(QStringLiteral("erwartet: <Feld> <C|N|D|L|M> <Länge> <Dezimalen> [Vorgabe]"));
      if (words.size() > 4) field.defaultText = line.section(space, 4);
      tables.last().fields.append(field);
    }
  }
  return true;
}

bool writeDictionary(const QList<DictionaryTable>& tables, const QString& folder, QString& error) {
  auto path = [&](const char* name) { return QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(name))).toStdString(); };
  try {
    for (const char* name : {"DATABASE", "STRUCTURE", "INDEX"})
      if (QFile::exists(QString::fromStdString(path(name) + ".DBF"))) xbase::Table::erase(path(name) + ".DBF");
    xbase::Table::create(path("DATABASE") + ".DBF", {{"NR", 'N', 4, 0}, {"DBF_NAME", 'C', 12, 0}});
    xbase::Table::create(path("STRUCTURE") + ".DBF", {{"NR", 'N', 4, 0}, {"NAME", 'C', 10, 0}, {"TYPE", 'C', 1, 0},
                                                      {"LENGTH", 'N', 3, 0}, {"DECS", 'N', 2, 0}, {"DEFAULT", 'C', 60, 0}});
    xbase::Table::create(path("INDEX") + ".DBF", {{"NR", 'N', 4, 0}, {"FILENAME", 'C', 12, 0},
                                                  {"INDEXNAME", 'C', 10, 0}, {"INDEXKEY", 'C', 120, 0}});
    xbase::Table database(path("DATABASE") + ".DBF", {false, false, "DBFCDX"});
    xbase::Table structure(path("STRUCTURE") + ".DBF", {false, false, "DBFCDX"});
    xbase::Table index(path("INDEX") + ".DBF", {false, false, "DBFCDX"});
    auto text = [](const QString& s) { return xbase::Value::text(s.toStdString()); };
    auto number = [](int n, int width) { return xbase::Value::number(n, width, 0); };
    for (const DictionaryTable& t : tables) {
      database.append();
      database.put("NR", number(t.number, 4));
      database.put("DBF_NAME", text(t.name));
      for (const auto& f : t.fields) {
        structure.append();
        structure.put("NR", number(t.number, 4));
        structure.put("NAME", text(f.name));
        structure.put("TYPE", text(f.type));
        structure.put("LENGTH", number(f.length, 3));
        structure.put("DECS", number(f.decimals, 2));
        structure.put("DEFAULT", text(f.defaultText));
      }
      for (const auto& o : t.orders) {
        index.append();
        index.put("NR", number(t.number, 4));
        index.put("FILENAME", text(o.file));
        index.put("INDEXNAME", text(o.name));
        index.put("INDEXKEY", text(o.key));
      }
    }
    database.createOrder("NR", "STR(NR)");
    database.createOrder("NAME", "UPPER(DBF_NAME)");
    structure.createOrder("NR", "STR(NR)+UPPER(NAME)");
    index.createOrder("NR", "STR(NR)");
  } catch (const std::exception& e) {
    error = errortext::exceptionText(e);
    return false;
  }
  return true;
}
