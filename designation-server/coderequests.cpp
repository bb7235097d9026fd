// The requests on the code translation table (lib/cv_server/dbcodeupdate.h): the two codes
// of the current record, translations both ways and searches. Every request
// that looks a code up opens the table first when it is not open; the
// search requests leave the record pointer on the record found.
#include "designation-server/cvfsserv.h"
#include "lib/cv_server/dbcodeupdate.h"

namespace {

// kNotOpen answers a read of the current record while no table is open; kMissing answers a request
// that tried to open the table and could not.
const QString kNotOpen = QStringLiteral("Schlüsselnummer-Update nicht möglich, Datenbank noch nicht geöffnet!");
const QString kMissing = QStringLiteral("Schlüsselnummer-Update nicht möglich, CV_CODE.DBF nicht vorhanden!");

} // namespace

// Answers the open table, or null with the error message set. An object whose open failed is kept
// but replaced on the next call, so each later request tries again. The pointer belongs to
// m_codeTable, and callers must not keep it beyond their request.
DBCODEUPDATE* CVFSSERV::codeTable() {
  if (!m_codeTable || !m_codeTable->USED())
    m_codeTable = std::make_unique<DBCODEUPDATE>(m_workDir, [this](const QString& line) { LOGGING(line); });
  if (m_codeTable->USED()) return m_codeTable.get();
  m_errorMessage = kMissing;
  return nullptr;
}

// Reads the field where the last search left the record pointer. Unlike the look-ups it does not
// open the table: without an open one it answers "0" and sets the error message.
QString CVFSSERV::codeOfCurrent(const QString& field, const QString& request) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: ") + request);
  QString result = QStringLiteral("0");
  if (m_codeTable && m_codeTable->USED()) {
    result = m_codeTable->FieldGetTrim(field).trimmed();
  } else {
    m_errorMessage = kNotOpen;
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: ") + request + QStringLiteral(" Ergebnis: ") + result);
  return result;
}

QString CVFSSERV::CODE_14() { return codeOfCurrent(QStringLiteral("CODE_14"), QStringLiteral("Code_14")); }

QString CVFSSERV::CODE_KRV() { return codeOfCurrent(QStringLiteral("CODE_KRV"), QStringLiteral("Code_Krv")); }

// Seeks the whole `code` in `order` (left selected); answers the record's
// `field`, trimmed, or empty text.
QString CVFSSERV::lookUpCode(const QString& order, const QString& code, const QString& field, bool* found) {
  DBCODEUPDATE* table = codeTable();
  *found = table && table->SEEKCODE(order, code);
  // The field is read only after a hit. A miss and a table that would not open both give empty
  // text; in the second case codeTable() has set the error message.
  return *found ? table->FieldGetTrim(field).trimmed() : QString();
}

// Does its own logging instead of using translation(), because a miss is logged as such, together
// with the key of the order searched.
QString CVFSSERV::CODE14TOKRV(const QVariant& code) {
  const QString given = code.toString();
  LOGGING(QStringLiteral("ActiveX-Anfrage: Code14ToKrv ") + given);
  bool found = false;
  const QString result = lookUpCode(QStringLiteral("CODE_14"), given, QStringLiteral("CODE_KRV"), &found);
  if (found) {
    LOGGING(QStringLiteral("ActiveX-Anfrage: Code14ToKrv ") + given + QStringLiteral(" Ergebnis: ") + result);
  } else {
    LOGGING(QStringLiteral("ActiveX-Anfrage: Code14ToKrv ") + given + QStringLiteral(" Ergebnis: nicht gefunden!") +
            QStringLiteral("Index: ") + (m_codeTable ? m_codeTable->ORDERKEY() : QString()));
  }
  return result;
}

// `order` says which code is given and `field` which one is answered. A miss is not marked: the
// log line then ends in an empty result, and the client gets empty text.
QString CVFSSERV::translation(const QString& request, const QString& order, const QString& field, const QVariant& code) {
  const QString given = code.toString();
  LOGGING(QStringLiteral("ActiveX-Anfrage: ") + request + QLatin1Char(' ') + given);
  bool found = false;
  const QString result = lookUpCode(order, given, field, &found);
  LOGGING(QStringLiteral("ActiveX-Anfrage: ") + request + QLatin1Char(' ') + given + QStringLiteral(" Ergebnis: ") + result);
  return result;
}

QString CVFSSERV::CODEKRVTO14(const QVariant& code) {
  return translation(QStringLiteral("CodeKrvTo14"), QStringLiteral("CODE_Krv"), QStringLiteral("CODE_14"), code);
}

// Order and field are the same here, so the answer is the code as stored, or empty text. After a
// hit CODE_14 and CODE_KRV read both codes of the record found.
QString CVFSSERV::SEARCH_CODE_14(const QVariant& code) {
  return translation(QStringLiteral("Search_Code_14"), QStringLiteral("CODE_14"), QStringLiteral("CODE_14"), code);
}

QString CVFSSERV::SEARCH_CODE_KRV(const QVariant& code) {
  return translation(QStringLiteral("Search_Code_Krv"), QStringLiteral("CODE_KRV"), QStringLiteral("CODE_KRV"), code);
}
