/*
 * Fetches files and their sizes from an FTP server through libcurl. Each operation builds its own
 * handle with prepare(), runs it and frees it, so what lasts between calls is the stored server,
 * login, folder and settings, not an open connection. connect() must succeed first, since the
 * other operations refuse to run without it; setCurrentDirectory() comes after it, because
 * connect() clears the folder. Received bytes pass through collect() into a buffer for read() or
 * to the caller's function for download(). Outcomes of transfers go through failed(), which sets
 * the code and texts the caller can query.
 */
#include "platform/ftp/ftpclient.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUrl>
#include <curl/curl.h>
#include <memory>

namespace ftp {

namespace {

// libcurl's global setup has to run before its other functions are used. The static object in the
// Client constructor does this once, however many clients are made.
struct GlobalInit {
  GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// Reports every byte as taken, so the transfer goes on. Without a write function libcurl would
// print the data to standard output.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// Tells collect() where the bytes of one transfer go. The pointers are borrowed, so their targets
// must outlive the transfer; a negative limit means no limit.
struct Sink {
  const std::function<bool(const char*, qint64)>* write = nullptr;
  QByteArray* buffer = nullptr;
  qint64 limit = -1;
  qint64 total = 0;
};

size_t collect(char* data, size_t size, size_t count, void* context) {
  auto* sink = static_cast<Sink*>(context);
  qint64 bytes = qint64(size * count);
  // Cuts the piece to what the limit still allows: with a limit of 100 and 80 bytes taken, a piece
  // of 50 adds 20, and later pieces add nothing.
  if (sink->limit >= 0) bytes = std::min(bytes, sink->limit - sink->total);
  if (sink->buffer) sink->buffer->append(data, bytes);
  // Returning fewer bytes than were offered makes libcurl end the transfer with CURLE_WRITE_ERROR.
  // The refused piece is not counted in the total.
  if (sink->write && !(*sink->write)(data, bytes)) return 0;
  sink->total += bytes;
  // The full size is returned even when the piece was cut, because a smaller number would count as
  // a write error.
  return size * count;
}

struct MultiCloser {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

} // namespace

Client::Client(const QString& agent) : m_agent(agent) { static GlobalInit init; }

Client::~Client() { close(); }

void Client::setProxy(const QString& proxy) { m_proxy = proxy.trimmed(); }

void Client::setMinimumRate(qint64 bytesPerSecond, int seconds) {
  // A rate of 0 switches the check in download() off, since no stretch can bring fewer than 0
  // bytes. A stretch lasts at least one second.
  m_minimumRate = std::max<qint64>(bytesPerSecond, 0);
  m_rateSeconds = std::max(seconds, 1);
}

// Joins folder and name: "cv6/service" and "a b.zip" give the path "cv6/service/a%20b.zip".
// Leading slashes are dropped, so a folder written as "/cv6" is still taken from the login
// directory. An empty name gives the folder itself with a closing slash.
QString Client::url(const QString& name) const {
  QString path = m_folder;
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  path += name;
  while (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  // The slash is exempt from encoding so that it still separates folders, while characters such as
  // "#" or "%" in a name are encoded and cannot change the meaning of the address.
  return QStringLiteral("ftp://") + m_host + QLatin1Char('/') +
         QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

// The caller owns the handle and must free it with curl_easy_cleanup(); the result is null when
// libcurl cannot create one. Settings are read here, so a changed proxy or timeout takes effect
// with the next operation.
void* Client::prepare(const QString& address) {
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  // libcurl copies string options, so the temporary byte arrays may vanish after each call.
  curl_easy_setopt(curl, CURLOPT_URL, address.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, m_agent.toUtf8().constData());
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_timeout));
  curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeout));
  // Less than one byte per second over the timeout counts as silence. This holds for all
  // operations; the higher rate of setMinimumRate() is checked in download() alone.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_timeout));
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 1L);
  // The default for operations that want no data; read() and download() put collect() in its
  // place.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
  if (!m_proxy.isEmpty()) {
    curl_easy_setopt(curl, CURLOPT_PROXY, m_proxy.toUtf8().constData());
    // The proxy answers in HTTP: a file it cannot fetch is an error status,
    // not a page to take for the file.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  }
  return curl;
}

// Also called after a success: CURLE_OK then clears the error left by an earlier operation. The
// reason stays free of the file name and the proxy, which go into the full text only.
void Client::failed(int code, const QString& what, const QString& reason) {
  m_error = code;
  m_reason = reason;
  m_errorText = code == CURLE_OK ? QString() : what + QStringLiteral(": ") + reason;
  // the proxy the transfer went through may be the cause: it is named
  if (code != CURLE_OK && !m_proxy.isEmpty()) m_errorText += QStringLiteral(" (über den Proxy %1)").arg(m_proxy);
}

// Blocks the calling thread until the transfer ends. The handle stays with the caller, who can
// still query it before freeing it.
bool Client::perform(void* handle, const QString& what) {
  CURL* curl = static_cast<CURL*>(handle);
  const CURLcode code = curl_easy_perform(curl);
  failed(int(code), what, errorText(int(code)));
  return code == CURLE_OK;
}

bool Client::connect(const QString& server, const QString& user, const QString& password) {
  m_host = server.trimmed();
  m_user = user;
  m_password = password;
  m_folder.clear();
  CURL* curl = static_cast<CURL*>(prepare(QStringLiteral("ftp://") + m_host + QLatin1Char('/')));
  if (!curl) return m_connected = false;
  // Logs in without transferring a listing, which is enough to test server, user and password.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  m_connected = perform(curl, m_host);
  curl_easy_cleanup(curl);
  return m_connected;
}

// The folder is stored before it is checked, so currentDirectory() names the one last asked for
// even when the server refuses it.
bool Client::setCurrentDirectory(const QString& folder) {
  m_folder = folder;
  if (!m_connected) return false;
  CURL* curl = static_cast<CURL*>(prepare(url(QString()) + (url(QString()).endsWith(QLatin1Char('/')) ? "" : "/")));
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  const bool ok = perform(curl, folder);
  curl_easy_cleanup(curl);
  return ok;
}

QList<Entry> Client::list(const QString& name) {
  if (!m_connected) return {};
  CURL* curl = static_cast<CURL*>(prepare(url(name)));
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  QList<Entry> out;
  if (perform(curl, name)) {
    curl_off_t size = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    // A size of -1 means the server gave none, and the list stays empty as for a failed query.
    // errorCode() tells the two apart: it is 0 when the query itself succeeded.
    if (size >= 0) out.append({name, qint64(size)});
  }
  curl_easy_cleanup(curl);
  return out;
}

std::optional<QByteArray> Client::read(const QString& name, qint64 maxBytes) {
  if (!m_connected) return std::nullopt;
  CURL* curl = static_cast<CURL*>(prepare(url(name)));
  QByteArray bytes;
  Sink sink;
  sink.buffer = &bytes;
  // Caps the result on this side too, in case more arrives than the range below asks for.
  sink.limit = maxBytes;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // The end of a range is inclusive, so 100 bytes are asked for as "0-99".
  curl_easy_setopt(curl, CURLOPT_RANGE, QByteArray("0-" + QByteArray::number(maxBytes - 1)).constData());
  const bool ok = perform(curl, name);
  curl_easy_cleanup(curl);
  if (!ok) return std::nullopt;
  return bytes;
}

bool Client::download(const QString& name, const std::function<bool(const char*, qint64)>& write,
                      const std::function<bool(qint64)>& progress) {
  // Reset before the first return, so wasCancelled() does not report an earlier download.
  m_cancelled = false;
  if (!m_connected) return false;
  CURL* curl = static_cast<CURL*>(prepare(url(name)));
  if (!curl) {
    failed(CURLE_FAILED_INIT, name, errorText(CURLE_FAILED_INIT));
    return false;
  }
  Sink sink;
  sink.write = &write;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // The transfer runs in steps of at most a tenth of a second, so that the
  // caller is asked between them whether to go on, and the rate is watched.
  const std::unique_ptr<CURLM, MultiCloser> multi(curl_multi_init());
  curl_multi_add_handle(multi.get(), curl);
  QElapsedTimer clock;
  clock.start();
  // Start time and byte count of the stretch now being measured for the least rate.
  qint64 stretchStart = 0, stretchBytes = 0;
  bool tooSlow = false;
  for (int running = 1;;) {
    curl_multi_perform(multi.get(), &running);
    // Checked before progress is asked, so a transfer that has already ended can no longer be
    // cancelled.
    if (!running) break;
    if (progress && !progress(sink.total)) {
      m_cancelled = true;
      break;
    }
    // With the defaults, a stretch of 30 seconds must bring 30000 bytes; 29999 end the download.
    // Each stretch counts afresh, so a fast start does not make up for a later stall. Time spent
    // in progress runs on the same clock.
    if (const qint64 now = clock.elapsed(); now - stretchStart >= qint64(m_rateSeconds) * 1000) {
      if (sink.total - stretchBytes < m_minimumRate * m_rateSeconds) {
        tooSlow = true;
        break;
      }
      stretchStart = now;
      stretchBytes = sink.total;
    }
    // Waits for network activity, at most 100 ms; without it the loop would spin at full load.
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  // The result must be fetched before the handle is removed, which discards its messages. A
  // transfer stopped by the loop leaves no message and the code stays CURLE_OK, so the two flags
  // are examined first below.
  CURLcode code = CURLE_OK;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
    if (message->msg == CURLMSG_DONE) code = message->data.result;
  // The handle leaves the multi handle before it is freed; the multi handle itself is closed last,
  // when the function returns.
  curl_multi_remove_handle(multi.get(), curl);
  curl_easy_cleanup(curl);
  if (m_cancelled) {
    failed(CURLE_ABORTED_BY_CALLBACK, name, errorText(CURLE_ABORTED_BY_CALLBACK));
    return false;
  }
  if (tooSlow) {
    // Shares libcurl's timeout code but gives its own reason, so the text tells a slow server from
    // a silent one.
    failed(CURLE_OPERATION_TIMEDOUT, name,
           QStringLiteral("Die Übertragung ist zu langsam: weniger als %1 Bytes in %2 Sekunden.")
               .arg(m_minimumRate * m_rateSeconds)
               .arg(m_rateSeconds));
    return false;
  }
  failed(int(code), name, errorText(int(code)));
  return code == CURLE_OK;
}

// Nothing needs closing on the network, as no handle outlives its operation. Server, login and
// folder stay stored, but a new connect() is needed before the next transfer.
void Client::close() { m_connected = false; }

QString errorText(int code) {
  if (code == 0) return {};
  // libcurl words its errors in English; the planner reads them as a German
  // Windows words the errors of its Internet functions
  static const QHash<int, QString> texts = {
      {CURLE_UNSUPPORTED_PROTOCOL, QStringLiteral("Das Protokoll wird nicht unterstützt.")},
      {CURLE_FAILED_INIT, QStringLiteral("Die Internetverbindung konnte nicht vorbereitet werden.")},
      {CURLE_URL_MALFORMAT, QStringLiteral("Die Adresse des Servers ist ungültig.")},
      {CURLE_COULDNT_RESOLVE_PROXY, QStringLiteral("Der Name des Proxyservers konnte nicht aufgelöst werden.")},
      {CURLE_COULDNT_RESOLVE_HOST, QStringLiteral("Der Servername konnte nicht aufgelöst werden.")},
      {CURLE_COULDNT_CONNECT, QStringLiteral("Es konnte keine Verbindung mit dem Server hergestellt werden.")},
      {CURLE_WEIRD_SERVER_REPLY, QStringLiteral("Die Antwort des Servers ist ungültig.")},
      {CURLE_REMOTE_ACCESS_DENIED, QStringLiteral("Der Zugriff auf dem Server wurde verweigert.")},
      {CURLE_FTP_ACCEPT_FAILED, QStringLiteral("Der Server hat keine Datenverbindung aufgebaut.")},
      {CURLE_FTP_WEIRD_PASS_REPLY, QStringLiteral("Der Server hat das Kennwort nicht angenommen.")},
      {CURLE_FTP_ACCEPT_TIMEOUT, QStringLiteral("Der Server hat die Datenverbindung nicht rechtzeitig aufgebaut.")},
      {CURLE_FTP_WEIRD_PASV_REPLY, QStringLiteral("Die Antwort des Servers auf den passiven Modus ist ungültig.")},
      {CURLE_FTP_WEIRD_227_FORMAT, QStringLiteral("Die Antwort des Servers auf den passiven Modus ist ungültig.")},
      {CURLE_FTP_CANT_GET_HOST, QStringLiteral("Die Datenverbindung zum Server konnte nicht aufgebaut werden.")},
      {CURLE_FTP_COULDNT_SET_TYPE, QStringLiteral("Die Übertragungsart konnte nicht eingestellt werden.")},
      {CURLE_PARTIAL_FILE, QStringLiteral("Die Datei wurde nur teilweise übertragen.")},
      {CURLE_FTP_COULDNT_RETR_FILE, QStringLiteral("Die Datei konnte nicht vom Server geladen werden.")},
      {CURLE_QUOTE_ERROR, QStringLiteral("Der Server hat einen Befehl abgelehnt.")},
      {CURLE_HTTP_RETURNED_ERROR, QStringLiteral("Der Proxyserver hat einen Fehler gemeldet.")},
      {CURLE_WRITE_ERROR, QStringLiteral("Die empfangenen Daten konnten nicht gespeichert werden.")},
      {CURLE_UPLOAD_FAILED, QStringLiteral("Die Datei konnte nicht auf den Server geladen werden.")},
      {CURLE_READ_ERROR, QStringLiteral("Lesefehler.")},
      {CURLE_OUT_OF_MEMORY, QStringLiteral("Nicht genügend Arbeitsspeicher.")},
      {CURLE_OPERATION_TIMEDOUT, QStringLiteral("Zeitüberschreitung: der Server antwortet nicht.")},
      {CURLE_FTP_PORT_FAILED, QStringLiteral("Der aktive Modus wurde vom Server abgelehnt.")},
      {CURLE_FTP_COULDNT_USE_REST, QStringLiteral("Der Server kann die Übertragung nicht fortsetzen.")},
      {CURLE_RANGE_ERROR, QStringLiteral("Der Server kann nur einen Teil der Datei nicht senden.")},
      {CURLE_SSL_CONNECT_ERROR, QStringLiteral("Die sichere Verbindung konnte nicht hergestellt werden.")},
      {CURLE_BAD_DOWNLOAD_RESUME, QStringLiteral("Der Download kann nicht fortgesetzt werden.")},
      {CURLE_FILE_COULDNT_READ_FILE, QStringLiteral("Die Datei kann nicht gelesen werden.")},
      {CURLE_ABORTED_BY_CALLBACK, QStringLiteral("Die Übertragung wurde abgebrochen.")},
      {CURLE_BAD_FUNCTION_ARGUMENT, QStringLiteral("Ungültiger Parameter.")},
      {CURLE_INTERFACE_FAILED, QStringLiteral("Die Netzwerkschnittstelle ist nicht verfügbar.")},
      {CURLE_TOO_MANY_REDIRECTS, QStringLiteral("Zu viele Weiterleitungen.")},
      {CURLE_GOT_NOTHING, QStringLiteral("Der Server hat keine Daten gesendet.")},
      {CURLE_SEND_ERROR, QStringLiteral("Fehler beim Senden von Daten.")},
      {CURLE_RECV_ERROR, QStringLiteral("Fehler beim Empfangen von Daten.")},
      {CURLE_PEER_FAILED_VERIFICATION, QStringLiteral("Das Zertifikat des Servers ist ungültig.")},
      {CURLE_LOGIN_DENIED, QStringLiteral("Die Anmeldung am Server wurde abgelehnt.")},
      {CURLE_REMOTE_DISK_FULL, QStringLiteral("Auf dem Server ist nicht genügend Speicherplatz.")},
      {CURLE_REMOTE_FILE_EXISTS, QStringLiteral("Die Datei ist auf dem Server bereits vorhanden.")},
      {CURLE_REMOTE_FILE_NOT_FOUND, QStringLiteral("Die Datei wurde auf dem Server nicht gefunden.")},
      {CURLE_FTP_PRET_FAILED, QStringLiteral("Der Server hat den Befehl PRET abgelehnt.")},
      {CURLE_NO_CONNECTION_AVAILABLE, QStringLiteral("Es ist keine Verbindung verfügbar.")},
      {CURLE_PROXY, QStringLiteral("Fehler beim Verbindungsaufbau über den Proxyserver.")},
  };
  if (const auto found = texts.constFind(code); found != texts.constEnd()) return *found;
  // Keeps the number visible for codes without a text: 63 gives "Internet Error 63".
  return QStringLiteral("Internet Error ") + QString::number(code);
}

} // namespace ftp
