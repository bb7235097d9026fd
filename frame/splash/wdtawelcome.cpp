#include "frame/splash/wdtawelcome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPainter>

#include "frame/splash/getver.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/placement.h"
#include "platform/winpath/winpath.h"
#include "ui_WDTAWELCOME_VO.h"


namespace {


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
    // smoothed, so that the logo's lettering stays legible at any size
    p.setRenderHint(QPainter::SmoothPixmapTransform);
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
  // The form sets its font before its style sheet, so every control takes it
  // and lies where the dialog units of that font put it.
  ui::applyDialogUnits(this);

  const QString folder = workFolder.isEmpty() ? QCoreApplication::applicationDirPath() : workFolder;
  m_ui->WSDTAWELCOMEBITMAP->hide();
  if (PLAYFILM(m_ui->OCXFILM, winpath::resolveCase(folder + QStringLiteral("/korva.mpg")))) {
    m_playing = QStringLiteral("video");
  } else {
    m_ui->OCXFILM->hide();
    auto* animation = new QWidget(this);
    animation->setObjectName(QStringLiteral("ANIMATION"));
    animation->setGeometry(m_ui->WSDTAWELCOMEBITMAP->geometry());
    if (PLAYFILM(animation, winpath::resolveCase(folder + QStringLiteral("/VEXA.AVI")))) m_playing = QStringLiteral("animation");
  }
  m_ui->FTVERSION->setText(GETVER(folder));
  // A splash stands in the middle of the screen (of its owner's window when
  // it has one), not in the corner where the window system puts a window
  // that says nothing about its place.
  ui::centreOver(this, owner);
}

WDTAWELCOME::~WDTAWELCOME() = default;

bool PLAYFILM(QWidget* area, const QString& file) {
  if (!QFile::exists(file)) return false;
  // The film player lives in a module of its own, with Qt Multimedia and the
  // many libraries that brings: only a work folder with a film loads it.
  using PlayFilm = bool (*)(QWidget*, const QString&);
  static const PlayFilm playFilm = []() -> PlayFilm {
    QStringList places{QCoreApplication::applicationDirPath() + QStringLiteral("/libframe_splashfilm.so")};
#ifdef CIVITECT_SPLASHFILM_BUILD
    places << QStringLiteral(CIVITECT_SPLASHFILM_BUILD);
#endif
    for (const QString& place : places) {
      QLibrary module(place);
      if (module.load()) return reinterpret_cast<PlayFilm>(module.resolve("civitectPlayFilm"));
    }
    return nullptr;
  }();
  return playFilm && playFilm(area, file);
}

QString WDTAWELCOME::TXTACTION() const { return m_ui->TXT_ACTION->text(); }

QString WDTAWELCOME::TXTACTION(const QString& text) {
  m_ui->TXT_ACTION->setText(text);
  m_ui->TXT_ACTION->repaint();
  return text;
}

QWidget* WDTAWELCOME::WELCOMEBITMAP() const { return m_ui->WSDTAWELCOMEBITMAP; }

QWidget* WDTAWELCOME::OCXFILM() const { return m_ui->OCXFILM; }

namespace {
// The frame's pens: heavy along the top and left, light along the bottom and
// right; each line runs along the middle of its pen.
constexpr int kHeavyPen = 5;
constexpr int kLightPen = 2;
constexpr int kHeavyLine = 2;    // the top line's row, from the top edge
constexpr int kLightLine = 2;    // the bottom and right lines, from the far edges
} // namespace

QRect WDTAWELCOME::inside() const {
  const int top = kHeavyLine + kHeavyPen / 2 + 1, left = kHeavyPen / 2 + 1;
  const int right = width() - kLightLine - kLightPen / 2 - 1, bottom = height() - kLightLine - kLightPen / 2 - 1;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void WDTAWELCOME::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter p(this);
  const int w = width(), h = height();
  p.setPen(QPen(Qt::black, kHeavyPen));
  p.drawPolyline(QPolygon{QPoint(w, kHeavyLine), QPoint(0, kHeavyLine), QPoint(0, h - kLightLine)});
  p.setPen(QPen(Qt::black, kLightPen));
  p.drawPolyline(QPolygon{QPoint(0, h - kLightLine), QPoint(w - kLightLine, h - kLightLine), QPoint(w - kLightLine, 0)});
}
