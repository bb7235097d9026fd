#include "frame/shell/projectkey.h"

QString UMLAUTSTOASCII(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("ä"), QStringLiteral("ae"));
  s.replace(QStringLiteral("ö"), QStringLiteral("oe"));
  s.replace(QStringLiteral("ü"), QStringLiteral("ue"));
  s.replace(QStringLiteral("Ä"), QStringLiteral("Ae"));
  s.replace(QStringLiteral("Ö"), QStringLiteral("Oe"));
  s.replace(QStringLiteral("Ü"), QStringLiteral("Ue"));
  s.replace(QStringLiteral("ß"), QStringLiteral("ss"));
  return s;
}

QString PROJECTKEY(const QString& name) {
  return UMLAUTSTOASCII(name).replace(QLatin1Char(' '), QLatin1Char('_')).toUpper();
}
