// Qt's own texts in German: what Qt draws itself in the suite's windows (the
// edit menu of every text field, the folder chooser, accelerator names)
// reads German once the program has loaded Qt's translation.
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ui/qttranslation.h"

namespace {

// A menu text without its mnemonic and accelerator: "&Rückgängig\tStrg+Z" → "Rückgängig".
QString plain(QString text) { return text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')); }

class GermanQtTexts : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ASSERT_TRUE(ui::installGermanQtTexts()) << "Qt's German translation is installed"; }
};

} // namespace

TEST_F(GermanQtTexts, EditMenuOfATextField) {
  QLineEdit edit(QStringLiteral("Neubau Nord"));
  edit.selectAll();
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) texts << plain(action->text());
  EXPECT_EQ(texts, QStringList({"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen", "Löschen",
                                "Alles auswählen"}));
}

TEST_F(GermanQtTexts, FolderChooser) {
  QFileDialog chooser;
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setFileMode(QFileDialog::Directory);
  chooser.setOption(QFileDialog::ShowDirsOnly);
  struct Case {
    QFileDialog::DialogLabel label;
    QString text;
  };
  const Case cases[] = {{QFileDialog::LookIn, "Suchen in:"},
                        {QFileDialog::FileName, "Verzeichnis:"},
                        {QFileDialog::FileType, "Dateien des Typs:"},
                        {QFileDialog::Accept, "Auswählen"},
                        {QFileDialog::Reject, "Abbrechen"}};
  for (const Case& c : cases) EXPECT_EQ(plain(chooser.labelText(c.label)), c.text) << int(c.label);
}

TEST_F(GermanQtTexts, AcceleratorNames) {
  EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_F4).toString(QKeySequence::NativeText), "Strg+F4");
  EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::Key_Delete).toString(QKeySequence::NativeText), "Umschalt+Entf");
}
