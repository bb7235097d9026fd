// cvfsserv-scripted: the designation server CVFSServ with a scripted planner.
// It runs the server object and its message loop as CVFSServ does, and
// answers the symbol dialogs its requests open, one word of
// SYMBOL_DIALOG_SCRIPT (separated by ",") per dialog, in the order they
// appear:
//   new symbol:  "ok" (types the key 16990, "Eiche" and "sy-eiche", then OK),
//                "cancel", "close" (the close box)
//   library:     "new" ("&Neu...", then "Abbrechen" once the library is back),
//                "insert" (the row of 1606000000 with "mehrfach", then "Einfügen")
// Each answer is appended to SYMBOL_DIALOG_LOG as "<class> <word>"; a dialog
// without a word left is logged as "<class> unexpected" and closed.
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "designation-server/cvfsserv.h"
#include "designation-server/serverapplication.h"
#include "designation-server/symbols/wdlgdwgchoice.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "lib/kv_class/mylistview.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "ui_WDLGDWGCHOICE_VO.h"
#include "ui_WDLGNEWSYMBOL_VO.h"

namespace {

class Planner : public QObject {
public:
  Planner() : m_script(qEnvironmentVariable("SYMBOL_DIALOG_SCRIPT").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Planner::look);
    timer->start(50);
  }

private:
  void log(const QWidget* dialog, const QString& word) {
    QFile file(qEnvironmentVariable("SYMBOL_DIALOG_LOG"));
    if (file.open(QIODevice::Append)) file.write((QString::fromLatin1(dialog->metaObject()->className()).section(QStringLiteral("::"), -1) + QLatin1Char(' ') + word + QLatin1Char('\n')).toUtf8());
  }
  void look() {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog || !dialog->isVisible() || m_answered.contains(dialog)) return;
    m_answered << dialog;
    // The answer runs outside the timer's event, so that a dialog it opens
    // in turn is found by the next look.
    QMetaObject::invokeMethod(this, [this, d = QPointer<QWidget>(dialog)] { if (d) answer(d); }, Qt::QueuedConnection);
  }
  void answer(QWidget* dialog) {
    const QString word = m_script.isEmpty() ? QStringLiteral("unexpected") : m_script.takeFirst();
    log(dialog, word);
    if (auto* n = qobject_cast<WDLGNEWSYMBOL*>(dialog)) {
      if (word == QLatin1String("ok")) {
        n->form()->SLECODE->clear();
        QTest::keyClicks(n->form()->SLECODE, QStringLiteral("16990"));
        QTest::keyClicks(n->form()->SLETYPUS, QStringLiteral("Eiche"));
        QTest::keyClicks(n->form()->SLEBLOCKNAME, QStringLiteral("sy-eiche"));
        QTest::mouseClick(n->form()->PBOK, Qt::LeftButton);
      } else if (word == QLatin1String("cancel")) {
        QTest::mouseClick(n->form()->PBCANCEL, Qt::LeftButton);
      } else {
        n->close();
      }
    } else if (auto* l = qobject_cast<WDLGDWGCHOICE*>(dialog)) {
      if (word == QLatin1String("new")) {
        QTest::mouseClick(l->form()->PBNEU, Qt::LeftButton);
        log(dialog, l->isVisible() ? QStringLiteral("back") : QStringLiteral("hidden"));
        QTest::mouseClick(l->form()->PBABBRUCH, Qt::LeftButton);
      } else if (word == QLatin1String("insert")) {
        MyListView* list = l->form()->LVDWG;
        for (int row = 0; row < list->ItemCount(); ++row)
          if (list->value(row, QStringLiteral("Objekt")).toString().startsWith(QLatin1String("1606000000")))
            l->LISTVIEWMOUSEBUTTONDOWN(row);
        l->form()->CHKMULTI->setChecked(true);
        QTest::mouseClick(l->form()->PBOK, Qt::LeftButton);
      } else {
        l->close();
      }
    } else {
      dialog->close();
    }
  }

  QStringList m_script;
  QList<QPointer<QWidget>> m_answered;
};

} // namespace

int main(int argc, char** argv) {
  ServerApplication application(argc, argv);
  ui::logMessageBoxesFromEnvironment();
  CVFSSERV server(QCoreApplication::arguments());
  CVFSSERV* app = CVFSSERV::GETAPPOBJECT();
  if (app->REGISTRATIONEXIT()) return app->exitCode();
  Planner planner;
  if (!app->quitRequested()) QCoreApplication::exec();
  app->component()->shutDown();
  return 0;
}
