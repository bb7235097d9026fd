#include "objects/display/objverwpage.h"

#include <QFileInfo>
#include <QLineEdit>

#include "frame/globals/errorblock.h"
#include "objects/pickers/blockfiles.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dialogunits.h"
#include "platform/winpath/winpath.h"

OBJVERWTABPAGE::OBJVERWTABPAGE(QWidget* owner, int /*id*/) : MYDATATABWINDOW(owner) {}

QVariant OBJVERWTABPAGE::ownerValue(const char* name) const {
  return OWNER() ? OWNER()->property(name) : QVariant();
}

bool OBJVERWTABPAGE::isCurrentPage() const {
  const QList<QObject*> pages = ownerValue("ATABS").value<QList<QObject*>>();
  const int current = ownerValue("CURRENTTAB").toInt();
  return current >= 1 && pages.value(current - 1) == this;
}

void OBJVERWTABPAGE::prepareForm() {
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size());
  setDesignSize(form()->size());
  bindControls();
}

void OBJVERWTABPAGE::checkControls() {
  CHKCONTROLS();
  if (!SERVER() && isCurrentPage()) DisableControls();
}

void OBJVERWTABPAGE::NOTIFY(int code, const QVariant& description) {
  switch (code) {
  case 3:
    MYDATATABWINDOW::NOTIFY(code, description);
    checkControls();
    break;
  case 9999:
  case -1: checkControls(); break;
  default: MYDATATABWINDOW::NOTIFY(code, description); break;
  }
}

void OBJVERWTABPAGE::switchHalf(QWidget* half, bool enabled) {
  if (!half) return;
  half->setEnabled(enabled);
  for (QWidget* w : half->findChildren<QWidget*>()) w->setEnabled(enabled);
}

QStringList OBJVERWTABPAGE::supportPath() const {
  for (QWidget* w = OWNER(); w; w = w->parentWidget())
    if (const QVariant folders = w->property("SUPPORTPATH"); folders.isValid()) return folders.toStringList();
  return {};
}

bool OBJVERWTABPAGE::chooseBlock(const QString& field, QLineEdit* edit, cadwidgets::DwgThumbnail* preview) {
  WDLGDWGCHOICE chooser(this, supportPath());
  chooser.SHOW();
  const QString block = chooser.DWG().trimmed();
  if (block.isEmpty()) return false;
  if (!field.isEmpty() && SERVER()) FIELDPUT(field, block);
  if (edit) edit->setText(block);
  if (preview) showBlockPreview(preview, block);
  return true;
}

void OBJVERWTABPAGE::showBlockPreview(cadwidgets::DwgThumbnail* preview, const QString& name) {
  if (!preview) return;
  QString block = name;
  while (block.endsWith(QLatin1Char(' '))) block.chop(1);
  const QString folder = FINDFILEINPATH(supportPath(), block + QStringLiteral(".DWG"), QStringLiteral("DWG"));
  const QString path = folder + QLatin1Char('\\') + block + QStringLiteral(".DWG");
  const QString native = winpath::toNative(path);
  try {
    preview->setDwgFileName(!block.isEmpty() && !native.isEmpty() && QFileInfo(native).isFile() ? path : QString());
  } catch (const cadwidgets::ControlError&) {
    errorBlock()(errorObjectOfException(std::current_exception()));
    preview->setDwgFileName(QString());
  }
}

QWidget* OBJVERWTABPAGE::embedControl(const QString& container, const QString& progId) {
  auto* holder = form()->findChild<QWidget*>(container);
  return holder ? cadwidgets::createControl(progId, holder) : nullptr;
}
