#include "standins/acad/standinwindow.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/civitectmenu.h"

StandinWindow::StandinWindow(AcadApplication* app)
    : m_app(app), m_header(new QLabel), m_documents(new QListWidget), m_journal(new QPlainTextEdit) {
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  m_header->setTextFormat(Qt::RichText);
  layout->addWidget(m_header);

  auto* drawings = new QGroupBox(QStringLiteral("Offene Zeichnungen"));
  auto* drawingsLayout = new QVBoxLayout(drawings);
  drawingsLayout->addWidget(m_documents);

  auto* commands = new QGroupBox(QStringLiteral("Befehlszeile"));
  auto* commandsLayout = new QVBoxLayout(commands);
  m_journal->setReadOnly(true);
  m_journal->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_journal->setMaximumBlockCount(kShownLines); // the oldest lines go
  m_journal->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  commandsLayout->addWidget(m_journal);

  auto* splitter = new QSplitter(Qt::Horizontal);
  splitter->addWidget(drawings);
  splitter->addWidget(commands);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  layout->addWidget(splitter, 1);
  setCentralWidget(central);
  new CivitectMenu(app, this);
  resize(860, 480);
  statusBar()->showMessage(QStringLiteral("Bereit"));

  for (const Journal::Entry& e : app->journal()->entries()) addJournalEntry(e);
  connect(app->journal(), &Journal::appended, this, &StandinWindow::addJournalEntry);
  connect(app->journal(), &Journal::cleared, m_journal, &QPlainTextEdit::clear);
  connect(app, &AcadApplication::changed, this, &StandinWindow::refresh);
  refresh();
}

void StandinWindow::refresh() {
  setWindowTitle(m_app->caption());
  const AcadRelease& r = m_app->release();
  m_header->setText(QStringLiteral("<b>%1</b><br>Release %2 &nbsp;·&nbsp; Profil: %3 &nbsp;·&nbsp; %4")
                        .arg(m_app->caption().toHtmlEscaped(), r.versionText().toHtmlEscaped(),
                             m_app->acadRegistry().activeProfile().toHtmlEscaped(),
                             m_app->sdi() != 0 ? QStringLiteral("eine Zeichnung (SDI)")
                                               : QStringLiteral("mehrere Zeichnungen")));
  m_documents->clear();
  for (AcadDocument* d : m_app->documents()->list()) {
    const bool active = d == m_app->documents()->active();
    auto* item = new QListWidgetItem((active ? QStringLiteral("▶ ") : QStringLiteral("   ")) + d->name());
    item->setToolTip(d->fullName().isEmpty() ? QStringLiteral("noch nicht gespeichert") : d->fullName());
    if (active) {
      QFont f = item->font();
      f.setBold(true);
      item->setFont(f);
    }
    m_documents->addItem(item);
  }
}

void StandinWindow::showStatus(const QString& text) { statusBar()->showMessage(text, 5000); }

void StandinWindow::addJournalEntry(const Journal::Entry& entry) {
  m_journal->appendPlainText(entry.at.toString(QStringLiteral("HH:mm:ss.zzz")) + QStringLiteral("  ") +
                             Journal::escaped(entry.line));
}

void StandinWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  emit m_app->quitRequested();
}
