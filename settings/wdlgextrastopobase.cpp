/*
 * Moves four values between the store and the page's widgets: the constructor reads them in, and
 * Save writes them back under the same names. The folder browser changes only its edit field, so a
 * chosen folder reaches the store with the next Save.
 */
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasTopobase_VO.h"

namespace {
const QString kName = QStringLiteral("TB-NAME");
const QString kService = QStringLiteral("TB-DIENST");
const QString kPrototypeFolder = QStringLiteral("TB-PROTOTYP");
const QString kUnloadBasis = QStringLiteral("TB_BASIS_UNLOAD");
} // namespace

wdlgExtrasTopobase::wdlgExtrasTopobase(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasTopobase")), m_ui(new Ui::wdlgExtrasTopobase_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasTopobase"));
  // Has to follow setupUi, which makes the widgets whose signals are connected here.
  connectEvents();
  m_ui->SLETBNAME->setText(readString(kName));
  m_ui->SLETBDIENST->setText(readString(kService));
  m_ui->SLETBPROTOTYP->setText(readString(kPrototypeFolder));
  // Only the text "1" ticks the box; a missing value reads as "" and leaves it clear.
  m_ui->CHKTBBASIS->setChecked(readString(kUnloadBasis) == QLatin1String("1"));
}

wdlgExtrasTopobase::~wdlgExtrasTopobase() { delete m_ui; }

void wdlgExtrasTopobase::Save() {
  writeString(kName, m_ui->SLETBNAME->text());
  writeString(kService, m_ui->SLETBDIENST->text());
  writeString(kPrototypeFolder, m_ui->SLETBPROTOTYP->text());
  writeString(kUnloadBasis, m_ui->CHKTBBASIS->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void wdlgExtrasTopobase::PBPrototyp() {
  // The prototype drawings lie beside the work folder: "dbk" becomes "gfk",
  // in lower case only, as the installation spells it.
  const QString start = settings::workDirectory().replace(QStringLiteral("dbk"), QStringLiteral("gfk"));
  // If the work folder's path holds no "dbk", the replacement changes nothing and the browser
  // starts in the work folder itself.
  const QString folder = settings::browseFolder(this, QStringLiteral("Verzeichnis für Zeichnungsvorlagen"), start);
  // An empty result means cancelled, and the field keeps its folder.
  if (!folder.isEmpty()) m_ui->SLETBPROTOTYP->setText(folder);
}
