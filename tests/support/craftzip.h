#pragma once
// Archives that state what a test wants, true or not (craftzip.py): entries
// that unpack to more or less than they state, that state a petabyte, or
// that the central directory names without holding them.
//
//   testsupport::craftZip(file, {"name=A.DBF,data=zeros:4194304,stated=1000", "name=A.FPT,data=text:memo"});
#include <QString>
#include <QStringList>

#include "tests/support/program.h"
#include "tests/support/testhome.h"

namespace testsupport {

// Writes `archive` from `entries` (craftzip.py's entry syntax); fails the
// test when the script fails.
inline void craftZip(const QString& archive, const QStringList& entries) {
  programOutput(QStringLiteral("/usr/bin/python3"),
                QStringList{sourceDir() + QStringLiteral("/support/craftzip.py"), archive} + entries);
}

} // namespace testsupport
