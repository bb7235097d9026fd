#pragma once
// The DWG thumbnail control ("AutoCAD.DWGThumbnailCTRL.1"): shows the preview
// image of the drawing file named by `DwgFileName`, fitted into the control
// with its proportions kept, on the control's background `BackColor`.
// `BitmapBackColor` takes the place of the preview's own background colour
// (the colour of its top-left pixel; AutoCAD draws previews on black).
// `NoMagnify` keeps a preview smaller than the control at its own size.
//
// Colours are OLE colours: 0x00BBGGRR, or 0x800000nn for the system colour nn.
// An empty file name clears the preview. A file that cannot be shown (missing,
// no drawing, no preview, damaged) raises a ControlError of the sub-system
// "DWGTHUMBNAIL" that names the file, as the ActiveX control did; the control
// keeps what it showed.
#include <QImage>
#include <QWidget>
#include <stdexcept>

namespace cadwidgets {

// An error raised by a control, with the sub-system its error object carries
// and the file it concerns, when it concerns one.
class ControlError : public std::runtime_error {
public:
  ControlError(QString subSystem, const QString& description, int code = 0, QString file = {})
      : std::runtime_error(description.toStdString()), m_subSystem(std::move(subSystem)), m_description(description),
        m_code(code), m_file(std::move(file)) {}
  const QString& subSystem() const { return m_subSystem; }
  const QString& description() const { return m_description; }
  int code() const { return m_code; }
  const QString& file() const { return m_file; }

private:
  QString m_subSystem;
  QString m_description;
  int m_code;
  QString m_file;
};

class DwgThumbnail : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString DwgFileName READ DwgFileName WRITE setDwgFileName)
  Q_PROPERTY(qint64 BackColor READ BackColor WRITE setBackColor)
  Q_PROPERTY(qint64 BitmapBackColor READ BitmapBackColor WRITE setBitmapBackColor)
  Q_PROPERTY(bool NoMagnify READ NoMagnify WRITE setNoMagnify)
public:
  explicit DwgThumbnail(QWidget* parent = nullptr);

  QString DwgFileName() const { return m_fileName; }
  // Windows or native path; "" clears. Throws ControlError for a file that
  // cannot be shown.
  void setDwgFileName(const QString& fileName);
  // The preview the control shows for `fileName` (Windows or native path);
  // throws the ControlError of setDwgFileName, naming the file as given.
  static QImage previewOf(const QString& fileName);
  qint64 BackColor() const { return m_backColor; }
  void setBackColor(qint64 color);
  qint64 BitmapBackColor() const { return m_bitmapBackColor; }
  void setBitmapBackColor(qint64 color);
  bool NoMagnify() const { return m_noMagnify; }
  void setNoMagnify(bool on);

  // The preview shown (null when none), before colours and scaling.
  const QImage& preview() const { return m_preview; }
  // What the control shows, as painted at its current size.
  QImage rendered() const;

  // An OLE colour as a Qt colour.
  static QColor oleColor(qint64 color);

signals:
  void Click();
  void DblClick();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void rebuild();

  QString m_fileName;
  QImage m_preview;
  QImage m_shown; // the preview with its background recoloured
  qint64 m_backColor = 0x80000005; // the window colour
  qint64 m_bitmapBackColor = -1;   // -1: the preview's own background
  bool m_noMagnify = false;
};

} // namespace cadwidgets
