#include "frame/about/wdtainfo.h"

#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <malloc.h>

#include "frame/about/getversion.h"
#include "frame/globals/globals.h"
#include "frame/splash/wdtawelcome.h"
#include "lib/kv_std/mydir.h"
#include "lib/kv_std/resstrings.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/placement.h"
#include "platform/winpath/winpath.h"

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer serves every allocation from its own allocator; the C
// library's figures stay empty. These come from the sanitizer's runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" size_t __sanitizer_get_free_bytes();
#endif

namespace {

const QString kBuild = QStringLiteral("2003016");
const QString kEmptyDate = QStringLiteral("  .  .    ");

// The last-write date of exactly `path`, in the program's date format.
QString fileDate(const QString& path) {
  const QList<QVariantList> entries = MyDir(path);
  return entries.size() == 1 ? entries.first().value(2).toString() : kEmptyDate;
}

QString folderWithSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder;
}

} // namespace

QString fileDateLine() {
  return QStringLiteral("DB: ") + fileDate(folderWithSlash(gcDBKPath) + QStringLiteral("CIVITECT.EXE")) +
         QStringLiteral(" (") + kBuild + QStringLiteral(") CAD: ") +
         fileDate(folderWithSlash(gcPRGPath) + QStringLiteral("CIVITECT.VLX"));
}

QString memoryInformation() {
  QString build = kBuild;
  const QList<QVariantList> arx = MyDir(folderWithSlash(gcPRGPath) + QStringLiteral("CVNT14.ARX"));
  if (arx.size() == 1) build += QLatin1Char('.') + arx.first().value(2).toString().remove(QLatin1Char('.'));
  const QList<QVariantList> exe = MyDir(folderWithSlash(gcDBKPath) + QStringLiteral("CVNT14.EXE"));
  build += exe.size() == 1 ? QLatin1Char('.') + exe.first().value(2).toString().remove(QLatin1Char('.'))
                           : QStringLiteral(".000");
  // The figures of this process's heap: free space kept by the allocator,
  // its largest releasable block, and what is allocated.
  const struct mallinfo2 heap = mallinfo2();
#ifdef __SANITIZE_ADDRESS__
  const qulonglong free = __sanitizer_get_free_bytes(), used = __sanitizer_get_current_allocated_bytes();
#else
  const qulonglong free = heap.fordblks, used = heap.uordblks;
#endif
  return QStringList{QStringLiteral("Civitect 6 (interner Build: ") + build + QLatin1Char(')'),
                     QStringLiteral("Freier dynamischer Speicher: ") + QString::number(free),
                     QStringLiteral("Größter zusammenhängender Speicherblock: ") + QString::number(qulonglong(heap.keepcost)),
                     QStringLiteral("Benutzter dynamischer Speicher: ") + QString::number(used)}
      .join(QStringLiteral("\r\n"));
}

WDTAINFO::WDTAINFO(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("WDTAINFO"));
  setAttribute(Qt::WA_DeleteOnClose);
  setProperty("dlu", QRect(0, 0, 392, 181));
  setWindowTitle(QStringLiteral("Über Civitect"));
  setWindowIcon(QIcon::fromTheme(QStringLiteral("help-about")));

  const auto place = [this](QWidget* w, const char* name, QRect dlu) {
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty("dlu", dlu);
    return w;
  };
  const auto label = [&](const char* name, QRect dlu, const QString& text = {}) {
    auto* l = new QLabel(text, this);
    place(l, name, dlu);
    return l;
  };
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  place(ok, "PBOK", QRect(328, 159, 53, 13));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &WDTAINFO::PBOK);
  auto* grb1 = new QGroupBox(this);
  place(grb1, "GRB1", QRect(223, 0, 158, 54));
  auto* gb2 = new QGroupBox(this);
  place(gb2, "GB_2", QRect(222, 56, 158, 96));
  grb1->lower();
  gb2->lower();

  LOGGING(QStringLiteral("Show wdtaInfo"));
  const QString detail = fileDateLine();
  LOGGING(QStringLiteral("Show wdtaInfo - x"));
  m_version = label("FT_VERSION", QRect(233, 9, 147, 12), QStringLiteral("Version: ") + GETVERSION());
  m_detail = label("FTDETAIL", QRect(233, 23, 147, 12), detail);
  m_notice = label("FTNOTICE", QRect(233, 38, 147, 13),
                   QStringLiteral("© 1999-%1 Civitect-Entwicklung").arg(QDate::currentDate().year()));
  LOGGING(QStringLiteral("Show wdtaInfo - y"));
  label("FTFIRMA", QRect(233, 66, 112, 12), QStringLiteral("Das Civitect-Team"));
  label("FT_1", QRect(233, 80, 147, 9), QStringLiteral("Am Planweg 12"));
  label("FT_2", QRect(233, 91, 147, 9), QStringLiteral("12345 Musterstadt"));
  label("FT_3", QRect(233, 102, 147, 10), QStringLiteral("Telefon: 0123 456789-0"));
  label("FT_4", QRect(233, 113, 147, 10), QStringLiteral("Telefax: 0123 456789-9"));
  label("FTINTERNET", QRect(233, 125, 147, 12), QStringLiteral("www.civitect.example"));
  label("FTEMAIL", QRect(233, 139, 147, 12), QStringLiteral("support@civitect.example"));

  m_film = new QFrame(this);
  place(m_film, "OCXFILM", QRect(2, 4, 214, 148));
  m_credit = label("FTCREDIT", QRect(3, 156, 213, 22));
  m_credit->setWordWrap(true);
  m_credit->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::applyDialogUnits(this);

  // The film of the splash; without a player there is no credit for it.
  m_filmPlays = PLAYFILM(m_film, winpath::resolveCase(winpath::toNative(folderWithSlash(gcDBKPath) + QStringLiteral("korva.mpg"))));
  if (m_filmPlays)
    m_credit->setText(GetResString(QStringLiteral("Mit freundlicher Genehmigung des Stadtplanungsamtes Musterstadt"), 5026));
  else
    m_credit->hide();
}

WDTAINFO* SHOWINFOWINDOW(QWidget* owner) {
  auto* window = new WDTAINFO(owner);
  ui::centreOver(window, owner);
  window->show();
  return window;
}
