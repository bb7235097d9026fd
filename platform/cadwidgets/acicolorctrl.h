#pragma once
// The AutoCAD colour control ("AutoCAD.AcadColorCtrl"): a palette of the
// AutoCAD Color Index laid out as AutoCAD's own colour dialog lays it out:
// the 240 colours 10 to 249 in 24 columns of one hue each (the five full
// shades from light to dark over the five pale ones from dark to light), the
// nine standard colours 1 to 9 and the six greys 250 to 255 below, and, when
// `AllowMetaColor` is on, the two meta colours "VonLayer" (256) and
// "VonBlock" (0).
//
// `AddColorIndex` offers an index the palette does not offer already (a
// meta colour while they are switched off) in a row of its own;
// `SetSelColorIndex` selects an offered index without raising `SelChange`,
// which only a choice of the user raises. `GetSelColorIndex` answers the
// selection, -1 when none.
#include <QColor>
#include <QList>
#include <QWidget>

namespace cadwidgets {

// The RGB value of an AutoCAD colour index 1 to 255 (an invalid colour for
// any other index).
QColor aciColor(int index);

class AcadColorCtrl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool AllowMetaColor READ AllowMetaColor WRITE setAllowMetaColor)
public:
  enum : int { ByBlock = 0, ByLayer = 256 };

  explicit AcadColorCtrl(QWidget* parent = nullptr);

  bool AllowMetaColor() const { return m_allowMeta; }
  void setAllowMetaColor(bool allow);
  Q_INVOKABLE void AddColorIndex(int index);
  Q_INVOKABLE int GetSelColorIndex() const { return m_selected; }
  Q_INVOKABLE void SetSelColorIndex(int index);

  // Whether `index` can be chosen now.
  bool offers(int index) const;
  // The rectangle of the swatch of `index` (empty when not offered).
  QRect swatchRect(int index) const;
  // The index under `point`, -1 when none.
  int indexAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

signals:
  // The user chose another colour.
  void SelChange();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  struct Swatch {
    int index;
    QRectF rect; // in units of one swatch
  };
  QList<Swatch> layout() const;
  double unit() const;
  // A rectangle in swatch units placed in the control.
  QRectF place(const QRectF& units) const;
  void choose(int index);

  bool m_allowMeta = false;
  QList<int> m_added;
  int m_selected = -1;
};

} // namespace cadwidgets
