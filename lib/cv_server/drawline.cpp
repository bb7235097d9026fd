#include "lib/cv_server/drawline.h"

#include "lib/cv_acad/cv_acad.h"
#include "lib/kv_server/dbgeneraldbserver.h"

namespace {

const QString kKeyRule = QStringLiteral(" Eine Schlüsselnummer enthält keine Leerzeichen, keine Steuerzeichen und "
                                        "keines der Zeichen ( ) \" ;.");
const QString kCommandRule = QStringLiteral(" Ein Befehl ist der Name einer LISP-Funktion, dem Argumente folgen können; "
                                            "er enthält keine Klammern, keine Anführungszeichen, kein Semikolon und "
                                            "keine Steuerzeichen.");

QString withoutTrailingBlanks(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
  return text.left(n);
}

QString withoutBlanksAround(const QString& text) {
  qsizetype from = 0;
  while (from < text.size() && text.at(from) == QLatin1Char(' ')) ++from;
  return withoutTrailingBlanks(text.mid(from));
}

// The first control character, ( ) " ; or (when `blankRefused`) blank in
// `text`, as a message names it ("das Zeichen „(“", "ein Steuerzeichen
// (Tabulator)"); "" when there is none.
QString offendingCharacter(const QString& text, bool blankRefused) {
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Control) return controlCharacterPhrase(c);
    if (blankRefused && c == QLatin1Char(' ')) return QStringLiteral("ein Leerzeichen");
    if (QStringView(u"()\";").contains(c)) return QStringLiteral("das Zeichen „") + c + QStringLiteral("“");
  }
  return {};
}

// "<subject> „<text>“ enthält <what>.<rule>", or "" when `text` breaks no rule.
QString ruleBroken(const QString& subject, const QString& text, bool blankRefused, const QString& rule) {
  const QString what = offendingCharacter(text, blankRefused);
  if (what.isEmpty()) return {};
  return subject + QStringLiteral(" „") + visibleText(text) + QStringLiteral("“ enthält ") + what + QLatin1Char('.') + rule;
}

} // namespace

QString keyNumberRefusal(const QString& code) {
  return ruleBroken(QStringLiteral("Die Schlüsselnummer"), withoutTrailingBlanks(code), true, kKeyRule);
}

QString ownCommandRefusal(const QString& befehl) {
  return ruleBroken(QStringLiteral("Der Befehl"), withoutBlanksAround(befehl), false, kCommandRule);
}

QString objectRecordRefusal(const dbGeneralDBServer& table) {
  for (const auto& [field, rule] : {std::pair{"CODE_NR", &keyNumberRefusal}, std::pair{"BEFEHL", &ownCommandRefusal}}) {
    const int position = table.FIELDPOS(QString::fromLatin1(field));
    if (position == 0) continue;
    const QString why = rule(table.FIELDGET(position).toString());
    if (why.isEmpty()) continue;
    QString record = QStringLiteral("Datensatz %1").arg(table.RECNO());
    const int name = table.FIELDPOS(QStringLiteral("TYPUS"));
    if (const QString typus = name > 0 ? table.FIELDGET(name).toString().trimmed() : QString(); !typus.isEmpty())
      record += QStringLiteral(" („") + visibleText(typus) + QStringLiteral("“)");
    return record + QStringLiteral(": ") + why;
  }
  return {};
}

ObjectDrawLine objectDrawLine(const QString& objbef, const QString& befehl, const QString& codeNr, int flaeche,
                              const QString& name) {
  const bool own = objbef.trimmed() == QLatin1String("1");
  if (!own && (flaeche < 1 || flaeche > 3)) return {};
  const QString key = withoutTrailingBlanks(codeNr);
  const auto refused = [&](const QString& why) {
    const QString object = name.trimmed().isEmpty() ? QStringLiteral("das Objekt")
                                                    : QStringLiteral("das Objekt „") + visibleText(name.trimmed()) +
                                                          QStringLiteral("“");
    return ObjectDrawLine{QString(), QStringLiteral("Ich kann ") + object + QStringLiteral(" nicht zeichnen:\r\n") + why};
  };
  if (key.isEmpty()) return refused(QStringLiteral("Es hat keine Schlüsselnummer."));
  if (const QString why = keyNumberRefusal(key); !why.isEmpty()) return refused(why);
  if (own) {
    if (const QString why = ownCommandRefusal(befehl); !why.isEmpty()) return refused(why);
    QString why;
    const std::optional<QString> quoted = lispString(key, &why);
    if (!quoted) return refused(why);
    return {QLatin1Char('(') + withoutBlanksAround(befehl) + QLatin1Char(' ') + *quoted + QStringLiteral(") "), {}};
  }
  static const QString kinds[] = {QStringLiteral("cv-fläche "), QStringLiteral("cv-markierung "),
                                  QStringLiteral("cv-punkt ")};
  return {kinds[flaeche - 1] + key + QLatin1Char(' '), {}};
}

ObjectDrawLine objectDrawLine(const dbGeneralDBServer& table) {
  const auto text = [&](const char* field) {
    const QString name = QString::fromLatin1(field);
    return table.FIELDPOS(name) > 0 ? table.FIELDGET(name).toString() : QString();
  };
  return objectDrawLine(text("OBJBEF"), text("BEFEHL"), text("CODE_NR"), table.FIELDGET(QStringLiteral("FLAECHE")).toInt(),
                        text("TYPUS"));
}
