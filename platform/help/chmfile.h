#pragma once
// A compiled HTML help file (.CHM) read through chmlib: its pages and
// pictures, its title, default topic and window types (#SYSTEM, #WINDOWS),
// its contents and index sitemaps, the context numbers of its [MAP] (#IVB),
// and the keyword and ALink names its pages carry.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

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

  bool isOpen() const { return m_chm != nullptr; }
  QString path() const { return m_path; }
  // The file's title ([OPTIONS] Title); the file name when it has none.
  QString title() const { return m_title; }
  QString defaultTopic() const { return m_defaultTopic; } // "/a.htm"
  QString defaultWindow() const { return m_defaultWindow; }
  // The window type of that name (without case); nullptr when unknown.
  const WindowType* windowType(const QString& name) const;

  // The bytes of a file inside ("/a.htm" or "a.htm"); empty when missing.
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
  QString stringAt(quint32 offset) const;
  QList<SitemapEntry> sitemap(const QString& file) const;
  QStringList topicsWithParam(const QString& param, const QString& value) const;
  void readSystem();
  void readWindows();

  QString m_path;
  chmFile* m_chm = nullptr;
  QString m_title, m_defaultTopic, m_defaultWindow, m_contentsFile, m_indexFile;
  QByteArray m_strings;
  QList<WindowType> m_windows;
};

} // namespace help
