#include "standins/acad/pickdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "standins/acad/acadentities.h"

namespace {

// "2A  AcDbPolyline  Layer BAU-GRENZE  (geschlossen)"
QString describe(const EntityData& e) {
  QString text = e.handle + QStringLiteral("  ") + e.type + QStringLiteral("  Layer ") + e.layer;
  if (e.type == EntityData::kPolyline) text += e.closed ? QStringLiteral("  (geschlossen)") : QStringLiteral("  (offen)");
  else if (e.type == EntityData::kBlockReference) text += QStringLiteral("  Block ") + e.name;
  else text += QStringLiteral("  \"") + e.text.left(40) + QLatin1Char('"');
  return text;
}

} // namespace

PickDialog::PickDialog(QWidget* parent, const QList<AcadEntity*>& entities)
    : QDialog(parent), m_list(new QListWidget) {
  for (AcadEntity* e : entities) m_entities.append(e);
  setWindowTitle(QStringLiteral("Objekte wählen"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Objekte wählen: haken Sie die Objekte an, die ausgewählt werden sollen.")));
  for (const AcadEntity* e : entities) {
    auto* item = new QListWidgetItem(describe(e->data()), m_list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  layout->addWidget(m_list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Auswählen"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 360);
}

QList<AcadEntity*> PickDialog::picked() const {
  QList<AcadEntity*> list;
  for (int i = 0; i < m_list->count(); ++i)
    if (m_list->item(i)->checkState() == Qt::Checked && m_entities.value(i)) list.append(m_entities.value(i));
  return list;
}

QList<AcadEntity*> PickDialog::ask(QWidget* parent, const QList<AcadEntity*>& entities) {
  QPointer<PickDialog> dialog = new PickDialog(parent, entities);
  const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
  const QList<AcadEntity*> picked = chosen ? dialog->picked() : QList<AcadEntity*>();
  delete dialog.data();
  return picked;
}
