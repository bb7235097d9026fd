#pragma once
// Objects of a table written elsewhere (wider than the dictionary's fields,
// any content) whose key number or own command would not stay in its place
// on AutoCAD's command line: the cases the ways in (imports, typing) and out
// ("Zeichnen", the designation explorer's draw) are tested with. Each one,
// sent as it stands, would run what it carries; the first and the own
// command erase the drawing's model space.
#include <QList>
#include <QString>

namespace hostile {

// An own command of 39 characters: it fits the dictionary's BEFEHL.
inline const QString kErasingCommand = QStringLiteral("princ) (command \"_erase\" \"_all\") (princ");

struct Object {
  QString code;
  QString name;
  int kind = 1;
  QString objbef = QStringLiteral("0");
  QString befehl;
};

// Every key and command the rules refuse, each with a name of its own.
inline QList<Object> objects() {
  const QString drawnByKind = QStringLiteral("0");
  return {{QStringLiteral("0101 (command \"_erase\" \"_all\")"), QStringLiteral("Löschen"), 1, drawnByKind, {}},
          {QStringLiteral("0101 000003"), QStringLiteral("Zwei Worte"), 1, drawnByKind, {}},
          {QStringLiteral("0101\t000003"), QStringLiteral("Tabulator"), 2, drawnByKind, {}},
          {QStringLiteral("0101\n(command \"_erase\" \"_all\")"), QStringLiteral("Zeilenumbruch"), 3, drawnByKind, {}},
          {QStringLiteral("0101;000005"), QStringLiteral("Kommentar"), 1, drawnByKind, {}},
          {QStringLiteral("0101000004"), QStringLiteral("Eigener Befehl"), 1, QStringLiteral("1"), kErasingCommand}};
}

} // namespace hostile
