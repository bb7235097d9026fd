#pragma once
// The hatch-pattern control ("AutoCAD.HatchpatternCtrl.1"): shows one pattern
// of a pattern file (.PAT, see patfile.h) as a swatch filling the control.
//
// `Pattern` names it as the file's path (Windows or native, found without
// regard to case) followed by the pattern's name in parentheses:
// "C:\ACAD\SUPPORT\acad.pat(ANSI31)". A missing file, a name the file does
// not hold or a text without the parentheses shows nothing (an empty
// swatch); "" clears. `Metric` takes the pattern's units as millimetres,
// otherwise as inches; `ZoomFactor` scales the swatch (1: eight pixels to
// the millimetre).
#include <QImage>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/cadwidgets/patfile.h"

namespace cadwidgets {

// The patterns of the pattern file `path` (Windows or native, found without
// regard to case, opened for reading only), in file order; null when it
// cannot be read or is far too large for a pattern file. Each file is read
// once for the whole program and again only when it has changed (its size,
// its modification or its status-change time), so that showing a pattern on
// every object switch costs a look at the file, not a read.
std::shared_ptr<const QList<HatchPattern>> patternFilePatterns(const QString& path);
// The pattern `name` of that file (compared trimmed, without case; the first
// of that name), from the same store; nothing when the file holds none.
std::optional<HatchPattern> patternOfFile(const QString& path, const QString& name);
// The first of `files` that defines pattern `name`; empty when none does
// (or the name is blank).
QString firstFileDefining(const QStringList& files, const QString& name);

class HatchPatternCtrl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool Metric READ Metric WRITE setMetric)
  Q_PROPERTY(double ZoomFactor READ ZoomFactor WRITE setZoomFactor)
  Q_PROPERTY(QString Pattern READ Pattern WRITE setPattern)
public:
  explicit HatchPatternCtrl(QWidget* parent = nullptr);

  bool Metric() const { return m_metric; }
  void setMetric(bool on);
  double ZoomFactor() const { return m_zoom; }
  void setZoomFactor(double zoom);
  QString Pattern() const { return m_pattern; }
  void setPattern(const QString& pattern);

  // The pattern shown; nothing when none.
  const std::optional<HatchPattern>& shownPattern() const { return m_shown; }
  // Pixels for one pattern unit at the current settings.
  double pixelsPerUnit() const;
  // What the control shows, as painted at its current size.
  QImage rendered() const;

  // The file and the pattern name of a `Pattern` text; false when it has no
  // name in parentheses at its end.
  static bool splitPattern(const QString& pattern, QString* file, QString* name);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool m_metric = false;
  double m_zoom = 1.0;
  QString m_pattern;
  std::optional<HatchPattern> m_shown;
};

} // namespace cadwidgets
