#pragma once
// The project information page, the first tab of the project window. It
// owns no table: it works on the record the project window's table server
// stands on.
#include "frame/shell/mytabcontrol.h"

class TAB_INFO : public MYDATATABWINDOW {
  Q_OBJECT
public:
  // Without a server the page uses its owner's (the project window's
  // PM_DB). `library` is the language library the page takes its texts from.
  explicit TAB_INFO(QWidget* owner, DataSource* server = nullptr, const QString& library = QString());

  QString library() const { return m_library; }

private:
  QString m_library;
};
