#pragma once
// The splash window of the start-up: a borderless dark-blue panel with the
// video korva.mpg of the work folder at the top right (or, when it cannot
// play, the animation VEXA.AVI in the picture pane's place), the logo krv.bmp
// below it, the version line and one line of progress text.
#include <QWidget>
#include <memory>

namespace Ui {
class WDTAWELCOME_VO;
}

// Plays the film `file` (native) without controls in `area`, as the splash
// plays it: false when there is no film or no player.
bool PLAYFILM(QWidget* area, const QString& file);

class WDTAWELCOME : public QWidget {
  Q_OBJECT
public:
  // `workFolder` (native) holds the media files; empty: the program's folder.
  explicit WDTAWELCOME(QWidget* owner = nullptr, const QString& workFolder = QString());
  ~WDTAWELCOME() override;

  QString TXTACTION() const;
  QString TXTACTION(const QString& text);
  QWidget* WELCOMEBITMAP() const;
  // The video area; hidden when the video does not play.
  QWidget* OCXFILM() const;
  // What plays: "video", "animation" or "" (nothing).
  QString playing() const { return m_playing; }
  // The panel inside the dark frame: every control lies within it.
  QRect inside() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<Ui::WDTAWELCOME_VO> m_ui;
  QString m_playing;
};
