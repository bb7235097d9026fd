/*
 * Builds the form of the project window: lays out the controls, opens the table server and puts
 * the information page in front. The tab control is registered for width and height, and an event
 * filter on the form passes it the size change on each resize.
 */
#include "project/window/wdtapm_vo.h"

#include <QEvent>

#include "frame/globals/language.h"
#include "frame/shell/mytabcontrol.h"
#include "platform/ui/dialogunits.h"
#include "project/database/pm_db.h"
#include "project/window/tab_info.h"
#include "resources/resourceimages.h"
#include "ui_WDTAPM_VO.h"

WDTAPM_VO::WDTAPM_VO(QWidget* owner, DataSource* server)
    : MyDataWindow(owner, nullptr), m_ui(new Ui::WDTAPM_VO) {
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  // The tab control follows the window's width and height.
  REGISTERDYNCONTROL(m_ui->TAB_PROJEKTE, WIDTH);
  REGISTERDYNCONTROL(m_ui->TAB_PROJEKTE, HEIGHT);
  form()->installEventFilter(this);
  setMinimumSize(form()->size() / 2);
  resize(form()->size());

  setWindowTitle(QStringLiteral("Projektmanager"));
  setWindowIcon(ResourceIcon(QStringLiteral("ICOPROJEKTLADEN_VO")));

  if (!server) {
    auto* table = new PM_DB();
    // Parented to the window, so Qt deletes the table together with it.
    table->setParent(this);
    server = table;
  }
  Use(server);

  m_info = new TAB_INFO(this, nullptr, gcLangDll);
  m_ui->TAB_PROJEKTE->APPENDTAB(QStringLiteral("TAB_INFO"), QStringLiteral("&Projektinformationen"), m_info);
  m_ui->TAB_PROJEKTE->SELECTTAB(QStringLiteral("TAB_INFO"));
}

WDTAPM_VO::~WDTAPM_VO() { delete m_ui; }

MYTABCONTROL* WDTAPM_VO::tabControl() const { return m_ui->TAB_PROJEKTE; }

QSize WDTAPM_VO::sizeHint() const { return designSize().expandedTo(MyDataWindow::sizeHint()); }

MyServer* WDTAPM_VO::table() const { return qobject_cast<MyServer*>(SERVER()); }

bool WDTAPM_VO::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form() && event->type() == QEvent::Resize) {
    // Measured against the design size, not the size before, so changes do not add up: a form
    // designed 600 wide passes 50 at 650 and 0 back at 600.
    const QSize change = form()->size() - designSize();
    SETDYNWIDTH(m_ui->TAB_PROJEKTE, change.width());
    SETDYNHEIGHT(m_ui->TAB_PROJEKTE, change.height());
  }
  return MyDataWindow::eventFilter(watched, event);
}
