#pragma once
// A log file: every WRITEDATETIME writes one line, the date and time in
// front of the text ("12.12.2026 06:45:53 text"), WRITE the text alone; each
// line reaches the file at once, so a crash loses nothing and other
// programs can follow it.
#include <QFile>
#include <QString>

class KV_LogFile {
public:
  // Continues an existing file when `append` is true, else starts it anew.
  KV_LogFile(const QString& fileName, bool append);
  ~KV_LogFile();

  bool WRITEDATETIME(const QString& text);
  bool WRITE(const QString& text);
  void CLOSE();
  bool isOpen() const { return m_file.isOpen(); }
  QString fileName() const { return m_file.fileName(); }

private:
  QFile m_file;
};
