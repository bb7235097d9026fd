#include "frame/update/onlineupdate.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>

#include "frame/about/getversion.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"

namespace {

constexpr qint64 kBlock = 2500;
QPointer<WDLGMYFTP> g_dialog;

const QString kCaptionDownload = QStringLiteral("Servicepack-Download");
const QString kCaptionPack = QStringLiteral("Civitect Servicepack");

} // namespace

WDLGMYFTP::WDLGMYFTP(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("WDLGMYFTP"));
  setWindowTitle(QStringLiteral("Datei--Download..."));
  setProperty("dlu", QRect(0, 0, 263, 56));
  m_bar = new QProgressBar(this);
  m_bar->setObjectName(QStringLiteral("PBDOWNLOAD"));
  m_bar->setProperty("dlu", QRect(8, 14, 246, 12));
  m_bar->setTextVisible(false);
  m_status = new QLabel(QStringLiteral("..."), this);
  m_status->setObjectName(QStringLiteral("FTDOWNLOAD"));
  m_status->setProperty("dlu", QRect(8, 34, 246, 12));
  ui::applyDialogUnits(this);
}

void WDLGMYFTP::setFTPSTATUS(const QString& text) { m_status->setText(text); }
QString WDLGMYFTP::FTPSTATUS() const { return m_status->text(); }

WDLGMYFTP* MYFTP::runningDialog() { return g_dialog.data(); }

bool MYFTP::CONNECTREMOTE(const QString& server, const QString& user, const QString& password) {
  // A failed first attempt gets a second one, as the Internet classes made it.
  return connect(server, user, password) || connect(server, user, password);
}

bool MYFTP::GETLOWLEVEL(const QString& remoteFile, qint64 size, const QString& localPath) {
  // The pack arrives under a temporary name beside its own and takes its
  // name only once it is whole: a transfer cut off, even with the program,
  // never stands under the name the user is told to start.
  wholefile::Writer local(localPath);
  if (local.failed()) {
    setFailure(local.commit().error);
    return false;
  }
  WDLGMYFTP dialog;
  g_dialog = &dialog;
  // The planner closing the window (its close button, Escape) ends the
  // download.
  bool closed = false;
  QObject::connect(&dialog, &QDialog::finished, &dialog, [&closed] { closed = true; });
  dialog.FTPBAR()->setRange(1, int(size / kBlock) + 2);
  dialog.FTPBAR()->setValue(1);
  dialog.setFTPSTATUS(QStringLiteral("Download von Datei %1 (%2 Bytes)").arg(remoteFile).arg(size));
  dialog.show();
  qint64 shown = 0, written = 0;
  const auto write = [&](const char* data, qint64 bytes) {
    if (!local.write(data, bytes)) return false;
    written += bytes;
    return true;
  };
  const bool ok = download(remoteFile, write, [&](qint64 total) {
    if (total != shown) {
      shown = total;
      dialog.FTPBAR()->setValue(std::min<int>(dialog.FTPBAR()->maximum(), int(total / kBlock) + 1));
      dialog.setFTPSTATUS(QStringLiteral("Download von Datei %1 (%2 von %3 Bytes)").arg(remoteFile).arg(total).arg(size));
    }
    QCoreApplication::processEvents();
    return !closed;
  });
  g_dialog = nullptr;
  dialog.close();
  if (ok && written == size) {
    const wholefile::Result saved = local.commit();
    if (saved) return true;
    setFailure(saved.error);
    return false;
  }
  // A write that failed (a full disk) is the reason, naming the file.
  if (local.failed()) {
    setFailure(local.commit().error);
    return false;
  }
  // What arrived is not the service pack: it is dropped, so nothing half is
  // ever started as one.
  local.cancel();
  if (wasCancelled()) return false;
  if (!ok) ui::messageBox({nullptr, QStringLiteral("Fehler"), reason(), ui::BoxIcon::None});
  else
    setFailure(QStringLiteral("%1: %2 von %3 Bytes übertragen").arg(remoteFile).arg(written).arg(size));
  return false;
}

QString InternetErrorText(int code) { return ftp::errorText(code); }

bool splitVersion(const QString& text, VersionText* out) {
  const int blank = text.indexOf(QLatin1Char(' '));
  if (blank < 0) return false;
  out->line = text.left(blank);
  out->dateText = text.mid(blank + 1);
  // Only six digits make a date, and only they may go into file names.
  static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
  if (!sixDigits.match(out->dateText).hasMatch()) return false;
  const int day = out->dateText.mid(0, 2).toInt(), month = out->dateText.mid(2, 2).toInt();
  const int year = 2000 + out->dateText.mid(4, 2).toInt();
  out->date = QDate(year, month, day);
  return out->date.isValid();
}

QString updateFolder(const QString& configured, const QString& versionLine) {
  if (versionLine == QLatin1String("2000i")) return configured + QStringLiteral("korva2000i/");
  if (versionLine == QLatin1String("5")) return configured + QStringLiteral("korva5/");
  if (versionLine == QLatin1String("6") && configured.isEmpty()) return QStringLiteral("cv6/service");
  return configured;
}

