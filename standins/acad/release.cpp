#include "standins/acad/release.h"

AcadRelease AcadRelease::make(int number, const QString& productName) {
  AcadRelease r;
  r.number = number;
  r.productName = productName.trimmed().isEmpty() ? defaultProductName(number) : productName.trimmed();
  return r;
}

QString AcadRelease::defaultProductName(int number) {
  switch (number) {
  case 14: return QStringLiteral("AutoCAD Map R3");
  case 15: return QStringLiteral("AutoCAD Map 2002");
  default: return QStringLiteral("AutoCAD Map 2005");
  }
}

QString AcadRelease::releaseKey() const { return QStringLiteral("R%1.0").arg(number); }

QString AcadRelease::productKey() const {
  switch (number) {
  case 14: return QStringLiteral("ACAD-1:407");
  case 15: return QStringLiteral("ACAD-3001:407");
  default: return QStringLiteral("ACAD-201:407");
  }
}

QString AcadRelease::versionText() const {
  return number == 14 ? QStringLiteral("14.01") : QStringLiteral("%1.0s (LMS Tech)").arg(number);
}

QString AcadRelease::versionedProgId() const { return QStringLiteral("AutoCAD.Application.%1").arg(number); }

QString AcadRelease::mapVersion() const {
  switch (number) {
  case 14: return QStringLiteral("3.0");
  case 15: return QStringLiteral("6.0");
  default: return QStringLiteral("9.0");
  }
}

QByteArray AcadRelease::drawingSignature() const {
  switch (number) {
  case 14: return "AC1014";
  case 15: return "AC1015";
  default: return "AC1018";
  }
}

StandinOptions parseOptions(const QStringList& arguments) {
  StandinOptions o;
  const auto isSwitch = [](const QString& a) { return a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')); };
  bool inProduct = false;
  for (const QString& argument : arguments.mid(1)) {
    if (!isSwitch(argument)) {
      if (inProduct) o.product += QLatin1Char(' ') + argument;
      continue;
    }
    inProduct = false;
    const QString word = argument.mid(1);
    const int colon = word.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? word : word.left(colon)).toUpper();
    const QString value = colon < 0 ? QString() : word.mid(colon + 1);
    if (name == QLatin1String("RELEASE")) {
      bool ok = false;
      const int n = value.trimmed().toInt(&ok);
      if (!ok || (n != 14 && n != 15 && n != 16)) {
        o.error = QStringLiteral("/RELEASE erwartet 14, 15 oder 16, nicht \"%1\".").arg(value);
        continue;
      }
      o.release = n;
      o.releaseGiven = true;
    } else if (name == QLatin1String("PRODUCT")) {
      o.product = value;
      inProduct = true;
    } else if (name == QLatin1String("FAILSTART")) {
      o.failStart = true;
    } else if (name == QLatin1String("REGSERVER")) {
      o.regServer = true;
    } else if (name == QLatin1String("UNREGSERVER")) {
      o.unregServer = true;
    } else if (name == QLatin1String("AUTOMATION") || name == QLatin1String("EMBEDDING")) {
      o.automation = true;
    }
  }
  o.product.remove(QLatin1Char('"'));
  o.product = o.product.trimmed();
  return o;
}
