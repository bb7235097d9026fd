#pragma once
// The picture on the left of the new-project wizard: the bitmap ProjNeu.BMP
// of the work folder, stretched to the window; empty without the file.
#include <QPixmap>
#include <QWidget>

class WSDTA_NEUESPROJEKTBILD : public QWidget {
  Q_OBJECT
public:
  explicit WSDTA_NEUESPROJEKTBILD(QWidget* owner = nullptr);
  // Loads the bitmap again from the work folder.
  void reload();
  const QPixmap& picture() const { return m_picture; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPixmap m_picture;
};
