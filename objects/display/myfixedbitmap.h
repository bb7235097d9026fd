#pragma once
// The picture box of the display-kind pages: shows a BMP file of the work
// folder, named without folder, stretched over the whole box; nothing when
// the name is empty or no such file exists.
#include <QFrame>
#include <QImage>

class MYFIXEDBITMAP : public QFrame {
  Q_OBJECT
public:
  explicit MYFIXEDBITMAP(QWidget* parent = nullptr);

  // The picture file's name; "" shows nothing.
  void setPicture(const QString& name);
  QString picture() const { return m_name; }
  // Whether a picture is shown.
  bool showsPicture() const { return !m_image.isNull(); }

protected:
  // EXPOSE: the frame, then the picture.
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_name;
  QImage m_image;
};
