#pragma once
// Tab pages and the tab control of the program's larger windows.
//
// A page (MYDATATABWINDOW) is a data window without a sizing frame. It
// registers controls for dynamic layout; when the tab control changes size
// it hands each page the change of the page area against the size the page
// was designed for, and TABRESIZE moves or resizes the registered controls
// by it (x and width follow the horizontal change, y and height the
// vertical one).
//
// The tab control (MYTABCONTROL) keeps, besides its tabs, the page windows
// and the tab names in the order they were appended (ATABS, ANAMESYM).
#include <QTabWidget>

#include "lib/kv_class/mydatawindow.h"

class MYDATATABWINDOW : public MyDataWindow {
  Q_OBJECT
public:
  // Without a server the page takes its owner's when the owner has one.
  explicit MYDATATABWINDOW(QWidget* owner = nullptr, DataSource* server = nullptr);

  // Takes off the sizing frame, then shows the page.
  Q_INVOKABLE void SHOW();
  // Moves and resizes the registered controls by the change of size;
  // nothing while the owner window is minimised. Drawing is held back for
  // the whole pass.
  Q_INVOKABLE void TABRESIZE(int dx, int dy);
  bool hasSizingFrame() const;
};

class MYTABCONTROL : public QTabWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList ANAMESYM READ ANAMESYM)
public:
  explicit MYTABCONTROL(QWidget* owner = nullptr);

  // Appends the tab `caption` showing `page` with picture `image` (from 1)
  // of the image list; the page and the name are recorded whatever the
  // tab control answered. Returns whether the tab was appended.
  Q_INVOKABLE bool APPENDTAB(const QString& name, const QString& caption, QWidget* page, int image = 0);
  const QList<QWidget*>& ATABS() const { return m_pages; }
  const QStringList& ANAMESYM() const { return m_names; }

  void setImageList(const QList<QIcon>& images) { m_images = images; }
  const QList<QIcon>& IMAGELIST() const { return m_images; }
  void setTabImage(const QString& name, int image);
  // The tip of the tab `name` (its tool tip).
  void ADDTIPTEXT(const QString& name, const QString& tip);
  bool SELECTTAB(const QString& name);
  QWidget* CURRENTPAGE() const { return currentWidget(); }
  int tabIndex(const QString& name) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QList<QWidget*> m_pages;
  QStringList m_names;
  QList<QIcon> m_images;
};
