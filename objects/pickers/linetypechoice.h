#pragma once
// The line-type choice behind the "..." button beside a line-type edit: the
// line types offered in the choice list "Linientyp wählen...".
#include <QString>
#include <QStringList>

class QWidget;

// Runs the choice list over `owner` with `lineTypes`. The chosen entry, as
// the list holds it, when it is longer than one character without its outer
// blanks; else (cancelled, nothing chosen, an entry of one character) empty.
QString CHOOSELINETYPE(QWidget* owner, const QStringList& lineTypes);
