/*
 * Translates between the two path forms through a drive table that is read afresh from the
 * registry for each translation that needs it. toNative() splits off the drive or share, puts the
 * mapped folder in its place and hands the result to resolveCase(), which corrects the case one
 * component at a time. toWindows() goes the other way and picks the mapped folder that encloses
 * the path most closely. Relative paths depend on the current folder of the process, which
 * setCurrentDir() changes.
 */
#include "platform/winpath/winpath.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "platform/registry/registry.h"

namespace winpath {
namespace {

struct Mapping {
  QString prefix; // "X:" or "\\SERVER\SHARE" (as written in the table)
  QString folder; // native, without trailing slash (except "/")
};

// The first entry for a prefix wins, so the user's entries override the machine's. Prefixes are
// normalised before they are compared: "x", "X:" and "X:\" are one drive. An entry with an empty
// folder is left out and so hides no later one.
QList<Mapping> driveTable() {
  QList<Mapping> table;
  for (auto root : {registry::Root::CurrentUser, registry::Root::LocalMachine}) {
    const QString key = QString::fromLatin1(kDriveTableKey);
    for (const QString& name : registry::valueNames(root, key)) {
      QString prefix = name.trimmed();
      prefix.replace(QLatin1Char('/'), QLatin1Char('\\'));
      while (prefix.size() > 2 && prefix.endsWith(QLatin1Char('\\'))) prefix.chop(1);
      if (prefix.size() == 1) prefix += QLatin1Char(':');
      const bool known = std::any_of(table.begin(), table.end(), [&](const Mapping& m) {
        return m.prefix.compare(prefix, Qt::CaseInsensitive) == 0;
      });
      const auto value = registry::readValue(root, key, name);
      if (known || !value) continue;
      QString folder = QDir::cleanPath(value->toString());
      if (!folder.isEmpty()) table.append({prefix, folder});
    }
  }
  return table;
}

std::optional<QString> mappedFolder(const QList<Mapping>& table, const QString& prefix) {
  for (const Mapping& m : table)
    if (m.prefix.compare(prefix, Qt::CaseInsensitive) == 0) return m.folder;
  return std::nullopt;
}

QString join(const QString& folder, const QString& rest) {
  if (rest.isEmpty()) return folder;
  // A mapped folder of "/" already ends in the separator: "/" and "tmp" give "/tmp", not "//tmp".
  return folder.endsWith(QLatin1Char('/')) ? folder + rest : folder + QLatin1Char('/') + rest;
}

bool isDriveLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// The entry of `folder` that is `part` without regard to case; empty when
// there is none. `part` is folded once, not once per entry.
QString entryWithoutCase(const QString& folder, const QString& part) {
  const QString folded = part.toCaseFolded();
  // The first component of a relative path comes with an empty folder, which stands for the
  // current one.
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList entries =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& entry : entries)
    if (entry.compare(part, Qt::CaseInsensitive) == 0 || entry.toCaseFolded() == folded) return entry;
  return QString();
}

// Appends a component to `path` in place (so that a path of many components
// is built in time linear in its length).
void appendComponent(QString& path, const QString& part) {
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  path += part;
}

} // namespace

bool isUnc(const QString& path) {
  return path.size() > 2 && (path[0] == u'\\' || path[0] == u'/') && (path[1] == u'\\' || path[1] == u'/') &&
         path[2] != u'\\' && path[2] != u'/';
}

bool isPlainName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':') ||
        c.category() == QChar::Other_Control)
      return false;
  return true;
}

QString toNative(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QString native;
  if (isUnc(path)) {
    // "\\srv\share\a\b" splits into srv, share, a and b: the first two form the table's prefix,
    // and "a/b" is joined to its folder.
    const QStringList parts = p.mid(2).split(QLatin1Char('/'));
    if (parts.size() < 2) return {};
    const QString share = QStringLiteral("\\\\") + parts[0] + QLatin1Char('\\') + parts[1];
    const auto folder = mappedFolder(driveTable(), share);
    if (!folder) return {};
    native = join(*folder, parts.mid(2).join(QLatin1Char('/')));
  } else if (p.size() >= 2 && p[1] == u':' && isDriveLetter(p[0])) {
    const auto folder = mappedFolder(driveTable(), p.left(2));
    // All leading slashes go, so "C:tmp" and "C:\tmp" both start at the drive's folder; no current
    // folder is kept per drive.
    QString rest = p.mid(2);
    while (rest.startsWith(QLatin1Char('/'))) rest.remove(0, 1);
    native = join(folder.value_or(QStringLiteral("/")), rest);
  } else if (p.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('/'))) {
    // "\folder": the root of the current drive
    const auto folder = mappedFolder(driveTable(), currentDrive() + QLatin1Char(':'));
    native = join(folder.value_or(QStringLiteral("/")), p.mid(1));
  } else {
    native = p;
  }
  return resolveCase(native);
}

