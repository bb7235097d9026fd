/*
 * Opens a help file and answers lookups in it by name, context number or keyword. The constructor
 * works in a fixed order: the layout check, chm_open, the name map, the string table, then the
 * system and window tables, which are read through these. When the check or chm_open fails, m_chm
 * stays null and data() answers nothing. Contents, index, context and keyword queries read and
 * parse their entries anew on each call, through unit() and data(); nothing of them is cached.
 */
#include "platform/help/chmfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chm_lib.h>

#include "platform/codepage/cp1252.h"

namespace help {

namespace {

// Answers 0 when the field does not lie wholly inside the bytes, so a missing or short table reads
// as one with no entries.
quint32 le32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
  return quint16(p[0] | p[1] << 8);
}

QString decode(const QByteArray& bytes) {
  const std::string_view view(bytes.constData(), size_t(bytes.size()));
  if (codepage::isValidUtf8(view)) return QString::fromUtf8(bytes);
  return QString::fromStdString(codepage::cp1252ToUtf8(view));
}

// The <param name=... value=...> pairs of every <object> of a page.
QList<QList<std::pair<QString, QString>>> objectsOf(const QString& html) {
  static const QRegularExpression object(QStringLiteral("<object\\b(.*?)</object>"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression param(
      QStringLiteral("<param\\s+name\\s*=\\s*\"([^\"]*)\"\\s+value\\s*=\\s*\"([^\"]*)\""),
      QRegularExpression::CaseInsensitiveOption);
  QList<QList<std::pair<QString, QString>>> out;
  for (auto it = object.globalMatch(html); it.hasNext();) {
    const QString body = it.next().captured(1);
    QList<std::pair<QString, QString>> params;
    for (auto p = param.globalMatch(body); p.hasNext();) {
      const auto m = p.next();
      params.append({m.captured(1), m.captured(2)});
    }
    out.append(params);
  }
  return out;
}

} // namespace

ChmFile::ChmFile(const QString& path) : m_path(path) {
  std::optional<ChmLayout> layout = readChmLayout(path, &m_error);
  if (!layout) return;
  m_chm = chm_open(QFile::encodeName(path).constData());
  if (!m_chm) {
    m_error = QStringLiteral("Die Datei kann nicht gelesen werden.");
    return;
  }
  m_units = std::move(layout->units);
  // Of names that differ only in case, the first unit in directory order wins. m_byName holds
  // indexes into m_units, which must not be reordered afterwards.
  for (qsizetype i = 0; i < m_units.size(); ++i)
    if (const QString key = m_units[i].path.toLower(); !m_byName.contains(key)) m_byName.insert(key, i);
  // Needs m_chm and m_byName, and must precede readWindows(), which takes its names and captions
  // from m_strings.
  m_strings = data(QStringLiteral("/#STRINGS"));
  readSystem();
  readWindows();
  if (m_title.isEmpty()) m_title = QFileInfo(path).fileName();
}

ChmFile::~ChmFile() {
  if (m_chm) chm_close(m_chm);
}

QString ChmFile::normalise(const QString& nameIn) {
  QString name = nameIn.trimmed();
  const int hash = name.indexOf(QLatin1Char('#'));
  // Cuts the anchor of a link but spares internal names such as /#SYSTEM. "sub\x\..\a.htm#top"
  // ends up as "/sub/a.htm", and an empty name as "/".
  if (hash >= 0 && !name.startsWith(QLatin1Char('#')) && !name.startsWith(QLatin1String("/#"))) name.truncate(hash);
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!name.startsWith(QLatin1Char('/'))) name.prepend(QLatin1Char('/'));
  return QDir::cleanPath(name);
}

// The pointer goes into m_units and holds as long as this object. ::DataSpace units are not found
// here, since normalise() puts a slash in front of the name.
const ChmUnit* ChmFile::unit(const QString& name) const {
  const auto found = m_byName.constFind(normalise(name).toLower());
  return found == m_byName.constEnd() ? nullptr : &m_units[*found];
}

QByteArray ChmFile::data(const QString& name) const {
  const ChmUnit* found = m_chm ? unit(name) : nullptr;
  if (!found || found->length > kMaxEntryBytes) return {};
  chmUnitInfo info{};
  info.start = found->start;
  info.length = found->length;
  info.space = found->space;
  // Read in pieces: what arrives is kept, what the entry only states is
  // never allocated.
  QByteArray out;
  constexpr LONGINT64 kPiece = 1 << 20;
  while (quint64(out.size()) < found->length) {
    const LONGINT64 want = std::min<LONGINT64>(kPiece, LONGINT64(found->length) - out.size());
    const qsizetype at = out.size();
    out.resize(at + want);
    const LONGINT64 read =
        chm_retrieve_object(m_chm, &info, reinterpret_cast<unsigned char*>(out.data() + at), LONGUINT64(at), want);
    // A failed or short read leaves just the bytes that arrived, so a caller may get less than the
    // entry's stated length.
    out.truncate(at + qsizetype(std::clamp<LONGINT64>(read, 0, want)));
    if (read < want) break;
  }
  return out;
}

// Says that the entry exists, not that it can be read: one above kMaxEntryBytes is contained, yet
// data() gives nothing.
bool ChmFile::contains(const QString& name) const { return m_chm && unit(name); }

QString ChmFile::text(const QString& name) const { return decode(data(name)); }

QStringList ChmFile::pages() const {
  // the files of the help's own tree, as chmlib enumerates "normal files"
  QStringList out;
  for (const ChmUnit& u : m_units)
    if (u.path.startsWith(QLatin1Char('/')) && !u.path.startsWith(QLatin1String("/#")) &&
        !u.path.startsWith(QLatin1String("/$")) && !u.path.endsWith(QLatin1Char('/')))
      out.append(u.path);
  return out;
}

QString ChmFile::stringAt(quint32 offset) const {
  // An offset counts bytes, not strings. With the bytes NUL, "main", NUL, "Help", offset 1 gives
  // "main" and offset 6 gives "Help", which ends with the table.
  if (offset >= quint32(m_strings.size())) return {};
  const qsizetype end = m_strings.indexOf('\0', offset);
  return decode(m_strings.mid(offset, (end < 0 ? m_strings.size() : end) - offset));
}

void ChmFile::readSystem() {
  const QByteArray system = data(QStringLiteral("/#SYSTEM"));
  // Records begin at byte 4: code, length, value. One with code 3, length 5 and "Help" plus NUL
  // sets the title and moves on by 9. Unlisted codes are stepped over by their length; a repeated
  // code overwrites the earlier value.
  for (qsizetype at = 4; at + 4 <= system.size();) {
    const quint16 code = le16(system, at);
    const quint16 length = le16(system, at + 2);
    QByteArray value = system.mid(at + 4, length);
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0) value.truncate(nul);
    switch (code) {
    case 0: m_contentsFile = decode(value); break;
    case 1: m_indexFile = decode(value); break;
    case 2: m_defaultTopic = normalise(decode(value)); break;
    case 3: m_title = decode(value); break;
    case 5: m_defaultWindow = decode(value); break;
    default: break;
    }
    at += 4 + length;
  }
}

