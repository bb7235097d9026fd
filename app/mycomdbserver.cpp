#include "app/mycomdbserver.h"

#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/automation/dispatcher.h"

namespace {
constexpr int EG_DATATYPE = 33;
}

QVariant MYCOMDBSERVER::clientValue(int position, const QVariant& stored) {
  switch (fieldType(position)) {
  case FieldType::Date: {
    const QDate date = stored.toDate();
    return date.isNull() ? kEmptyDate : date.toString(QStringLiteral("dd.MM.yyyy"));
  }
  case FieldType::Logical: return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  case FieldType::Character:
  case FieldType::Memo:
    // The CAD side takes one line; it hears each text it is handed.
    MessageBeep(0);
    // A line ends in CR LF, or in a bare LF where another program wrote it so.
    return stored.toString()
        .replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  default: return stored;
  }
}

QVariant MYCOMDBSERVER::storedValue(int position, const QVariant& value) {
  switch (fieldType(position)) {
  case FieldType::Date: {
    if (value.typeId() == QMetaType::QDate) return value;
    // the empty date's text is the empty date; a text that is no date goes
    // on as given, and the table refuses it when the record is written
    const QString text = value.toString();
    if (isEmptyDateText(text)) return QDate();
    const QDate date = parseDate(text);
    return date.isValid() ? QVariant(date) : QVariant(text);
  }
  case FieldType::Logical: return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("1");
  case FieldType::Numeric:
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::UnknownType: return value;
    default:
      automation::raiseError(driver(),
                             QStringLiteral("Das Feld %1 braucht eine Zahl.").arg(FIELDNAME(position)), EG_DATATYPE);
      return {};
    }
  default: return value;
  }
}
