/*
 * Exercises the registry access, the global store, the string splitter and the text prompt, one
 * after the other and without a common fixture. The registry cases go through free functions and
 * the HKCR, HKCU and HKLM classes, which work on the same stored hives. Values written stay there
 * for later reads, so the cases count on names like "WorkDir" not being present at the start. The
 * prompt runs modally and is answered by a callback set up beforehand.
 */
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/strarr.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "tests/support/modal.h"

namespace {
const QString kKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");
}

// A missing text reads as "" and a missing number as 0, so a caller of the int reader cannot tell
// an absent value from a stored 0.
TEST(RegistryAccess, MissingValuesAndTypeConversions) {
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kKey, "WorkDir"), "");
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kKey, "Timeout"), 0);

  ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, kKey, "Fenster-Breite", 800));
  ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, kKey, "Offset", -5));
  ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, kKey, "OnlineUpdate", "1"));
  ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, kKey, "Mischung", "12 Tage"));
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kKey, "fenster-breite"), "800");
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, kKey, "Offset"), "-5");
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kKey, "Offset"), -5);
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kKey, "OnlineUpdate"), 1);
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kKey, "Mischung"), 12);
  // The int 800 comes back as an unsigned value, yet "Offset" above must still read as -5 and not
  // as a large positive number.
  EXPECT_EQ(registry::readValue(HKEY_CURRENT_USER, kKey, "Fenster-Breite")->typeId(), QMetaType::UInt);
}

TEST(RegistryAccess, RegistryClasses) {
  Class_HKCR classes;
  ASSERT_TRUE(classes.WRITESTRING("Korvalis2000.Application\\CLSID", "", "{6FDF7710}"));
  ASSERT_TRUE(classes.WRITESTRING(".dwg", "", "AutoCAD.Drawing"));
  EXPECT_EQ(Class_HKLM().GETSTRING("Software\\Classes\\korvalis2000.application\\clsid", ""), "{6FDF7710}");
  // The names come in the order of writing (sorted, ".dwg" would be first), and only direct
  // children count: CLSID is not listed.
  EXPECT_EQ(classes.GET_SUBKEY_VALUENAMES(""), (QStringList{"Korvalis2000.Application", ".dwg"}));
  EXPECT_TRUE(classes.GET_SUBKEY_VALUENAMES("Fehlt").isEmpty());

  Class_HKCU user;
  ASSERT_TRUE(user.WRITEINT(kKey + "\\Fenster", "X", 17));
  EXPECT_EQ(user.GETINT(kKey + "\\Fenster", "X"), 17);
  EXPECT_EQ(user.GETSTRING(kKey + "\\Fenster", "X"), "17");
  ASSERT_TRUE(user.DELETEVALUE(kKey + "\\Fenster", "X"));
  EXPECT_EQ(user.GETINT(kKey + "\\Fenster", "X"), 0);
  // The key still holds its subkey CLSID here; deleting it must succeed all the same.
  ASSERT_TRUE(classes.DELETEKEY("Korvalis2000.Application"));
  EXPECT_EQ(classes.GET_SUBKEY_VALUENAMES(""), QStringList{".dwg"});
}

TEST(RegistryAccess, RefusedWriteReportsFalseWithReason) {
  ASSERT_TRUE(RegistryWrite(HKEY_LOCAL_MACHINE, kKey, "Passwort", "geheim"));
  // chmod fails on a missing file, so the write above must already have put the hive on disk.
  ASSERT_EQ(::chmod(QFile::encodeName(registry::hiveFile(HKEY_LOCAL_MACHINE)).constData(), 0444), 0);
  EXPECT_FALSE(RegistryWrite(HKEY_LOCAL_MACHINE, kKey, "Passwort", "neu"));
  EXPECT_TRUE(RegistryLastError().contains("schreibgeschützt")) << RegistryLastError().toStdString();
  EXPECT_FALSE(Class_HKLM().WRITEINT(kKey, "N", 1));
  EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, kKey, "Passwort"), "geheim");
  // Only the HKLM hive is read-only, so this write succeeds, and success clears the reason left by
  // the refused ones.
  EXPECT_TRUE(RegistryWrite(HKEY_CURRENT_USER, kKey, "x", "y"));
  EXPECT_TRUE(RegistryLastError().isEmpty());
}

TEST(GlobalStore, KeysWithoutCaseAndReleaseOfObjects) {
  auto object = std::make_shared<int>(42);
  std::weak_ptr<int> watch = object;
  // The move gives up the test's own reference; `watch` can expire only when the store lets go.
  SetGlobalObject("OINI", std::move(object));
  SetGlobal("CDBKPATH", "C:\\CIVITECT\\DBK\\");
  EXPECT_EQ(*GetGlobalObject<int>("oIni"), 42);
  EXPECT_EQ(GetGlobalObject<double>("OINI"), nullptr) << "another type is no object";
  EXPECT_EQ(GetGlobal("cdbkpath").toString(), "C:\\CIVITECT\\DBK\\");
  EXPECT_FALSE(GetGlobal("FEHLT").isValid());
  AxitGlobal();
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(GetGlobal("CDBKPATH").isValid());
}

TEST(StrArr, SplitsKeepingEmptyPieces) {
  const StrArr parts("NAME-C-40-0;;P_NR-N-10-0", ";");
  EXPECT_EQ(parts.STRCOUNT(), 3);
  EXPECT_EQ(parts.ASTRINGS(), (QStringList{"NAME-C-40-0", "", "P_NR-N-10-0"}));
  // An empty text gives no pieces at all, unlike QString::split, which would give one empty piece.
  EXPECT_EQ(StrArr("", ";").STRCOUNT(), 0);
  EXPECT_EQ(StrArr("a", ";").ASTRINGS(), QStringList{"a"});
}

TEST(WdlgEingabe, ReturnsTheTextOnOkAndNothingOnCancel) {
  for (const bool accept : {true, false}) {
    wdlgEingabe dialog(nullptr, "Bitte geben Sie das Passwort ein", true);
    EXPECT_EQ(dialog.edit()->echoMode(), QLineEdit::Password);
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&dialog, [&] {
      // The text is entered before a cancel too, so the empty EINGABE shows that reject discards
      // it.
      dialog.edit()->setText("geheim");
      accept ? dialog.accept() : dialog.reject();
    }));
    dialog.SHOW();
    EXPECT_EQ(dialog.EINGABE(), accept ? "geheim" : "");
  }
}
