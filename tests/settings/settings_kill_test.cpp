// The preferences dialog's "OK" killed at any moment: the Extras key holds
// the values of the save before or of this one, never a mix, and no
// temporary hive file stays once a program has started after the kill.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/registry/hivetext.h"
#include "platform/winpath/winpath.h"
#include "settings/wdlgextras.h"
#include "tests/support/killharness.h"
#include "tests/support/testhome.h"

namespace killtest = testsupport::killtest;

namespace {

QString registryFolder(const QString& folder) { return folder + QStringLiteral("/.home/config/registry"); }

// Opens the dialog on the folder, fills every field and switch of every
// page with `prefix` / `ticked`, and ends it with "OK", clicked.
void okWith(const QString& folder, const QString& prefix, bool ticked) {
  settings::setWorkDirectory(winpath::toWindows(folder) + QLatin1Char('\\'));
  wdlgExtras dialog(nullptr);
  QTabWidget* tabs = dialog.tabControl();
  for (int i = 0; i < tabs->count(); ++i) {
    const auto edits = tabs->widget(i)->findChildren<QLineEdit*>();
    for (QLineEdit* edit : edits)
      if (edit->isEnabled() && !edit->isReadOnly()) edit->setText(prefix + edit->objectName());
    const auto switches = tabs->widget(i)->findChildren<QCheckBox*>();
    for (QCheckBox* box : switches) box->setChecked(ticked);
  }
  tabs->setCurrentIndex(ticked ? 4 : 1);
  QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("PBOK")), Qt::LeftButton);
  if (dialog.Changed() != true) throw std::runtime_error("the dialog did not save");
}

// The Extras key of the user hive as its file holds it, and the temporary
// files beside the hive.
killtest::State look(const QString& folder) {
  killtest::State state;
  QStringList& values = state[QStringLiteral("Extras")];
  const QByteArray bytes = testsupport::readFile(registryFolder(folder) + QStringLiteral("/HKEY_CURRENT_USER.reg"));
  auto parsed = registry::parseHive(bytes, QStringLiteral("HKEY_CURRENT_USER"));
  if (auto* why = std::get_if<QString>(&parsed)) {
    values << QStringLiteral("unreadable: ") + *why;
  } else {
    const registry::Key* key = &std::get<registry::ParsedHive>(parsed).root;
    for (const QString& name : registry::splitKeyPath(kExtrasKey))
      if (key) key = key->child(name);
    if (key)
      for (const auto& v : key->values())
        values << v.name + QStringLiteral("=") + QString::fromLatin1(v.data.typeName()) + QLatin1Char(':') +
                      v.data.toString();
    values.sort();
  }
  state[QStringLiteral("leftovers")] =
      QDir(registryFolder(folder)).entryList({QStringLiteral(".HKEY_*")}, QDir::Files | QDir::Hidden);
  return state;
}

TEST(SettingsKilled, AnOkLeavesAllOldOrAllNewValuesAndNoTemporaryHive) {
  killtest::Case c;
  c.prepare = [](const QString& folder) { okWith(folder, QStringLiteral("alt-"), false); };
  c.operation = [](const QString& folder) { okWith(folder, QStringLiteral("neu-"), true); };
  // a program's start reads the registry
  c.start = [](const QString&) { RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("WorkDir")); };
  c.look = look;
  c.points = 20;
  const auto result = killtest::underKills(c);
  EXPECT_TRUE(result);
  // one replacement of the hive: one rename in the whole run
  EXPECT_EQ(killtest::lastLog().filter(QRegularExpression(QStringLiteral("^R "))).size(), 1)
      << killtest::lastLog().join(QLatin1Char('\n')).toStdString();
}

} // namespace
