/*
 * Each source passes a row of tests before it is copied: it is an existing file, its name is
 * accepted, it is not the target itself, and the user agrees to replace a target already there. A
 * source that fails a test is skipped alone and the loop goes on, so one call can end with some
 * files copied and others not. Files are accessed by native paths, while the boxes show Windows
 * paths or the text as the caller gave it.
 */
#include "project/window/projectfilecopy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "lib/kv_std/resstrings.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/wholefile/wholefile.h"
#include "platform/errortext/controltext.h"

// The result brings its own line breaks, because it is put into the middle of the question's
// sentence. A 2048 byte plan.dwg with fullPath false gives an empty line, "plan.dwg, 2048 Bytes",
// a line with date and time, and another empty line.
QString describeFileForOverwrite(const QString& nativePath, bool fullPath) {
  const QFileInfo info(nativePath);
  const QDateTime modified = info.lastModified();
  const QString name = fullPath ? winpath::toWindows(info.absoluteFilePath()) : info.fileName();
  const QString head = fullPath ? QStringLiteral("\r\n") : QStringLiteral("\r\n\r\n");
  return head + name + QStringLiteral(", ") + QString::number(info.size()) + QStringLiteral(" Bytes\r\n") +
         modified.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(", ") +
         modified.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("\r\n\r\n");
}

bool askOverwrite(QWidget* owner, const QString& existingNative, const QString& otherNative) {
  QString text = GetResString(QStringLiteral("Datei %text1% mit Datei %text2% überschreiben?"), 61003);
  // %text1% is the file that would be lost, %text2% the one that would take its place; swapped
  // arguments would ask the opposite question.
  text.replace(QStringLiteral("%text1%"), describeFileForOverwrite(existingNative, false));
  text.replace(QStringLiteral("%text2%"), describeFileForOverwrite(otherNative, true));
  const int answer = ui::messageBox({owner, GetResString(QStringLiteral("Datei überschreiben?"), 61004), text,
                                     ui::BoxIcon::Warning, ui::BoxButtons::YesNo, ui::IDYES});
  return answer == ui::IDYES;
}

QString fileNameRefusal(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("Der Name ist leer.");
  // Tested before isPlainName, so that the message can show the characters found instead of a
  // general reason.
  if (const QString controls = controlCharacters(name); !controls.isEmpty())
    return QStringLiteral("Der Name enthält ") + controls + QLatin1Char('.');
  // Dots within a name ("Stand 2019..2020.dwg") are part of it.
  if (winpath::isPlainName(name)) return {};
  if (name.contains(QLatin1Char(':')))
    return QStringLiteral("Der Name enthält einen Doppelpunkt (\":\"), der ein Laufwerk nennt.");
  // Reached by elimination, without a test of its own: a new reason for isPlainName to refuse a
  // name would also end in this message.
  return QStringLiteral("Der Name enthält eine Verzeichnisangabe (\"\\\" oder \"/\") oder ist \".\" oder \"..\".");
}

int copyIntoProjectDirectory(QWidget* owner, const QStringList& sources, const QString& directory) {
  int copied = 0;
  for (const QString& entry : sources) {
    const QString source = winpath::toNative(entry.trimmed());
    // isFile is false for a directory too, so a folder among the sources is reported as not
    // present.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
      ui::warningBox(owner, QStringLiteral("Datei kopieren"),
                     QStringLiteral("Die Datei ") + entry + QStringLiteral(" ist nicht vorhanden!"));
      continue;
    }
    const QString name = QFileInfo(source).fileName();
    if (const QString refusal = fileNameRefusal(name); !refusal.isEmpty()) {
      ui::warningBox(owner, QStringLiteral("Datei kopieren"),
                     QStringLiteral("Ich kopiere die Datei ") + visibleText(winpath::toWindows(source)) +
                         QStringLiteral(" nicht in das Projekt.\r\n") + refusal);
      continue;
    }
    // Plain concatenation: "C:\P\" and "a.dwg" give "C:\P\a.dwg", but "C:\P" would give
    // "C:\Pa.dwg".
    const QString target = winpath::toNative(directory + name);
    const QFileInfo targetInfo(target);
    // The canonical paths below resolve links, so the same file reached by two paths is
    // recognised. They are empty for a missing file, hence the comparison only once the target
    // exists.
    if (targetInfo.exists()) {
      // The file itself, dropped or imported onto its own place.
      if (targetInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath()) continue;
      if (!askOverwrite(owner, target, source)) continue;
    }
    // A failed copy leaves an existing target as it was.
    if (const wholefile::Result copy = wholefile::copy(source, target); !copy) {
      ui::warningBox(owner, QStringLiteral("Datei kopieren"),
                     QStringLiteral("Ich konnte die Datei ") + winpath::toWindows(source) + QStringLiteral(" nicht nach ") +
                         directory + QStringLiteral(" kopieren!\r\n") + copy.error);
      continue;
    }
    ++copied;
  }
  return copied;
}
