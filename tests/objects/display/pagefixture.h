#pragma once
// The display pages in object management on the demo profile: the window
// opened on a page, the objects of each kind the tests load, the pictures of
// the display kinds in the work folder, and the helpers to type and click
// as a user does and to read the tab images.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "frame/shell/mytabcontrol.h"
#include "tests/objects/tree/objverwfixture.h"
#include "tests/support/wait.h"

class DisplayPageTest : public ObjectManagementTest {
protected:
  void SetUp() override {
    ObjectManagementTest::SetUp();
    // the pictures of the display kinds, as the demo work folder has them
    const QDir pictures(QStringLiteral(CIVITECT_DISPLAY_PICTURES));
    for (const QString& name : pictures.entryList({QStringLiteral("*.BMP")}, QDir::Files))
      QFile::copy(pictures.filePath(name), dbk + QLatin1Char('/') + name);
  }

  // Opens object management on the page with tab symbol `tab` and selects
  // `code`, whose display code becomes `mode` when one is given.
  WDTAOBJVERW* openOn(const char* tab, const char* code, const char* mode = nullptr) {
    open({}, QLatin1String(tab));
    select(code, mode);
    return window;
  }
  void select(const char* code, const char* mode = nullptr) {
    EXPECT_TRUE(window->selectItem(QLatin1String(code))) << code;
    if (mode) {
      window->table()->FIELDPUT(QStringLiteral("MODE"), QLatin1String(mode));
      window->NOTIFY(3);
      window->NOTIFYCURRENTPAGE();
    }
  }
  template <class W = QWidget>
  W* control(int page, const char* name) const {
    auto* p = qobject_cast<MyDataWindow*>(window->page(page));
    return p ? p->form()->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // Types `text` into the edit as a user does.
  static void type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->textEdited(text);
  }
  QString field(const char* name) const { return window->table()->FIELDGET(QLatin1String(name)).toString().trimmed(); }
  // The image of tab `page`: 1 red, 2 green.
  int tabImage(int page) const {
    MYTABCONTROL* tabs = window->tabControl();
    const qint64 key = tabs->tabIcon(page - 1).cacheKey();
    for (int i = 0; i < tabs->IMAGELIST().size(); ++i)
      if (tabs->IMAGELIST()[i].cacheKey() == key) return i + 1;
    return 0;
  }
  // With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), the shell with the
  // window maximised on tab `page`.
  void screenshot(int page, const char* name) {
    const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    shell->resize(1100, 720);
    shell->show();
    ASSERT_TRUE(testsupport::waitForExposed(shell.get(), QStringLiteral("the shell with object management")));
    if (!qobject_cast<QMdiSubWindow*>(window->parentWidget())) shell->mdiArea()->addSubWindow(window)->showMaximized();
    window->tabControl()->setCurrentIndex(page - 1);
    window->CHKPBSAVE();
    QApplication::processEvents();
    EXPECT_TRUE(shell->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
  }
};
