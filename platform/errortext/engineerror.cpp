/*
 * Turns engine errors and other exceptions into German sentences for the user. exceptionText()
 * sorts by exception type and hands engine errors to engineErrorText(), which splits the message
 * into path and fault, tries the fault against kPhrases in order and falls back to byKind() when
 * no phrase can be used. Captured parts go through part() before they enter the sentence, and
 * filled() puts in the file name last. The compiled patterns are built on the first call and
 * shared by later ones.
 */
#include "platform/errortext/engineerror.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "platform/errortext/systemerror.h"

namespace errortext {

namespace {

// One fault the engine words, and how it reads in German: %F the file's
// name, %P its full path, %1 … the parts the pattern takes from the
// engine's text (system reasons and file names among them put right).
struct Phrase {
  // A regular expression that must match the whole fault, not just its beginning. Each capturing
  // group takes the next number, so optional wording belongs in (?:...) or the numbers in `german`
  // shift.
  const char* pattern; // the engine's text after the file's path
  // May use the groups in another order or leave some out: the phrase for a text too long to
  // append names field %3 before record %1.
  const char* german;
};

// The first match wins, so a narrow pattern must stand before a wider one. "no order number 3"
// also matches "no order (.+)", which would report an order called "number 3". A new engine text
// without an entry here still gets a sentence, but only the general one for its kind.
const Phrase kPhrases[] = {
    // opening, files and the system
    {"file not found", "Die Datei %P wurde nicht gefunden."},
    {"cannot open: (.+)", "Die Datei %P kann nicht geöffnet werden: %1."},
    {"cannot stat: (.+)", "Die Datei %P kann nicht geöffnet werden: %1."},
    {"cannot open again in a child process: (.+)", "Die Datei %F kann nicht erneut geöffnet werden: %1."},
    {"read failed: (.+)", "Die Datei %F kann nicht gelesen werden: %1."},
    {"write failed: (.+)", "In die Datei %F kann nicht geschrieben werden: %1."},
    {"cannot write to the disk: (.+)", "Die Datei %F kann nicht auf den Datenträger geschrieben werden: %1."},
    {"cannot truncate: (.+)", "Die Datei %F kann nicht gekürzt werden: %1."},
    {"cannot rename to (.+): ([^:]+)", "Die Datei %F kann nicht in %1 umbenannt werden: %2."},
    {"file ends before offset \\d+", "Die Datei %F ist unvollständig."},
    {"(?:the )?file is read-only(?:; open it read-only)?", "Die Datei %F ist schreibgeschützt."},
    {"memo file (.+) is missing", "Die Memodatei %1 der Tabelle %F fehlt."},
    {"index file not found", "Die Indexdatei %P wurde nicht gefunden."},
    // sharing and locks
    {"the table is opened exclusively by another user",
     "Die Tabelle %F ist an einem anderen Arbeitsplatz oder von einem anderen Programm exklusiv geöffnet."},
    {"the table is in use; it cannot be opened exclusively",
     "Die Tabelle %F wird an einem anderen Arbeitsplatz oder von einem anderen Programm verwendet; sie kann nicht "
     "exklusiv geöffnet werden."},
    {"lock failed: (.+)", "Die Datei %F kann nicht gesperrt werden: %1."},
    {"lock refused", "Die Datei %F ist an einem anderen Arbeitsplatz gesperrt."},
    {"the table is locked by another user; no record was appended",
     "Die Tabelle %F ist an einem anderen Arbeitsplatz gesperrt; es wurde kein Datensatz angefügt."},
    {"the table could not be locked; nothing was replaced",
     "Die Tabelle %F konnte nicht gesperrt werden; es wurde nichts ersetzt."},
    {"record (\\d+) is not locked", "Der Datensatz %1 der Tabelle %F ist nicht gesperrt."},
    {".+ needs the table opened exclusively", "Die Tabelle %F muss dafür exklusiv geöffnet sein."},
    {"the table is in use and cannot be created anew",
     "Die Tabelle %F wird verwendet und kann nicht neu angelegt werden."},
    {"the table is in use and cannot be erased", "Die Tabelle %F wird verwendet und kann nicht gelöscht werden."},
    {"cannot erase the table", "Die Tabelle %F kann nicht gelöscht werden."},
    {"the packed table is in use", "Die gepackte Tabelle %F wird verwendet."},
    {"the table is not held", "Die Tabelle %F ist nicht für diesen Vorgang reserviert."},
    {"the last PACK of the table stopped half-way; .*",
     "Das Packen der Tabelle %F wurde unterbrochen; es wird beendet, sobald niemand sonst die Tabelle geöffnet hat."},
    {"the last PACK of the table stopped half-way, and its memo file .*",
     "Das Packen der Tabelle %F wurde unterbrochen, und ihre Memodatei kann nicht ersetzt werden."},
    // records and fields
    {"table is full", "Die Tabelle %F ist voll."},
    {"table is closed", "Die Tabelle %F ist geschlossen."},
    {"table is open read-only", "Die Tabelle %F ist nur zum Lesen geöffnet."},
    {"no current record \\(end of file\\)", "Die Tabelle %F steht auf keinem Datensatz (Dateiende)."},
    {"value (\\S+) does not fit field (\\w+) \\(N \\d+,\\d+\\)", "Der Wert %1 passt nicht in das Feld %2 der Tabelle %F."},
    {"record (\\d+) of (.+): the text of field (\\w+) has (\\d+) characters, the field takes (\\d+); nothing was appended",
     "An die Tabelle %F wurde nichts angefügt: Der Text im Feld %3 des Datensatzes %1 von %2 hat %4 Zeichen, das Feld "
     "nimmt nur %5 auf."},
    {"record (\\d+) of (.+): the number (\\S+) does not fit field (\\w+) \\(N \\d+,\\d+\\); nothing was appended",
     "An die Tabelle %F wurde nichts angefügt: Die Zahl %3 im Datensatz %1 von %2 passt nicht in das Feld %4."},
    {"field (\\w+) cannot hold a value that is not finite",
     "Das Feld %1 der Tabelle %F kann keinen unendlichen oder ungültigen Wert aufnehmen."},
    {"field (\\w+) cannot hold (.+) \\(not in Windows-1252\\)",
     "Das Feld %1 der Tabelle %F kann die Zeichen %2 nicht speichern: es gibt sie in seinem Zeichensatz Windows-1252 "
     "nicht."},
    {"field (\\w+) \\(.\\) cannot take this kind of value", "Das Feld %1 der Tabelle %F kann diese Art von Wert nicht aufnehmen."},
    {"memo field (\\w+) without a memo file", "Die Tabelle %F hat für das Memofeld %1 keine Memodatei."},
    {"memo pointer without a memo file", "Die Tabelle %F verweist auf eine Memodatei, die sie nicht hat."},
    {"no field at position (\\d+)", "Die Tabelle %F hat kein Feld an der Position %1."},
    {"no field (.+)", "Die Tabelle %F hat kein Feld %1."},
    // orders
    {"no order number (\\d+)", "Die Tabelle %F hat keine Sortierung mit der Nummer %1."},
    {"no order (.+)", "Die Tabelle %F hat keine Sortierung %1."},
    {"no controlling order", "Für die Tabelle %F ist keine Sortierung eingestellt."},
    {"invalid order name \"(.*)\"", "Der Name \"%1\" einer Sortierung der Tabelle %F ist ungültig."},
    {"key \"(.*)\" is (\\d+) bytes long \\(1 to 240 allowed\\)",
     "Der Schlüssel \"%1\" einer Sortierung der Tabelle %F ist %2 Bytes lang (erlaubt sind 1 bis 240)."},
    {"value does not fit the key type of order (.+)", "Der Suchwert passt nicht zum Schlüssel der Sortierung %1 der Tabelle %F."},
    {"filter \"(.*)\" is not a condition", "Der Filter \"%1\" der Tabelle %F ist keine Bedingung."},
    {"a table cannot be related to itself", "Die Tabelle %F kann nicht mit sich selbst verknüpft werden."},
    {"a table cannot be appended to itself", "Die Tabelle %F kann nicht an sich selbst angefügt werden."},
    {"relation without an order needs a record number",
     "Eine Verknüpfung mit der Tabelle %F ohne Sortierung braucht eine Satznummer."},
    {"an NTX order cannot have a condition", "Eine NTX-Sortierung der Tabelle %F kann keine Bedingung haben."},
    {"an NTX file holds exactly one order", "Die NTX-Datei %F enthält genau eine Sortierung."},
    {"key length (\\d+) is not possible in an NTX index", "Eine Schlüssellänge von %1 ist im NTX-Index %F nicht möglich."},
    {"key expression too long for an NTX index", "Der Schlüsselausdruck ist für den NTX-Index %F zu lang."},
    {"order (\\S+): key expression and FOR condition are too long.*",
     "Schlüssel und Bedingung der Sortierung %1 im Index %F sind zu lang."},
    {"order (\\S+): keys of \\d+ bytes for a key length of \\d+",
     "Die Schlüssel der Sortierung %1 im Index %F passen nicht zu ihrer Länge."},
    // creating a table
    {"a table needs at least one field", "Die Tabelle %F kann nicht ohne Felder angelegt werden."},
    {"too many fields", "Die Tabelle %F kann nicht mit so vielen Feldern angelegt werden."},
    {"invalid field name \"(.*)\"", "Der Feldname \"%1\" der Tabelle %F ist ungültig."},
    {"field (\\w+) appears twice", "Das Feld %1 kommt in der Tabelle %F zweimal vor."},
    {"unknown field type '(.)' of field (\\w+)", "Das Feld %2 der Tabelle %F hat den unbekannten Typ '%1'."},
    {"invalid width (\\S+) of field (\\w+)", "Das Feld %2 der Tabelle %F hat die ungültige Breite %1."},
    {"record too long", "Die Datensätze der Tabelle %F wären zu lang."},
    {"invalid memo block size (\\d+)", "Die Blockgröße %1 der Memodatei %F ist ungültig."},
    // expressions and values, which name no file
    {"expression \"(.*)\": .*", "Der Ausdruck \"%1\" ist ungültig."},
    {"condition \"(.*)\" does not give a logical value", "Die Bedingung \"%1\" ergibt keinen Wahrheitswert."},
    {"empty expression", "Der Ausdruck ist leer."},
    {"unknown driver \"(.*)\" \\(DBFCDX or DBFNTX\\)", "Unbekannter Tabellentreiber \"%1\" (DBFCDX oder DBFNTX)."},
    {"invalid date \"(.*)\".*", "Ungültiges Datum \"%1\"."},
};

// The parts of an engine message: the file it names (when it begins with
// a path) and the fault.
struct Parts {
  // Empty when the message does not begin with a path; engineErrorText() then takes the file its
  // caller gave.
  QString path;
  QString fault;
};

// "/daten/a.dbf: table is full" gives the path "/daten/a.dbf" and the fault "table is full". A
// message that begins otherwise is all fault.
Parts split(const QString& message) {
  // Accepts a leading slash or a drive letter with colon and backslash, so a fault that merely
  // contains ": ", such as "read failed: ...", is not cut in two.
  static const QRegularExpression path(QStringLiteral("^(/|[A-Za-z]:\\\\)"));
  // Looks for a colon followed by a space; the colon of "C:\" is followed by a backslash and does
  // not end the path.
  const qsizetype colon = message.indexOf(QStringLiteral(": "));
  if (colon > 0 && path.match(message).hasMatch()) return {message.left(colon), message.mid(colon + 2)};
  return {QString(), message};
}

// Goes by the ending alone, in upper or lower case; byKind() uses it to advise rebuilding a
// damaged index.
bool isIndex(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toUpper();
  return suffix == QLatin1String("CDX") || suffix == QLatin1String("NTX");
}

// A part the pattern took: a system reason in German, a path as its name,
// a number of the engine's "%f" form as a planner writes it.
QString part(const QString& text) {
  // The path test comes first, so a file name is not tried as a system reason or a number.
  if (text.startsWith(QLatin1Char('/'))) return QFileInfo(text).fileName();
  // A result of 0 means that the text is no known system reason, and the next test takes over.
  if (const int n = errnoOf(text)) return systemText(n);
  bool number = false;
  const double value = text.toDouble(&number);
  // "12.500000" becomes "12.5". Without the test for a dot, whole numbers such as record numbers
  // and digits-only names would be rewritten too.
  if (number && text.contains(QLatin1Char('.'))) return QString::number(value, 'f', QLocale::FloatingPointShortest);
  return text;
}

// Gives a sentence that may still hold %P or %F, so the result has to go through filled(). The
// wording without a file has no placeholders and passes through it unchanged.
QString byKind(xbase::Error::Kind kind, const QString& path) {
  const bool named = !path.isEmpty();
  switch (kind) {
  case xbase::Error::Kind::NotFound:
    return named ? QStringLiteral("Die Datei %P wurde nicht gefunden.") : QStringLiteral("Die Datei wurde nicht gefunden.");
  case xbase::Error::Kind::Locked:
    return named ? QStringLiteral("Die Datei %F ist an einem anderen Arbeitsplatz gesperrt oder exklusiv geöffnet.")
                 : QStringLiteral("Eine Tabelle ist an einem anderen Arbeitsplatz gesperrt oder exklusiv geöffnet.");
  case xbase::Error::Kind::Damaged:
    if (!named) return QStringLiteral("Eine Tabelle ist beschädigt.");
    return isIndex(path) ? QStringLiteral("Die Indexdatei %F ist beschädigt; sie muss neu aufgebaut werden.")
                         : QStringLiteral("Die Datei %F ist beschädigt.");
  case xbase::Error::Kind::Argument:
    return named ? QStringLiteral("Die Tabelle %F lässt diesen Vorgang nicht zu.")
                 : QStringLiteral("Ungültiger Aufruf der Tabellenverwaltung.");
  // General shares the closing return with any value the cases above do not cover.
  case xbase::Error::Kind::General: break;
  }
  return named ? QStringLiteral("Fehler beim Zugriff auf die Datei %F.") : QStringLiteral("Fehler beim Zugriff auf eine Tabelle.");
}

// %P takes the full path with the system's separators, %F only the last part of it. With an empty
// path both would vanish and leave a gap in the sentence, which is why callers choose a wording
// without them in that case.
QString filled(QString text, const QString& path) {
  text.replace(QStringLiteral("%P"), QDir::toNativeSeparators(path));
  text.replace(QStringLiteral("%F"), QFileInfo(path).fileName());
  return text;
}

} // namespace

// The result is never empty-handed: a phrase, the text for something that is no regular file, or
// the sentence for `kind`.
QString engineErrorText(xbase::Error::Kind kind, const QString& message, const QString& file) {
  Parts parts = split(message);
  // A path in the message outranks `file`, since the engine may be reporting a file other than the
  // one the caller was working on.
  if (parts.path.isEmpty()) parts.path = file;
  // what is no file is told by what it is
  static const QRegularExpression notAFile(QStringLiteral("^not a regular file \\(mode (\\d+)\\)$"));
  // The mode is read as a decimal number. Without a path this branch is skipped, and the fault
  // goes on to the phrases like any other.
  if (const QRegularExpressionMatch match = notAFile.match(parts.fault); match.hasMatch() && !parts.path.isEmpty())
    return notAFileText(QDir::toNativeSeparators(parts.path), match.captured(1).toUInt());
  // Compiled once, because building the expressions for each error would repeat the whole table;
  // the initialisation of a local static is also safe when two threads arrive together.
  static const std::vector<std::pair<QRegularExpression, QString>> phrases = [] {
    std::vector<std::pair<QRegularExpression, QString>> out;
    // The group (?:...) keeps a pattern with alternatives wholly between ^ and $, and it does not
    // capture, so the numbers in the table stay right.
    for (const Phrase& phrase : kPhrases)
      out.emplace_back(QRegularExpression(QStringLiteral("^(?:") + QString::fromUtf8(phrase.pattern) + QStringLiteral(")$")),
                       QString::fromUtf8(phrase.german));
    return out;
  }();
  for (const auto& [pattern, german] : phrases) {
    const QRegularExpressionMatch match = pattern.match(parts.fault);
    if (!match.hasMatch()) continue;
    // A copy, because the replacements below must not change the shared table.
    QString text = german;
    // a text that names its file is not told without one
    if (parts.path.isEmpty() && (text.contains(QStringLiteral("%F")) || text.contains(QStringLiteral("%P")))) break;
    // Goes from the highest group down, so that %1 could not eat the beginning of a %10; group 0
    // is the whole match and is left out. For "value 12.500000 does not fit field PREIS (N 5,2)",
    // %2 becomes "PREIS" and then %1 becomes "12.5".
    for (int i = match.lastCapturedIndex(); i >= 1; --i)
      text.replace(QLatin1Char('%') + QString::number(i), part(match.captured(i)));
    return filled(text, parts.path);
  }
  // Reached when no pattern matched, or when the matching sentence needs a file name and there is
  // none.
  return filled(byKind(kind, parts.path), parts.path);
}

// The file stored in the error goes before the caller's `file`, and a path at the start of the
// message goes before both.
QString engineErrorText(const xbase::Error& error, const QString& file) {
  return engineErrorText(error.kind(), QString::fromStdString(error.what()),
                         error.file().empty() ? file : QString::fromStdString(error.file()));
}

// The order of the tests matters: the types with a wording of their own are asked for first, and
// only what is left shows its what().
QString exceptionText(const std::exception& error, const QString& file) {
  if (const auto* engine = dynamic_cast<const xbase::Error*>(&error)) return engineErrorText(*engine, file);
  // Needs its own test, as bad_alloc is neither a logic_error nor exactly std::exception and would
  // otherwise show the library's text.
  if (dynamic_cast<const std::bad_alloc*>(&error)) return QStringLiteral("Nicht genügend Arbeitsspeicher.");
  // Uses only the number of the code, not its category, and adds the full stop that systemText()
  // is used without in the phrases above. It also catches derived types such as
  // std::filesystem::filesystem_error.
  if (const auto* system = dynamic_cast<const std::system_error*>(&error))
    return systemText(system->code().value()) + QLatin1Char('.');
  // what the standard library raises names a program error in its own words
  if (dynamic_cast<const std::logic_error*>(&error) || dynamic_cast<const std::bad_cast*>(&error) ||
      dynamic_cast<const std::bad_function_call*>(&error) || dynamic_cast<const std::range_error*>(&error) ||
      dynamic_cast<const std::overflow_error*>(&error) || dynamic_cast<const std::underflow_error*>(&error) ||
      typeid(error) == typeid(std::exception))
    return file.isEmpty()
               ? QStringLiteral("Unerwarteter Fehler im Programm.")
               : QStringLiteral("Unerwarteter Fehler beim Zugriff auf die Datei %1.").arg(QFileInfo(file).fileName());
  // What arrives here, a plain std::runtime_error for example, is shown word for word, so code
  // that throws one should write its text in UTF-8 for the user to read. `file` is not added.
  return QString::fromUtf8(error.what());
}

} // namespace errortext
