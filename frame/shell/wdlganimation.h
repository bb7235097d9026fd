#pragma once
// The copy-progress dialog: a small non-modal dialog with a copy animation
// and one line of text that the caller replaces as the work goes on. It
// shows the wait pointer while it is open and gives the pointer back when it
// ends; ending it twice ends it once.
#include "lib/kv_class/mydialogwindow.h"

namespace Ui { class WDLGANIMATION_VO; }

// Two folders and a sheet flying from the one to the other, in a loop.
class CopyAnimation : public QWidget {
  Q_OBJECT
public:
  explicit CopyAnimation(QWidget* parent = nullptr);
  void start();
  void stop();
  bool isRunning() const;
  int frame() const { return m_frame; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  class QTimer* m_timer;
  int m_frame = 0;
};

class WDLGANIMATION : public MyDialogWindow {
  Q_OBJECT
public:
  explicit WDLGANIMATION(QWidget* owner, const QString& caption = QStringLiteral("Kopieren..."),
                         const QString& info = QStringLiteral("Kopievorgang läuft"), int animation = 160);
  ~WDLGANIMATION() override;

  void setINFO(const QString& text);
  QString info() const;
  // Shows the dialog without waiting and lets waiting events be handled.
  Q_INVOKABLE void SHOW();
  // Gives the pointer back and closes the dialog with the result 99.
  Q_INVOKABLE void ENDDIALOG();
  CopyAnimation* animation() const { return m_animation; }
  int animationNumber() const { return m_animationNumber; }
  Ui::WDLGANIMATION_VO* form() const { return m_ui; }

private:
  Ui::WDLGANIMATION_VO* m_ui;
  CopyAnimation* m_animation;
  int m_animationNumber;
  bool m_ownerHadCursor = false;
  QCursor m_ownerCursor;
};
