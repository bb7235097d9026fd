#pragma once
// The journal of the command lines the stand-in received, in the order they
// came: kept for this run (lines()) and appended to a file that outlives it,
// one line per command line:
//     yyyy-MM-dd HH:mm:ss.zzz<TAB><the command line, CR and LF written as \r and \n>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

class Journal : public QObject {
  Q_OBJECT

public:
  struct Entry {
    QDateTime at;
    QString line;
  };

  explicit Journal(QString filePath, QObject* parent = nullptr);

  QString filePath() const { return m_filePath; }
  void append(const QString& line);
  // The command lines of this run, exactly as received.
  QStringList lines() const;
  const QList<Entry>& entries() const { return m_entries; }
  // Forgets the lines and empties the file.
  void clear();

  // The file form of a line and its time stamp.
  static QString fileLine(const QDateTime& at, const QString& line);

signals:
  void appended(const Journal::Entry& entry);
  void cleared();

private:
  QString m_filePath;
  QList<Entry> m_entries;
};
