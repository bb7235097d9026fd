#pragma once
// The form of the project window: one tab control over the window's whole
// area, and the information page as its first tab. The window (WDTAPM) adds
// the other pages.
#include "lib/kv_class/mydatawindow.h"

class MYTABCONTROL;
class MyServer;
class TAB_INFO;
namespace Ui { class WDTAPM_VO; }

class WDTAPM_VO : public MyDataWindow {
  Q_OBJECT
public:
  // Without a server the form opens its own project table (PM_DB).
  explicit WDTAPM_VO(QWidget* owner = nullptr, DataSource* server = nullptr);
  ~WDTAPM_VO() override;

  MYTABCONTROL* tabControl() const;
  // The window's table server as a table server of the program (null when
  // it was given another kind of data source).
  MyServer* table() const;
  TAB_INFO* infoPage() const { return m_info; }
  // The size the form was designed for: a frame that places the window
  // gives it that size.
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  Ui::WDTAPM_VO* m_ui;
  TAB_INFO* m_info = nullptr;
};
