#include "project/window/tab_info.h"

TAB_INFO::TAB_INFO(QWidget* owner, DataSource* server, const QString& library)
    : MYDATATABWINDOW(owner, server), m_library(library) {
  setWindowTitle(QStringLiteral("Tabseite_Info"));
}
