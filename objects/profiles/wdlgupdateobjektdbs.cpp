/*
 * Turns the counts and positions that an upgrade reports into two labels and two bars. The totals
 * have to be set before the positions, because a bar is placed by the share of its total.
 * UpgradeProgressDialog owns the window and passes each report of the upgrade on to it.
 */
#include "objects/profiles/wdlgupdateobjektdbs.h"

#include <QCoreApplication>
#include <QStatusBar>

#include "lib/kv_class/globalstore.h"
#include "ui_WDLGUPDATEOBJEKTDBS_VO.h"

namespace {

// Works in 64 bits, since n * 100 passes the range of int from n = 21474837 on. 3 of 7 gives 300 /
// 7 = 42; 0 of 7 is raised to 1 and 9 of 7 is cut to 100. An unset total of 0 gives 1 and so
// avoids the division.
int position(int n, quint32 total) {
  if (total == 0) return 1;
  return std::clamp(int(qint64(n) * 100 / qint64(total)), 1, 100);
}

} // namespace

WDLGUPDATEOBJEKTDBS::WDLGUPDATEOBJEKTDBS(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgUpdateObjektDBs_VO"), false), m_ui(new Ui::WDLGUPDATEOBJEKTDBS_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("WDLGUPDATEOBJEKTDBS"));
  prepareForm();
  for (QProgressBar* bar : {m_ui->BARDATEI, m_ui->BARSATZ}) {
    bar->setRange(1, 100);
    bar->setValue(1);
  }
}

WDLGUPDATEOBJEKTDBS::~WDLGUPDATEOBJEKTDBS() { delete m_ui; }

void WDLGUPDATEOBJEKTDBS::setDATEI(const QString& text) {
  m_ui->FTDATEI->setText(QStringLiteral("Ich bearbeite das Profil: ") + text);
}

void WDLGUPDATEOBJEKTDBS::setSATZ(const QString& text) {
  m_ui->FTSATZ->setText(QStringLiteral("Ich bearbeite das Objekt: ") + text);
}

// The waiting events run inside the upgrade's own loop, so other handlers can run between two
// reports.
bool WDLGUPDATEOBJEKTDBS::UPDATEBARDATEI(int n) {
  QCoreApplication::processEvents();
  m_ui->BARDATEI->setValue(position(n, m_files));
  return true;
}

bool WDLGUPDATEOBJEKTDBS::UPDATEBARSATZ(int n) {
  QCoreApplication::processEvents();
  m_ui->BARSATZ->setValue(position(n, m_records));
  return true;
}

QLabel* WDLGUPDATEOBJEKTDBS::FTDATEI() const { return m_ui->FTDATEI; }
QLabel* WDLGUPDATEOBJEKTDBS::FTSATZ() const { return m_ui->FTSATZ; }
QProgressBar* WDLGUPDATEOBJEKTDBS::BARDATEI() const { return m_ui->BARDATEI; }
QProgressBar* WDLGUPDATEOBJEKTDBS::BARSATZ() const { return m_ui->BARSATZ; }

UpgradeProgressDialog::UpgradeProgressDialog() : m_dialog(std::make_unique<WDLGUPDATEOBJEKTDBS>()) {}
UpgradeProgressDialog::~UpgradeProgressDialog() = default;

void UpgradeProgressDialog::show() {
  m_dialog->CENTER();
  m_dialog->SHOW();
}

// The shell's status bar, when there is one.
void UpgradeProgressDialog::statusText(const QString& text) {
  if (auto* bar = qobject_cast<QStatusBar*>(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>()))
    bar->showMessage(text);
}