QString toWindows(const QString& nativePath) {
  const QString abs = QDir::cleanPath(QFileInfo(nativePath).absoluteFilePath());
  const Mapping* best = nullptr;
  const QList<Mapping> table = driveTable();
  for (const Mapping& m : table) {
    // The slash added to the folder keeps "/srv/proj" from enclosing "/srv/projekte".
    const bool inside = abs == m.folder || m.folder == QLatin1String("/") ||
                        abs.startsWith(m.folder + QLatin1Char('/'));
    // The longest folder wins: with Z: on "/" and P: on "/srv/p", "/srv/p/a" becomes "P:\a". Of
    // two equally long ones the earlier entry stays.
    if (inside && (!best || m.folder.size() > best->folder.size())) best = &m;
  }
  QString rest = abs;
  QString prefix = QStringLiteral("C:");
  if (best) {
    prefix = best->prefix;
    // Cutting off the folder "/" would take the path's leading slash with it, so the path is kept
    // whole.
    rest = best->folder == QLatin1String("/") ? abs : abs.mid(best->folder.size());
  }
  rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (rest.isEmpty()) rest = QStringLiteral("\\");
  return prefix + rest;
}

QString currentDrive() {
  const QString w = toWindows(QDir::currentPath());
  // A current folder inside a mapped share has no letter; "C" then stands in for it.
  return isUnc(w) ? QStringLiteral("C") : w.left(1).toUpper();
}

QString currentDir() { return toWindows(QDir::currentPath()); }

bool setCurrentDir(const QString& path) {
  const QString native = toNative(path);
  return !native.isEmpty() && QDir::setCurrent(native);
}

// Counting ends with the first character that passes the limit. 2,048 times "ä" at two bytes each
// makes exactly 4,096 and still fits; one more is refused. A surrogate pair counts four bytes and
// takes two steps, a lone surrogate three.
QString lengthRefusal(const QString& text) {
  // UTF-8 bytes, counted only as far as a path reaches
  qsizetype bytes = 0;
  for (qsizetype i = 0; i < text.size() && bytes <= kLongestPath; ++i) {
    const char16_t c = text.at(i).unicode();
    if (c < 0x80) bytes += 1;
    else if (c < 0x800) bytes += 2;
    else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
      bytes += 4, ++i;
    else bytes += 3;
  }
  if (bytes <= kLongestPath) return QString();
  return QStringLiteral("Der Name ist mit %1 Zeichen länger, als ein Pfad sein kann (höchstens %2 Bytes).")
      .arg(text.size())
      .arg(kLongestPath);
}

QString resolveCase(const QString& nativePath) {
  // A path that exists as written is returned untouched, without listing a folder.
  if (nativePath.isEmpty() || QFileInfo::exists(nativePath)) return nativePath;
  const bool absolute = nativePath.startsWith(QLatin1Char('/'));
  const QStringList parts = nativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString current = absolute ? QStringLiteral("/") : QString();
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    const qsizetype folderLength = current.size();
    appendComponent(current, part);
    if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(current)) continue;
    // Takes back the component just tried together with its slash, so that the folder alone is
    // searched.
    current.truncate(folderLength);
    const QString match = entryWithoutCase(current, part);
    // Below a missing component nothing can exist, so the search ends here.
    if (match.isEmpty()) {
      // the rest does not exist: keep it as written
      for (qsizetype k = i; k < parts.size(); ++k) appendComponent(current, parts[k]);
      return current;
    }
    appendComponent(current, match);
  }
  return current;
}

bool matchesMask(const QString& name, const QString& mask) {
  if (mask == QLatin1String("*.*")) return true; // Windows: every name, with or without a dot
  const QString n = name.toCaseFolded(), m = mask.toCaseFolded();
  // '*' matches any run, '?' one character; backtrack to the last '*'.
  qsizetype i = 0, j = 0, star = -1, mark = 0;
  while (i < n.size()) {
    // A literal or '?' is tried first; on a mismatch the last '*' takes one character more and the
    // mask resumes right after it. "aab" against "*ab": the second "a" fails against "b", the star
    // takes the first "a", and "ab" then matches.
    if (j < m.size() && (m[j] == u'?' || m[j] == n[i])) {
      ++i, ++j;
    } else if (j < m.size() && m[j] == u'*') {
      star = j++, mark = i;
    } else if (star >= 0) {
      j = star + 1, i = ++mark;
    } else {
      return false;
    }
  }
  while (j < m.size() && m[j] == u'*') ++j;
  // The name is used up; it matches only if nothing but stars was left of the mask.
  return j == m.size();
}

} // namespace winpath
