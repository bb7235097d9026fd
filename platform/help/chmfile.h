#pragma once
// A compiled HTML help file (.CHM) read through chmlib: its pages and
// pictures, its title, default topic and window types (#SYSTEM, #WINDOWS),
// its contents and index sitemaps, the context numbers of its [MAP] (#IVB),
// and the keyword and ALink names its pages carry.
//
// chmlib opens a file only after its container was checked (chmlayout.h):
// a damaged file is not opened, and errorString() says why. Entries are
// found in the checked directory; chmlib only decompresses them, never more
// than kMaxEntryBytes of one.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

#include "platform/help/chmlayout.h"

struct chmFile;

namespace help {

struct SitemapEntry {
  QString name;
  QString local; // the page, "/a.htm"; empty for a heading
  int depth = 0;
};

struct WindowType {
  QString name;
  QString caption;
  bool triPane = false; // the contents and index pane beside the page
};

class ChmFile {
public:
  explicit ChmFile(const QString& path);
  ~ChmFile();
  ChmFile(const ChmFile&) = delete;
  ChmFile& operator=(const ChmFile&) = delete;

  // The most a single page or picture of a help file may hold.
  static constexpr quint64 kMaxEntryBytes = 64ull << 20;

  bool isOpen() const { return m_chm != nullptr; }
  // Why the file is not open, in German: "Die Datei ist beschädigt: …".
  QString errorString() const { return m_error; }
  QString path() const { return m_path; }
  // The file's title ([OPTIONS] Title); the file name when it has none.
  QString title() const { return m_title; }
  QString defaultTopic() const { return m_defaultTopic; } // "/a.htm"
  QString defaultWindow() const { return m_defaultWindow; }
  // The window type of that name (without case); nullptr when unknown.
  const WindowType* windowType(const QString& name) const;

  // The bytes of a file inside ("/a.htm" or "a.htm", its case ignored);
  // empty when missing or larger than kMaxEntryBytes.
  QByteArray data(const QString& name) const;
  bool contains(const QString& name) const;
  // A page's text: UTF-8 when it is valid UTF-8, else Windows-1252.
  QString text(const QString& name) const;

  QList<SitemapEntry> contents() const;
  QList<SitemapEntry> index() const;
  // The page of a context number of the [MAP]; empty when unknown.
  QString topicOfContext(int context) const;
  // The pages whose index entry or keyword is `keyword` (without case).
  QStringList keywordTopics(const QString& keyword) const;
  // The pages that carry the ALink name `name` (without case).
  QStringList alinkTopics(const QString& name) const;
  // Every page of the file.
  QStringList pages() const;

  // "/a.htm" for "a.htm", "/x/../a.htm" made plain.
  static QString normalise(const QString& name);

private:
  const ChmUnit* unit(const QString& name) const;
  QString stringAt(quint32 offset) const;
  QList<SitemapEntry> sitemap(const QString& file) const;
  QStringList topicsWithParam(const QString& param, const QString& value) const;
  void readSystem();
  void readWindows();

  QString m_path, m_error;
  chmFile* m_chm = nullptr;
  QList<ChmUnit> m_units;
  QHash<QString, qsizetype> m_byName; // the name in lower case: its first unit
  QString m_title, m_defaultTopic, m_defaultWindow, m_contentsFile, m_indexFile;
  QByteArray m_strings;
  QList<WindowType> m_windows;
};

} // namespace help
