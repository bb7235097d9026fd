#include "lib/kv_class/wdlgeingabe.h"

#include "ui_WDLGEINGABE_VO.h"

wdlgEingabe::wdlgEingabe(QWidget* owner, const QString& prompt, bool password)
    : MyDialogWindow(owner, QStringLiteral("wdlgEingabe"), true), m_ui(new Ui::WDLGEINGABE_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgEingabe"));
  prepareForm();
  m_ui->FTPROMPT->setText(prompt);
  if (password) m_ui->SLEEINGABE->setEchoMode(QLineEdit::Password);
}

wdlgEingabe::~wdlgEingabe() { delete m_ui; }

QLineEdit* wdlgEingabe::edit() const { return m_ui->SLEEINGABE; }

int wdlgEingabe::SHOW() {
  m_ui->SLEEINGABE->setFocus();
  return MyDialogWindow::SHOW();
}

QString wdlgEingabe::EINGABE() const { return RESULT() == 1 ? m_ui->SLEEINGABE->text() : QString(); }