void ChmFile::readWindows() {
  const QByteArray windows = data(QStringLiteral("/#WINDOWS"));
  const quint32 count = le32(windows, 0), size = le32(windows, 4);
  // A size below 24 would not hold the fields read here. With size 200, entry 1 begins at 208 and
  // its name offset is at 216. The first entry that is cut off ends the loop, whatever count says.
  for (quint32 i = 0; i < count && size >= 24; ++i) {
    const qsizetype entry = 8 + qsizetype(i) * size;
    if (entry + 24 > windows.size()) break;
    WindowType type;
    type.name = stringAt(le32(windows, entry + 8));
    type.triPane = (le32(windows, entry + 16) & 0x20) != 0; // HHWIN_PROP_TRI_PANE
    type.caption = stringAt(le32(windows, entry + 20));
    m_windows.append(type);
  }
}

const WindowType* ChmFile::windowType(const QString& name) const {
  for (const WindowType& type : m_windows)
    if (type.name.compare(name, Qt::CaseInsensitive) == 0) return &type;
  return nullptr;
}

QList<SitemapEntry> ChmFile::sitemap(const QString& file) const {
  QList<SitemapEntry> out;
  if (file.isEmpty()) return out;
  const QString html = text(file);
  static const QRegularExpression token(QStringLiteral("<(/?)ul\\b[^>]*>|<object\\b(.*?)</object>"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
  // The first opening ul raises it to 0. An object inside a nested second list gets depth 1, and
  // one after that list's end 0 again.
  int depth = -1;
  for (auto it = token.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    // An object with an empty body leaves group 2 empty just like a list tag, hence the second
    // test on the match's start.
    if (m.captured(2).isEmpty() && !m.captured(0).startsWith(QLatin1String("<object"), Qt::CaseInsensitive)) {
      depth += m.captured(1).isEmpty() ? 1 : -1;
      continue;
    }
    SitemapEntry entry;
    entry.depth = std::max(depth, 0);
    for (const auto& [name, value] : objectsOf(m.captured(0)).value(0)) {
      // The first Name and the first Local win; an object without a Name gives no entry.
      if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && entry.name.isEmpty()) entry.name = value;
      if (name.compare(QLatin1String("Local"), Qt::CaseInsensitive) == 0 && entry.local.isEmpty())
        entry.local = normalise(value);
    }
    if (!entry.name.isEmpty()) out.append(entry);
  }
  return out;
}

QList<SitemapEntry> ChmFile::contents() const { return sitemap(m_contentsFile); }
QList<SitemapEntry> ChmFile::index() const { return sitemap(m_indexFile); }

QString ChmFile::topicOfContext(int context) const {
  const QByteArray ivb = data(QStringLiteral("/#IVB"));
  const quint32 size = le32(ivb, 0);
  // The first number is the byte length of the pairs behind it, each a context number and an
  // offset into m_strings. Two pairs give 16, so the loop reads at 4 and 12 and stops at 20.
  for (qsizetype at = 4; at + 8 <= qsizetype(std::min<quint32>(size + 4, quint32(ivb.size()))); at += 8) {
    if (qint32(le32(ivb, at)) != context) continue;
    const QString topic = stringAt(le32(ivb, at + 4));
    // A compiler may keep the path the page had on its disk: the page is
    // then the one of that name inside.
    if (contains(topic)) return normalise(topic);
    // "C:\proj\a.htm" is cut to "/a.htm". When that is missing too, the search goes on with later
    // pairs of the same number.
    const QString bare = normalise(topic.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1));
    if (contains(bare)) return bare;
  }
  return {};
}

