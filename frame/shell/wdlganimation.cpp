#include "frame/shell/wdlganimation.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include "ui_WDLGANIMATION_VO.h"

CopyAnimation::CopyAnimation(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
  m_timer->setInterval(60);
  connect(m_timer, &QTimer::timeout, this, [this] {
    m_frame = (m_frame + 1) % 24;
    update();
  });
}

void CopyAnimation::start() { m_timer->start(); }
void CopyAnimation::stop() { m_timer->stop(); }
bool CopyAnimation::isRunning() const { return m_timer->isActive(); }

void CopyAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int h = qMin(height() - 4, 40);
  const int folderW = h * 5 / 4;
  const int y = height() - h * 2 / 3 - 2; // the folders stand at the bottom
  const auto folder = [&](int x) {
    p.setPen(QColor(0x8a, 0x64, 0x10));
    p.setBrush(QColor(0xd9, 0x9a, 0x1e));
    p.drawRect(QRectF(x, y - h / 6.0, folderW / 2.5, h / 6.0));
    p.setBrush(QColor(0xf2, 0xc1, 0x4e));
    p.drawRoundedRect(QRectF(x, y, folderW, h * 2 / 3.0), 2, 2);
  };
  const int left = width() / 2 - folderW * 2;
  const int right = width() / 2 + folderW;
  folder(left);
  folder(right);
  // The sheet flies on an arc from the left folder to the right one.
  const double t = m_frame / 23.0;
  const double x = left + folderW / 4.0 + t * (right - left);
  const double arc = 4 * t * (1 - t);
  const double lift = qMax(0.0, y - h / 4.0 - 2); // the sheet stays inside the widget
  const double sy = y - arc * lift;
  p.setPen(QColor(0x44, 0x54, 0x6a));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(x, sy - h / 4.0, h / 2.5, h / 2.0));
  p.drawLine(QPointF(x + 3, sy - h / 8.0), QPointF(x + h / 2.5 - 3, sy - h / 8.0));
  p.drawLine(QPointF(x + 3, sy), QPointF(x + h / 2.5 - 3, sy));
}

WDLGANIMATION::WDLGANIMATION(QWidget* owner, const QString& caption, const QString& info, int animation)
    : MyDialogWindow(owner, QStringLiteral("wdlgAnimation_VO"), false), m_ui(new Ui::WDLGANIMATION_VO),
      m_animationNumber(animation) {
  m_ui->setupUi(this);
  prepareForm();
  if (owner) {
    m_ownerHadCursor = owner->testAttribute(Qt::WA_SetCursor);
    m_ownerCursor = owner->cursor();
  }
  setCursor(Qt::WaitCursor);
  setWindowTitle(caption);
  setINFO(info);
  m_animation = new CopyAnimation(this);
  m_animation->setObjectName(QStringLiteral("ANIMATION"));
  m_animation->setGeometry(m_ui->FTDUMMY->geometry());
  m_ui->FTDUMMY->hide();
  m_animation->start();
  setFixedSize(size());
}

WDLGANIMATION::~WDLGANIMATION() { delete m_ui; }

void WDLGANIMATION::setINFO(const QString& text) { m_ui->FTANIMATION->setText(text); }
QString WDLGANIMATION::info() const { return m_ui->FTANIMATION->text(); }

void WDLGANIMATION::SHOW() {
  MyDialogWindow::SHOW();
  QCoreApplication::processEvents();
}

void WDLGANIMATION::ENDDIALOG() {
  if (QWidget* owner = OWNER()) {
    if (m_ownerHadCursor) owner->setCursor(m_ownerCursor);
    else owner->unsetCursor();
  }
  unsetCursor();
  if (isEnded()) return;
  m_animation->stop();
  MyDialogWindow::ENDDIALOG(99);
}
