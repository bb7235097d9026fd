#include "frame/splash/wdtawelcome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include "frame/splash/getver.h"
#include "platform/ui/dialogunits.h"
#include "platform/winpath/winpath.h"
#include "ui_WDTAWELCOME_VO.h"

#ifdef CIVITECT_HAVE_MULTIMEDIA
#include <QMediaPlayer>
#include <QVideoWidget>
#include <dlfcn.h>
#endif

namespace {

#ifdef CIVITECT_HAVE_MULTIMEDIA
// Qt's GStreamer back end crashes while it makes a player when GStreamer
// lacks the elements its pipeline is built from (a system without the base
// plug-ins). So a film plays only when GStreamer has every one of them.
bool gstreamerCanPlay() {
  static const bool can = [] {
    // stays loaded: the back end uses the same library
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gst) return false;
    using InitCheck = int (*)(int*, char***, void**);
    using FindFactory = void* (*)(const char*);
    using Unref = void (*)(void*);
    const auto init = reinterpret_cast<InitCheck>(dlsym(gst, "gst_init_check"));
    const auto find = reinterpret_cast<FindFactory>(dlsym(gst, "gst_element_factory_find"));
    const auto unref = reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref"));
    if (!init || !find || !unref || !init(nullptr, nullptr, nullptr)) return false;
    for (const char* element : {"queue", "decodebin", "uridecodebin", "videoconvert", "videoscale", "audioconvert",
                                "audioresample", "volume", "autoaudiosink"}) {
      void* factory = find(element);
      if (!factory) return false;
      unref(factory);
    }
    return true;
  }();
  return can;
}
#endif

// The logo pane: krv.bmp, found by its bare name in the current folder,
// stretched over the whole pane; empty without the file.
class LogoPane : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    const QString file = winpath::resolveCase(QDir::current().filePath(QStringLiteral("krv.bmp")));
    const QImage logo(file);
    if (logo.isNull()) return;
    QPainter p(this);
    p.drawImage(rect(), logo);
  }
};

} // namespace

WDTAWELCOME::WDTAWELCOME(QWidget* owner, const QString& workFolder)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::WDTAWELCOME_VO>()) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("WDTAWELCOME_VO"));
  setAttribute(Qt::WA_StyledBackground);
  // the logo pane paints itself: replace the form's placeholder
  auto* logo = new LogoPane(this);
  logo->setObjectName(QStringLiteral("WSDTALOGO"));
  logo->setProperty("dlu", m_ui->WSDTALOGO->property("dlu"));
  delete m_ui->WSDTALOGO;
  m_ui->WSDTALOGO = logo;
  setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
  ui::applyDialogUnits(this);

  const QString folder = workFolder.isEmpty() ? QCoreApplication::applicationDirPath() : workFolder;
  m_ui->WSDTAWELCOMEBITMAP->hide();
  if (play(m_ui->OCXFILM, winpath::resolveCase(folder + QStringLiteral("/korva.mpg")))) {
    m_playing = QStringLiteral("video");
  } else {
    m_ui->OCXFILM->hide();
    auto* animation = new QWidget(this);
    animation->setObjectName(QStringLiteral("ANIMATION"));
    animation->setGeometry(m_ui->WSDTAWELCOMEBITMAP->geometry());
    if (play(animation, winpath::resolveCase(folder + QStringLiteral("/VEXA.AVI")))) m_playing = QStringLiteral("animation");
  }
  m_ui->FTVERSION->setText(GETVER(folder));
}

WDTAWELCOME::~WDTAWELCOME() = default;

bool WDTAWELCOME::play(QWidget* area, const QString& file) {
  if (!QFile::exists(file)) return false;
#ifdef CIVITECT_HAVE_MULTIMEDIA
  if (!gstreamerCanPlay()) return false;
  auto* player = new QMediaPlayer(area);
  if (!player->isAvailable()) {
    delete player;
    return false;
  }
  auto* video = new QVideoWidget(area);
  auto* layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(video);
  player->setVideoOutput(video);
  player->setSource(QUrl::fromLocalFile(file));
  player->setLoops(QMediaPlayer::Infinite);
  // A file the back end cannot play shows up only now: the logo stays.
  QObject::connect(player, &QMediaPlayer::errorOccurred, area, &QWidget::hide);
  player->play();
  area->show();
  return true;
#else
  Q_UNUSED(area);
  return false;
#endif
}

QString WDTAWELCOME::TXTACTION() const { return m_ui->TXT_ACTION->text(); }

QString WDTAWELCOME::TXTACTION(const QString& text) {
  m_ui->TXT_ACTION->setText(text);
  m_ui->TXT_ACTION->repaint();
  return text;
}

QWidget* WDTAWELCOME::WELCOMEBITMAP() const { return m_ui->WSDTAWELCOMEBITMAP; }

QWidget* WDTAWELCOME::OCXFILM() const { return m_ui->OCXFILM; }

void WDTAWELCOME::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // a dark frame: heavy along the top and left, light along the bottom and right
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(QPen(Qt::black, 5));
  p.drawPolyline(QPolygon{QPoint(w, 2), QPoint(0, 2), QPoint(0, h - 2)});
  p.setPen(QPen(Qt::black, 2));
  p.drawPolyline(QPolygon{QPoint(0, h - 2), QPoint(w - 2, h - 2), QPoint(w - 2, 0)});
}