// Reads and decodes each HTML page on every call, so the cost grows with the whole file.
QStringList ChmFile::topicsWithParam(const QString& param, const QString& value) const {
  QStringList out;
  for (const QString& page : pages()) {
    if (!page.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive) &&
        !page.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
      continue;
    // A value may list several names: "Print;Save as" matches "save as" but not "save". A page
    // with several matching objects is added once.
    for (const auto& params : objectsOf(text(page)))
      for (const auto& [name, v] : params)
        if (name.compare(param, Qt::CaseInsensitive) == 0 &&
            v.split(QLatin1Char(';')).contains(value.trimmed(), Qt::CaseInsensitive) && !out.contains(page))
          out.append(page);
  }
  return out;
}

QStringList ChmFile::keywordTopics(const QString& keyword) const {
  QStringList out;
  for (const SitemapEntry& entry : index())
    if (entry.name.compare(keyword.trimmed(), Qt::CaseInsensitive) == 0 && !entry.local.isEmpty() &&
        !out.contains(entry.local))
      out.append(entry.local);
  for (const QString& page : topicsWithParam(QStringLiteral("Keyword"), keyword))
    if (!out.contains(page)) out.append(page);
  return out;
}

QStringList ChmFile::alinkTopics(const QString& name) const {
  return topicsWithParam(QStringLiteral("ALink Name"), name);
}

} // namespace help
