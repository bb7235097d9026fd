#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasVerzeichnisse_VO.h"

namespace {
const QString kProjectFolder = QStringLiteral("PROJEKT_PFAD");
}

wdlgExtrasVerzeichnisse::wdlgExtrasVerzeichnisse(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasVerzeichnisse")), m_ui(new Ui::wdlgExtrasVerzeichnisse_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasVerzeichnisse"));
  connectEvents();
  m_ui->SLEZPFAD->setText(readString(kProjectFolder));
}

wdlgExtrasVerzeichnisse::~wdlgExtrasVerzeichnisse() { delete m_ui; }

void wdlgExtrasVerzeichnisse::Save() {
  // The folder is stored with its closing backslash. An empty field stays
  // empty: the readers take that as "no base folder", where a lone "\"
  // would name the root of the drive.
  QString folder = m_ui->SLEZPFAD->text();
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  writeString(kProjectFolder, folder);
}

void wdlgExtrasVerzeichnisse::pbZPfad() {
  const QString folder = GetPMPfad(QStringLiteral("Projektdaten"), m_ui->SLEZPFAD->text());
  if (!folder.isEmpty()) m_ui->SLEZPFAD->setText(folder);
}
