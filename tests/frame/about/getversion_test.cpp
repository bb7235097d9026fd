#include <QDir>
#include <gtest/gtest.h>

#include "frame/about/getversion.h"
#include "frame/globals/globals.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"

TEST(GetVersion, FindsTheSysFolderAlsoForALowerCaseDbk) {
  const QString root = testsupport::makeTempDir("Civitect");
  QDir().mkpath(root + "/dbk");
  testsupport::writeFile(root + "/SYS/VERSION.DAT", "6.0 121226\r\n");
  QDir::setCurrent(root + "/dbk");
  INITGLOBALS(winpath::toWindows(root + "/dbk"));
  EXPECT_EQ(GETVERSION(), "6.0 121226");
  DESTROYGLOBALS();
}