void CHKFORUPDATE(bool showMessages) {
  const QString localText = GETVERSION();
  VersionText local;
  const bool localOk = splitVersion(localText, &local);
  const QString folder = updateFolder(RegistryReadString(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPDir")),
                                      local.line);
  QString server = RegistryReadString(HKEY_LOCAL_MACHINE, kProductKey, QStringLiteral("FTPIP"));
  if (server.isEmpty()) server = kUpdateServer;

  MYFTP connection(QStringLiteral("Civitect"));
  // The proxy is an HTTP proxy that fetches the server's files.
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("UseProxy")) == QLatin1String("1"))
    connection.setProxy(RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyIPorName")).trimmed() +
                        QLatin1Char(':') +
                        RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ProxyPort")).trimmed());
  if (!connection.CONNECTREMOTE(server, kUpdateUser, kUpdatePassword)) {
    LOGGING(QStringLiteral("Online-Update: ") + connection.errorString());
    if (showMessages)
      ui::warningBox(nullptr, kCaptionDownload,
                     QStringLiteral("Ich konnte keine Verbindung zum Server aufbauen!\r\nBitte überprüfen Sie die "
                                    "Online-Einstellungen im Menü 'Extras - Voreinstellungen' auf der Karteikarte 'Online'"));
    return;
  }
  connection.setCurrentDirectory(folder);
  const auto done = [&] { connection.close(); };
  if (connection.list(QStringLiteral("version.dat")).size() != 1) return done();
  const std::optional<QByteArray> bytes = connection.read(QStringLiteral("version.dat"), 100);
  if (!bytes) return done();
  QString remoteText = QString::fromLatin1(*bytes);
  while (remoteText.endsWith(QLatin1Char(' ')) || remoteText.endsWith(QLatin1Char('\n')) ||
         remoteText.endsWith(QLatin1Char('\r')))
    remoteText.chop(1);
  VersionText remote;
  // A version file without a six-digit date counts as missing.
  if (!localOk || !splitVersion(remoteText, &remote)) return done();
  const QString program = QStringLiteral("sp") + remote.dateText.mid(4, 2) + remote.dateText.mid(2, 2) +
                          remote.dateText.mid(0, 2) + QStringLiteral(".exe");
  if (local.line != remote.line) return done();
  if (local.date == remote.date) {
    if (showMessages)
      ui::warningBox(nullptr, kCaptionDownload,
                     QStringLiteral("Ich habe keine neue Version gefunden!\r\nAuf dem PC installierte Version: ") +
                         localText + QStringLiteral("\r\nIm Internet verfügbare Version:  ") + remoteText);
    return done();
  }
  if (local.date > remote.date) return done();
  if (QFile::exists(winpath::toNative(gcDBKPath + program))) return done();
  const QList<ftp::Entry> listing = connection.list(program);
  if (listing.isEmpty()) return done();
  const qint64 size = listing.first().size;
  if (ui::yesNoBox(nullptr, kCaptionPack,
                   QStringLiteral("Ich habe das Servicepack ") + remote.dateText + QStringLiteral("\r\nzum Download gefunden!\r\n") +
                       QStringLiteral("Soll ich das Servicepack (%1 Bytes) jetzt herunterladen?").arg(size),
                   ui::BoxIcon::Question) != ui::IDYES)
    return done();
  QString target = QString(gcDBKPath).replace(QStringLiteral("DBK"), QStringLiteral("SP") + remote.dateText);
  const QString ownFolder = winpath::toNative(target);
  const bool madeFolder = QDir().mkdir(ownFolder);
  if (!madeFolder) target = gcDBKPath;
  if (!target.endsWith(QLatin1Char('\\'))) target += QLatin1Char('\\');
  if (connection.GETLOWLEVEL(program, size, winpath::toNative(target + program))) {
    ui::infoBox(nullptr, kCaptionPack,
                QStringLiteral("Nach Beenden von Civitect\r\nkönnen Sie das Servicepack ") + remote.dateText +
                    QStringLiteral(" durch Start der Datei \r\n\r\n") + target + program +
                    QStringLiteral("\r\n\r\ninstallieren."));
    return done();
  }
  // The pack's folder made for this download goes with it: the next check
  // downloads into it again.
  if (madeFolder) QDir().rmdir(ownFolder);
  if (connection.wasCancelled())
    ui::infoBox(nullptr, kCaptionPack,
                QStringLiteral("Ich habe den Download des Servicepacks ") + remote.dateText +
                    QStringLiteral(" abgebrochen.\r\nEs wurde keine Datei gespeichert."));
  else
    ui::infoBox(nullptr, kCaptionPack,
                QStringLiteral("Ich konnte das Servicepack ") + remote.dateText + QStringLiteral("\r\nnicht speichern!\r\n(Fehler: ") +
                    connection.errorString() + QLatin1Char(')'));
  done();
}
