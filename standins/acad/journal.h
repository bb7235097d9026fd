#pragma once
// The journal of the command lines the stand-in received, in the order they
// came, each with the inputs AutoCAD takes from it (commandline.h): the last
// kKeptLines of this run kept (lines(), inputs()), every line appended to a
// file that outlives it, one line per command line:
//     yyyy-MM-dd HH:mm:ss.zzz<TAB><the command line, escaped()>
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
    QStringList inputs;
  };

  // A stand-in that runs for days keeps no more than these in memory.
  static constexpr qsizetype kKeptLines = 10000;

  explicit Journal(QString filePath, QObject* parent = nullptr);

  QString filePath() const { return m_filePath; }
  void append(const QString& line, const QStringList& inputs);
  // The last kKeptLines command lines of this run, exactly as received.
  QStringList lines() const;
  // Their inputs, in order.
  QStringList inputs() const;
  const QList<Entry>& entries() const { return m_entries; }
  // Forgets the lines and empties the file.
  void clear();

  // A command line on one line of text, as the file and the window show it:
  // "\" written as "\\", CR, LF and TAB as "\r", "\n" and "\t", any other
  // control character as "\" and its three octal digits (AutoLISP's way), so
  // that a line break and a typed "\n" differ and the file line holds one TAB.
  static QString escaped(const QString& line);
  // The file form of a line and its time stamp.
  static QString fileLine(const QDateTime& at, const QString& line);

signals:
  void appended(const Journal::Entry& entry);
  void cleared();

private:
  QString m_filePath;
  QList<Entry> m_entries;
};
