#include "lib/kv_std/resstrings.h"

#include <QFile>
#include <QHash>

namespace {

struct Library {
  QString name;
  QHash<int, QString> texts;
};

Library& loaded() {
  static Library library;
  return library;
}

// "\r", "\n", "\t" and "\\" stand for themselves in the tables.
QString unescape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const QChar c = s[++i];
    out += c == u'r' ? QChar(u'\r') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t') : c;
  }
  return out;
}

} // namespace

bool LoadLanguageLibrary(const QString& libraryName) {
  QString base = libraryName.trimmed().toLower();
  if (base.endsWith(QLatin1String(".dll"))) base.chop(4);
  QFile file(QStringLiteral(":/strings/") + base + QStringLiteral(".txt"));
  if (base.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  Library library{libraryName.trimmed().toUpper(), {}};
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    bool ok = false;
    const int number = line.left(tab).toInt(&ok);
    if (tab > 0 && ok) library.texts.insert(number, unescape(line.mid(tab + 1)));
  }
  loaded() = std::move(library);
  return true;
}

void FreeLanguageLibrary() { loaded() = {}; }

QString LoadedLanguageLibrary() { return loaded().name; }

QString GetResString(const QString& defaultText, int number) {
  return loaded().texts.value(number, defaultText);
}
