#pragma once
// An FTP client over libcurl, standing where the Internet classes' FTP class
// (over WinInet) stood: a proxy, a connection with user and password, a
// current folder, listings with sizes, and binary reads of remote files.
// Every transfer is binary. A server that stays silent for `timeout`
// seconds (5 by default) counts as unreachable: the operation fails. A
// download must also keep up a least rate (setMinimumRate), and its caller
// can end it at any moment.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>


namespace ftp {

struct Entry {
  QString name;
  qint64 size = -1;
};

class Client {
public:
  explicit Client(const QString& agent = QStringLiteral("Civitect"));
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // An HTTP proxy "host:port" (as the Internet classes took a CERN proxy):
  // the proxy fetches the ftp:// addresses for the client. A text with
  // another scheme goes to libcurl as it stands; one libcurl refuses fails
  // every operation, its German reason naming the proxy. Empty: no proxy.
  void setProxy(const QString& proxy);
  void setTimeout(int seconds) { m_timeout = seconds; }
  // The least a download must bring: on average `bytesPerSecond` over each
  // stretch of `seconds`, from its start on (kMinimumRate over kRateSeconds
  // unless set). A slower download stops with a German reason.
  static constexpr qint64 kMinimumRate = 1000;
  static constexpr int kRateSeconds = 30;
  void setMinimumRate(qint64 bytesPerSecond, int seconds);
  // `server`: a host name or address, optionally with ":port" (21 without).
  bool connect(const QString& server, const QString& user, const QString& password);
  bool isConnected() const { return m_connected; }
  // The folder the following names are relative to ("cv6/service").
  bool setCurrentDirectory(const QString& folder);
  QString currentDirectory() const { return m_folder; }
  // The file `name` of the current folder with its size: one entry, or none
  // when there is no such file.
  QList<Entry> list(const QString& name);
  // Up to `maxBytes` bytes from the start of the remote file.
  std::optional<QByteArray> read(const QString& name, qint64 maxBytes);
  // Hands the remote file's bytes to `write`, piece by piece; a piece it
  // answers false for ends the transfer (a failed write). `progress` is called with the
  // running total after every piece and, while nothing arrives, at least
  // every tenth of a second; it may let the user interface run, and when it
  // answers false the transfer ends at once (wasCancelled()). False when the
  // transfer fails, breaks off, falls below the least rate or is cancelled.
  bool download(const QString& name, const std::function<bool(const char*, qint64)>& write,
                const std::function<bool(qint64)>& progress);
  // Whether the last download ended because its caller asked for it.
  bool wasCancelled() const { return m_cancelled; }
  void close();

  // The last failure: libcurl's code (0: none), its text (German) naming
  // what failed, and the reason alone.
  int errorCode() const { return m_error; }
  QString errorString() const { return m_errorText; }
  QString reason() const { return m_reason; }

protected:
  // Records a failure the caller found itself (a short transfer).
  void setFailure(const QString& text) { m_errorText = m_reason = text; }

private:
  QString url(const QString& name) const;
  bool perform(void* curl, const QString& what);
  // Records the failure `code` of `what` with `reason`.
  void failed(int code, const QString& what, const QString& reason);
  void* prepare(const QString& url);

  QString m_agent, m_proxy, m_host, m_user, m_password, m_folder;
  int m_timeout = 5;
  qint64 m_minimumRate = kMinimumRate;
  int m_rateSeconds = kRateSeconds;
  bool m_connected = false;
  bool m_cancelled = false;
  int m_error = 0;
  QString m_errorText, m_reason;
};

// The text of an error code: "" for 0, a German text for a code of the
// library that has one, else "Internet Error " and the code.
QString errorText(int code);

} // namespace ftp
