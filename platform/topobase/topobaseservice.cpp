#include "platform/topobase/topobaseservice.h"

#include <QDir>
#include <libpq-fe.h>

#include "platform/topobase/sqltext.h"
#include "platform/winpath/winpath.h"

namespace topobase {

namespace {

bool isUri(const QString& text) {
  return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
         text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The options of a libpq connection string; false when libpq does not
// take it as one.
bool connectionOptions(const QString& text, QList<QPair<QString, QString>>* options) {
  char* error = nullptr;
  PQconninfoOption* parsed = PQconninfoParse(text.toUtf8().constData(), &error);
  if (error) PQfreemem(error);
  if (!parsed) return false;
  for (const PQconninfoOption* o = parsed; o->keyword; ++o)
    if (o->val) options->append({QString::fromUtf8(o->keyword), QString::fromUtf8(o->val)});
  PQconninfoFree(parsed);
  return true;
}

} // namespace

bool isDriverField(const QString& key, const QString& value) {
  if (key == QLatin1String("port")) {
    // a list of ports (one per host) stays an option
    bool number = false;
    const int port = value.toInt(&number);
    return number && port > 0 && port < 65536;
  }
  return key == QLatin1String("dbname") || key == QLatin1String("host") || key == QLatin1String("user") ||
         key == QLatin1String("password");
}

QString Service::option(const QString& key) const {
  for (const auto& [name, value] : options)
    if (name == key) return value;
  return {};
}

Service parseService(const QString& text) {
  QString service = text.trimmed();
  // libpq takes the scheme in lower case only
  if (isUri(service)) service = service.section(QLatin1Char(':'), 0, 0).toLower() + QLatin1Char(':') + service.section(QLatin1Char(':'), 1);
  Service result;
  // A folder's path may hold an "=", a connection string always does.
  if ((isUri(service) || service.contains(QLatin1Char('='))) && connectionOptions(service, &result.options)) {
    result.kind = Service::Kind::PostgreSQL;
    for (const auto& [key, value] : result.options)
      if (value.contains(QLatin1Char(';')) && !isDriverField(key, value)) {
        result.fault = QStringLiteral("Der Wert der Option \"%1\" des Topobase-Dienstes enthält ein Semikolon; "
                                      "so kann ich ihn nicht an PostgreSQL übergeben.")
                           .arg(key);
        break;
      }
    return result;
  }
  result.options.clear();
  result.folder = service.isEmpty() ? QString() : winpath::toNative(service);
  return result;
}

QString userKey(const QString& user) { return sqlLower(user.trimmed()); }

QString userNameFault(const QString& user) {
  const QString key = userKey(user);
  if (key.isEmpty()) return QStringLiteral("Es ist kein Topobase-Benutzer angegeben.");
  if (key.contains(QLatin1Char('/')) || key.contains(QLatin1Char('\\')) || key.startsWith(QLatin1Char('.')) ||
      key.contains(QChar(0)))
    return QStringLiteral("Der Topobase-Benutzer \"%1\" ist kein gültiger Name.").arg(user);
  // the role and schema of its name: PostgreSQL would cut a longer one
  if (!sqlIdentifier(key))
    return QStringLiteral("Der Name des Topobase-Benutzers \"%1\" ist zu lang: er hat %2 Bytes (UTF-8), "
                          "die Topobase nimmt höchstens %3.")
        .arg(user)
        .arg(key.toUtf8().size())
        .arg(kMaxIdentifierBytes);
  return {};
}

QString userDatabaseFile(const Service& service, const QString& user) {
  return QDir(service.folder).filePath(userKey(user) + QStringLiteral(".sqlite"));
}

} // namespace topobase
