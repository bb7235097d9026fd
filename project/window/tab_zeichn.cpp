#include "project/window/tab_zeichn.h"

#include "resources/resourceimages.h"

TAB_ZEICHN::TAB_ZEICHN(QWidget* owner, const QString& library) : MYDATATABWINDOW(owner), m_library(library) {
  setWindowTitle(QStringLiteral("DataWindow Caption"));
  setWindowIcon(ResourceIcon(QStringLiteral("ICOPM_TEXTE")));
}

// The page's list and its commands come with the page's controls.
void TAB_ZEICHN::CREATELISTVIEWCOLUMNS() {}
void TAB_ZEICHN::CREATELISTVIEWITEMS() {}
void TAB_ZEICHN::PB_BEARBEITEN() {}
