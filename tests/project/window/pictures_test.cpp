// Pictures of the project window's pages for the demo and the review: the
// information page, the drawings page with a preview, and a file page in
// details view. Written only when asked to (CIVITECT_SCREENSHOT_DIR).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_class/registryaccess.h"
#include "project/window/pm_tab.h"
#include "project/window/projectfilelist.h"
#include "project/window/tab_zeichn.h"
#include "tests/project/window/pagesfixture.h"
#include "tests/support/wait.h"

namespace {

// Paints a small plan of 180 by 120 pixels and hands it to drawingWithPreview, whose bytes the
// test writes out as the content of both DWG files.
QByteArray planDrawing() {
  QImage image(180, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.drawRect(6, 6, 167, 107);
  p.setPen(QPen(Qt::yellow, 2));
  p.drawLine(6, 70, 173, 48);
  p.setPen(Qt::red);
  // Five boxes side by side, starting at x = 14, 44, 74, 104 and 134, with y switching between 16
  // and 24. The last one ends near x = 158, inside the outer frame.
  for (int i = 0; i < 5; ++i) p.drawRect(14 + i * 30, 16 + (i % 2) * 8, 24, 22);
  p.setPen(QPen(Qt::cyan, 1, Qt::DashLine));
  p.drawRect(14, 80, 150, 26);
  p.end();
  return drawingWithPreview(image);
}

class Pictures : public ProjectPagesFixture {};

} // namespace

TEST_F(Pictures, OfTheInformationDrawingsAndFilePages) {
  const QString out = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // An empty value counts as unset. The skip comes before the shell is deleted and before any
  // file, registry value or record is written.
  if (out.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(out));
  // The files, settings and record below have to be in place before a shell opens the project, so
  // the current one goes first. With the pointer set to null, an assertion failing before the new
  // shell exists leaves no dangling member.
  delete shell;
  shell = nullptr;
  testsupport::writeFile(dir("CAD") + "/Bestand.DWG", planDrawing());
  testsupport::writeFile(dir("CAD") + "/Entwurf.DWG", planDrawing());
  testsupport::writeFile(dir("CAD") + "/Vermessung.dxf", "0\nEOF\n");
  testsupport::writeFile(dir("TEXTE") + "/Begruendung.doc", QByteArray(24576, 'x'));
  testsupport::writeFile(dir("TEXTE") + "/Textliche Festsetzungen.doc", QByteArray(9216, 'x'));
  testsupport::writeFile(dir("TEXTE") + "/Stellungnahmen.txt", QByteArray(1800, 'x'));
  RegistryWrite(HKEY_CURRENT_USER, projectfiles::kTabZeichnungKey, QStringLiteral("Voransicht"), 1);
  RegistryWrite(HKEY_CURRENT_USER, projectfiles::kTabZeichnungKey, QStringLiteral("Detailinfo"), 2);
  // The value is kept under the page's name, so only the page Texte is switched to the details
  // view.
  RegistryWrite(HKEY_CURRENT_USER, projectfiles::kAnsichtKey, QStringLiteral("Texte"), QStringLiteral("RB_DETAIL"));
  {
    // The block ends the table object's life before the new shell opens the project. Inside it the
    // record is locked before the first FIELDPUT and released only after the commit.
    PM_DB table;
    table.SETORDER(1);
    ASSERT_TRUE(table.SEEKEXACT(QStringLiteral("NORD")));
    ASSERT_TRUE(table.RLOCK());
    table.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Bebauungsplan für das Gebiet nördlich des Marktplatzes.\nAufstellungsbeschluss vom 12.03.2024."));
    table.FIELDPUT(QStringLiteral("ERZEUGER"), QStringLiteral("PLANUNG-01"));
    table.FIELDPUT(QStringLiteral("ERZ_NAME"), QStringLiteral("mmeier"));
    table.FIELDPUT(QStringLiteral("FIRSTWRITE"), QDate(2024, 3, 12));
    table.FIELDPUT(QStringLiteral("FIRSTTIME"), QStringLiteral("09:14:02"));
    ASSERT_TRUE(table.COMMIT());
    table.UNLOCK();
  }
  shell = new MYSHELLWINDOW;
  shell->resize(1100, 620);
  shell->show();
  shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
  // value(0) gives null when no project window was opened, so the assertion reports it instead of
  // an index running out of range.
  QMdiSubWindow* frame = shell->mdiArea()->subWindowList().value(0);
  ASSERT_NE(frame, nullptr);
  frame->showMaximized();
  auto* w = qobject_cast<WDTAPM*>(frame->widget());
  MYTABCONTROL* tabs = w->findChild<MYTABCONTROL*>();
  ASSERT_NE(tabs, nullptr);
  // Handling one event may post further ones, so a single pass may not be enough. Twenty passes
  // let layout and painting catch up before the window is grabbed.
  const auto settle = [] {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  };
  tabs->SELECTTAB(QStringLiteral("TAB_INFO"));
  settle();
  EXPECT_TRUE(shell->grab().save(out + QStringLiteral("/project-information.png")));

  tabs->SELECTTAB(QStringLiteral("ZEICHNUNGEN"));
  settle();
  auto* drawings = qobject_cast<TAB_ZEICHN*>(tabs->CURRENTPAGE());
  ASSERT_NE(drawings, nullptr);
  // The row is looked up by name, so the choice does not depend on the sort order.
  drawings->LISTVIEWMOUSEBUTTONDOWN(drawings->fileList()->rowOf(QStringLiteral("Entwurf.DWG")));
  settle();
  EXPECT_TRUE(shell->grab().save(out + QStringLiteral("/project-drawings.png")));

  tabs->SELECTTAB(QStringLiteral("TEXTE"));
  settle();
  EXPECT_TRUE(shell->grab().save(out + QStringLiteral("/project-texts-details.png")));
}
