// The designation server's dialogs left with Escape after the planner has
// worked in them: Escape is "Abbrechen", so nothing is inserted in AutoCAD,
// no object is stored in the profile and no file changed. Every dialog form
// of the server is walked here (the main program's are walked with its own
// tests).
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <QtTest/QTest>

#include "designation-server/symbols/wdlgdwgchoice.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "platform/ui/messagebox.h"
#include "tests/designation-server/symbols/symbolfixture.h"
#include "tests/support/modal.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGDWGCHOICE_VO.h"
#include "ui_WDLGNEWSYMBOL_VO.h"

namespace {

// What the files below the test home hold, by path (logs left out).
QMap<QString, QByteArray> snapshot() {
  QMap<QString, QByteArray> files;
  QDirIterator it(testsupport::homeDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QLatin1String(".LOG"), Qt::CaseInsensitive) || path.endsWith(QLatin1String(".journal"))) continue;
    QFile file(path);
    files.insert(path, file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5)
                                                      : QByteArray("unreadable"));
  }
  return files;
}

void pressEscape(QWidget* dialog) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && focus->window() == dialog ? focus : dialog, Qt::Key_Escape);
}

class SymbolDialogsEscape : public SymbolFixture {
protected:
  // Runs `dialog` through `run`; once it is on the screen the files are
  // taken, `work` does what the planner does, and Escape follows.
  QMap<QString, QByteArray> escapeFrom(QWidget* dialog, const std::function<void()>& run, const std::function<void()>& work) {
    QMap<QString, QByteArray> before;
    testsupport::ModalAnswerer answerer(testsupport::answerThis(dialog, [&] {
      EXPECT_TRUE(testsupport::waitForExposed(dialog, QStringLiteral("the dialog")));
      before = snapshot();
      work();
      pressEscape(dialog);
      EXPECT_FALSE(dialog->isVisible()) << "Escape left the dialog open";
    }));
    run();
    return before;
  }
  ui::MessageBoxRecorder boxes;
};

} // namespace

TEST_F(SymbolDialogsEscape, TheSymbolLibraryInsertsNothing) {
  WDLGDWGCHOICE d(&owner, QStringLiteral("16"), 25, 10);
  int result = -1;
  const auto before = escapeFrom(&d, [&] { result = d.run(); }, [&] {
    d.OCXDWGCLICK(2);
    QLineEdit* size = d.form()->SLEVORGABE;
    size->selectAll();
    QTest::keyClicks(size, "12");
  });
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(d.selectedDrawing().isEmpty());
  EXPECT_TRUE(journal().isEmpty()) << journal().join(" | ").toStdString();
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

TEST_F(SymbolDialogsEscape, TheNewSymbolDialogStoresNothing) {
  WDLGNEWSYMBOL d(&owner, owner.table.get(), QStringLiteral("160"));
  int result = -1;
  const auto before = escapeFrom(&d, [&] { result = d.SHOW(); }, [&] {
    QTest::keyClicks(d.form()->SLECODE, "99000");
    QTest::keyClicks(d.form()->SLETYPUS, "Brunnen");
    QTest::keyClicks(d.form()->SLEBLOCKNAME, "SY-BRUNNEN");
    EXPECT_TRUE(d.form()->PBOK->isEnabled()) << "it could be stored";
  });
  EXPECT_EQ(result, 2);
  EXPECT_FALSE(owner.table->SEEKEXACT(QStringLiteral("16099000"))) << "no object";
  EXPECT_TRUE(journal().isEmpty()) << journal().join(" | ").toStdString();
  EXPECT_EQ(owner.refreshes, 0);
  EXPECT_EQ(snapshot(), before);
}

TEST(SymbolDialogsEscapeCovers, EveryDialogFormOfTheServer) {
  QStringList forms;
  QDirIterator it(QStringLiteral(CIVITECT_FORMS_DIR "/CVFSServ"), {QStringLiteral("*.ui")}, QDir::Files);
  while (it.hasNext()) {
    QFile file(it.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("widget")) {
        if (xml.attributes().value(QLatin1String("class")) == QLatin1String("QDialog")) forms << QFileInfo(file).fileName();
        break;
      }
  }
  forms.sort();
  // one test above for each
  EXPECT_EQ(forms, (QStringList{"WDLGDWGCHOICE_VO.ui", "WDLGNEWSYMBOL_VO.ui"}));
}
