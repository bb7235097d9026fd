#include "topobase/options/wdlgtboptions.h"

#include <QCloseEvent>

#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "topobase/options/textoptions.h"
#include "ui_WDLGTBOPTIONS_VO.h"

wdlgTBOptions::wdlgTBOptions(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("WDLGTBOPTIONS_VO")), m_ui(new Ui::WDLGTBOPTIONS_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgTBOptions"));
  m_categories = textoptions::categories();
  m_ui->CMBTEXTCLASS->addItems(m_categories);
  for (const QString& category : std::as_const(m_categories))
    m_opening.append({textoptions::style(category), textoptions::height(category)});
  m_ui->CMBTEXTCLASS->setCurrentIndex(0);
  m_shownLast = m_ui->CMBTEXTCLASS->currentText();
  connect(m_ui->CMBTEXTCLASS, &QComboBox::activated, this, [this] { ListboxSelect(); });
  SetValues();
}

wdlgTBOptions::~wdlgTBOptions() { delete m_ui; }

void wdlgTBOptions::SetValues() {
  const QString category = m_ui->CMBTEXTCLASS->currentText();
  const QString style = textoptions::style(category);
  const QString height = textoptions::height(category);
  m_ui->SLETEXTSTIL->setText(style.isEmpty() ? QStringLiteral("Standard") : style);
  m_ui->SLETEXTHOEHE->setText(height.isEmpty() ? QStringLiteral("1") : height);
}

bool wdlgTBOptions::storeShown(const QString& category) {
  if (textoptions::write(category, m_ui->SLETEXTSTIL->text(), m_ui->SLETEXTHOEHE->text())) return true;
  ui::warningBox(this, windowTitle(),
                 QStringLiteral("Ich konnte die Textoptionen für \"%1\" nicht speichern!\r\n").arg(category) +
                     RegistryLastError());
  return false;
}

void wdlgTBOptions::ListboxSelect() {
  if (!storeShown(m_shownLast)) {
    // the values typed stay in sight, under their category
    m_ui->CMBTEXTCLASS->setCurrentText(m_shownLast);
    return;
  }
  SetValues();
  m_shownLast = m_ui->CMBTEXTCLASS->currentText();
}

void wdlgTBOptions::pbOK() {
  if (storeShown(m_ui->CMBTEXTCLASS->currentText())) ENDDIALOG(1);
}

void wdlgTBOptions::pbCancel() {
  QStringList kept;
  QString reason;
  for (qsizetype i = 0; i < m_categories.size(); ++i)
    if (!textoptions::write(m_categories.at(i), m_opening.at(i).first, m_opening.at(i).second)) {
      kept << QStringLiteral("\"") + m_categories.at(i) + QStringLiteral("\"");
      if (reason.isEmpty()) reason = RegistryLastError();
    }
  if (!kept.isEmpty())
    ui::warningBox(this, windowTitle(),
                   QStringLiteral("Ich konnte die Textoptionen von %1 nicht auf die Werte beim Öffnen zurücksetzen; "
                                  "sie behalten die zuletzt gespeicherten.\r\n")
                           .arg(kept.join(QStringLiteral(", "))) +
                       reason);
  ENDDIALOG(2);
}

void wdlgTBOptions::closeEvent(QCloseEvent* event) {
  if (isVisible()) ENDDIALOG(0);
  event->accept();
}
