#include "standins/acad/pickdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "standins/acad/acadentities.h"

namespace {

// A row shows this much: a layer or block name a client gave may be longer
// than any list can show.
constexpr qsizetype kRowCharacters = 200;

QString row(const QString& text) {
  return text.size() <= kRowCharacters ? text : text.left(kRowCharacters - 1) + QStringLiteral("…");
}

// "2A  AcDbPolyline  Layer BAU-GRENZE  (geschlossen)", of each name no more
// than a row shows.
QString describe(const EntityData& e) {
  QString text = e.handle + QStringLiteral("  ") + e.type + QStringLiteral("  Layer ") + e.layer.left(kRowCharacters);
  if (e.type == EntityData::kPolyline) text += e.closed ? QStringLiteral("  (geschlossen)") : QStringLiteral("  (offen)");
  else if (e.type == EntityData::kBlockReference) text += QStringLiteral("  Block ") + e.name.left(kRowCharacters);
  else text += QStringLiteral("  \"") + e.text.left(40) + QLatin1Char('"');
  return text;
}

} // namespace

PickDialog::PickDialog(QWidget* parent, const QList<AcadEntity*>& entities)
    : QDialog(parent), m_list(new QListWidget) {
  for (AcadEntity* e : entities) m_entities.append(e);
  build(QStringLiteral("Objekte wählen"),
        QStringLiteral("Objekte wählen: haken Sie die Objekte an, die ausgewählt werden sollen."), {});
}

PickDialog::PickDialog(QWidget* parent, const QList<AcadEntity*>& entities, const QString& prompt, const Note& note)
    : QDialog(parent), m_one(true), m_list(new QListWidget) {
  for (AcadEntity* e : entities) m_entities.append(e);
  build(QStringLiteral("Objekt wählen"), prompt, note);
}

void PickDialog::build(const QString& title, const QString& prompt, const Note& note) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(prompt);
  label->setWordWrap(true);
  layout->addWidget(label);
  for (const QPointer<AcadEntity>& e : std::as_const(m_entities)) {
    QString text = describe(e->data());
    if (note)
      if (const QString extra = note(e->data()); !extra.isEmpty()) text += QStringLiteral("  ") + extra.left(kRowCharacters);
    auto* item = new QListWidgetItem(row(text), m_list);
    if (!m_one) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  layout->addWidget(m_list, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setText(QStringLiteral("Auswählen"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  if (m_one) {
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok->setEnabled(false);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  }
  layout->addWidget(buttons);
  resize(520, 360);
}

QList<AcadEntity*> PickDialog::picked() const {
  QList<AcadEntity*> list;
  for (int i = 0; i < m_list->count(); ++i) {
    const bool chosen = m_one ? m_list->item(i)->isSelected() : m_list->item(i)->checkState() == Qt::Checked;
    if (chosen && m_entities.value(i)) list.append(m_entities.value(i));
  }
  return list;
}

QList<AcadEntity*> PickDialog::ask(QWidget* parent, const QList<AcadEntity*>& entities) {
  QPointer<PickDialog> dialog = new PickDialog(parent, entities);
  const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
  const QList<AcadEntity*> picked = chosen ? dialog->picked() : QList<AcadEntity*>();
  delete dialog.data();
  return picked;
}

AcadEntity* PickDialog::askOne(QWidget* parent, const QList<AcadEntity*>& entities, const QString& prompt,
                               const Note& note) {
  QPointer<PickDialog> dialog = new PickDialog(parent, entities, prompt, note);
  const bool chosen = dialog->exec() == QDialog::Accepted && dialog;
  AcadEntity* picked = chosen ? dialog->picked().value(0) : nullptr;
  delete dialog.data();
  return picked;
}
