#pragma once
// The online update: the service packs on the maker's FTP server, checked
// against VERSION.DAT and offered for download into the work folder.
#include <QDate>
#include <QDialog>
#include <memory>

#include "platform/ftp/ftpclient.h"

class QLabel;
class QProgressBar;

// The update server and account when the registry names none.
inline const QString kUpdateServer = QStringLiteral("ftp.civitect.example");
inline const QString kUpdateUser = QStringLiteral("cvupdate");
inline const QString kUpdatePassword = QStringLiteral("servicepack");

// The download progress dialog "Datei--Download...".
class WDLGMYFTP : public QDialog {
  Q_OBJECT
public:
  explicit WDLGMYFTP(QWidget* owner = nullptr);
  QProgressBar* FTPBAR() const { return m_bar; }
  void setFTPSTATUS(const QString& text);
  QString FTPSTATUS() const;

private:
  QProgressBar* m_bar;
  QLabel* m_status;
};

class MYFTP : public ftp::Client {
public:
  using ftp::Client::Client;
  bool CONNECTREMOTE(const QString& server, const QString& user, const QString& password);
  // Copies the remote file of `size` bytes into `localPath` under the
  // progress dialog, through a temporary file of the same folder that takes
  // the name `localPath` only once all `size` bytes are in. A transfer that
  // fails, breaks off, ends short of `size` or stays below the least rate
  // (ftp::Client::setMinimumRate) fails, after the box "Fehler" with its
  // reason; closing the dialog ends it at once (wasCancelled(), no box).
  // Either way no file is left behind.
  bool GETLOWLEVEL(const QString& remoteFile, qint64 size, const QString& localPath);
  // The dialog of the running download (tests look at it).
  static WDLGMYFTP* runningDialog();
};

// "" for 0; the text of the code; else "Internet Error <code>".
QString InternetErrorText(int code);

// The check: messages (boxes) only when asked for, except the question,
// the download's result and a read error.
void CHKFORUPDATE(bool showMessages = false);

// Splits a version text "<line> <ddmmyy>"; false when it has no blank or its
// date text is not six digits.
struct VersionText {
  QString line, dateText;
  QDate date;
};
bool splitVersion(const QString& text, VersionText* out);
// The server folder for a version line.
QString updateFolder(const QString& configured, const QString& versionLine);
