#include "lib/kv_class/wdlgeingabe.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

wdlgEingabe::wdlgEingabe(QWidget* owner, const QString& prompt, bool password)
    : QDialog(owner), m_prompt(new QLabel(prompt, this)), m_edit(new QLineEdit(this)) {
  setObjectName(QStringLiteral("wdlgEingabe"));
  setWindowTitle(QStringLiteral("Eingabe"));
  setModal(true);
  m_prompt->setWordWrap(true);
  m_edit->setObjectName(QStringLiteral("SLEEINGABE"));
  if (password) m_edit->setEchoMode(QLineEdit::Password);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("PB_OK"));
  buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("PB_ABBRUCH"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_prompt);
  layout->addWidget(m_edit);
  layout->addWidget(buttons);
  setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

int wdlgEingabe::SHOW() {
  m_edit->setFocus();
  const int result = exec();
  m_eingabe = result == QDialog::Accepted ? m_edit->text() : QString();
  return result;
}
