#include "project/window/pm_tab.h"

PM_TAB::PM_TAB(QWidget* owner, const QString& library) : MYDATATABWINDOW(owner), m_library(library) {
  setWindowTitle(QStringLiteral("DataWindow Caption"));
}

// The page's list and its commands come with the page's controls.
void PM_TAB::CREATELISTVIEWCOLUMNS() {}
void PM_TAB::CREATELISTVIEWITEMS() {}
void PM_TAB::PB_BEARBEITEN() {}
