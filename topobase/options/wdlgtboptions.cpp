/*
 * Edits style and height per text category, writing to the registry while the dialog is still
 * open. The constructor first keeps the stored values of every category, then SetValues fills the
 * fields for the chosen one. Choosing another category or pressing OK goes through storeShown, and
 * Cancel writes the kept values back. m_shownLast remembers whose values the fields hold, because
 * the combo box has already moved on when ListboxSelect runs.
 */
#include "topobase/options/wdlgtboptions.h"

#include <QCloseEvent>

#include "lib/kv_class/numbertext.h"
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
  // Must run before anything is stored, and in the order of m_categories, since pbCancel pairs the
  // two lists by index. The raw values are kept, so an empty one goes back as empty, not as the
  // "Standard" or "1" shown for it.
  for (const QString& category : std::as_const(m_categories))
    m_opening.append({textoptions::style(category), textoptions::height(category)});
  m_ui->CMBTEXTCLASS->setCurrentIndex(0);
  m_shownLast = m_ui->CMBTEXTCLASS->currentText();
  // activated comes only from a choice by the user, so the setCurrentIndex in ListboxSelect does
  // not call ListboxSelect again.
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
  const QString height = m_ui->SLETEXTHOEHE->text();
  NumberText number;
  // An empty height passes, as do "0" and "2,5"; "-1" and "abc" are refused. The check comes
  // before the write, so a bad height keeps the style from being stored too.
  if (!height.trimmed().isEmpty() && (!readNumber(height, &number) || number.value < 0)) {
    ui::warningBox(this, windowTitle(),
                   QStringLiteral("Die Texthöhe \"%1\" für \"%2\" kann ich nicht als Zahl lesen. Bitte geben Sie eine Zahl "
                                  "ab 0 ein, etwa 2,5.\n\nDie Werte für \"%2\" wurden nicht gespeichert.")
                       .arg(height.trimmed(), category));
    m_ui->SLETEXTHOEHE->setFocus();
    return false;
  }
  if (textoptions::write(category, m_ui->SLETEXTSTIL->text(), height)) return true;
  ui::warningBox(this, windowTitle(),
                 QStringLiteral("Ich konnte die Textoptionen für \"%1\" nicht speichern!\r\n").arg(category) +
                     RegistryLastError());
  return false;
}

void wdlgTBOptions::ListboxSelect() {
  if (!storeShown(m_shownLast)) {
    // the dialog stays on the category whose values were not stored, with
    // the values as typed
    m_ui->CMBTEXTCLASS->setCurrentIndex(int(m_categories.indexOf(m_shownLast)));
    return;
  }
  SetValues();
  // Moved on only after a successful store; until then the fields still belong to the category
  // left.
  m_shownLast = m_ui->CMBTEXTCLASS->currentText();
}

void wdlgTBOptions::pbOK() {
  if (storeShown(m_ui->CMBTEXTCLASS->currentText())) ENDDIALOG(1);
}

void wdlgTBOptions::pbCancel() {
  QStringList kept;
  QString reason;
  {
    // every category back in one write of the hive
    RegistryBatch back;
    QStringList all;
    for (qsizetype i = 0; i < m_categories.size(); ++i) {
      all << QStringLiteral("\"") + m_categories.at(i) + QStringLiteral("\"");
      if (!textoptions::write(m_categories.at(i), m_opening.at(i).first, m_opening.at(i).second)) {
        kept << all.last();
        if (reason.isEmpty()) reason = RegistryLastError();
      }
    }
    // When the common write fails, no single category can be counted as restored, so the box names
    // all of them instead of those collected so far.
    if (!back.commit()) {
      kept = all;
      reason = RegistryLastError();
    }
  }
  if (!kept.isEmpty())
    ui::warningBox(this, windowTitle(),
                   QStringLiteral("Ich konnte die Textoptionen von %1 nicht auf die Werte beim Öffnen zurücksetzen; "
                                  "sie behalten die zuletzt gespeicherten.\r\n")
                           .arg(kept.join(QStringLiteral(", "))) +
                       reason);
  // The dialog ends even if some values could not be put back; the box has told which.
  ENDDIALOG(2);
}

void wdlgTBOptions::closeEvent(QCloseEvent* event) {
  // A close event that reaches a dialog no longer visible does not call ENDDIALOG, so 0 does not
  // follow an earlier result.
  if (isVisible()) ENDDIALOG(0);
  event->accept();
}
