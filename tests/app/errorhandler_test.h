#pragma once
#include <QCloseEvent>
#include <QObject>
#include <QWidget>

#include "acad/acadguard.h"

// An automation object whose member raises an AutoCAD error.
class Raiser : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE void ZEICHNEN() {
    automation::Error e = automation::Error::make(automation::ErrorKind::Exception, QStringLiteral("Zeichnung gesperrt"));
    e.subSystem = QStringLiteral("AutoCAD");
    throw AcadError{e};
  }
  Q_INVOKABLE int ZAEHLEN() { return 1; }
};

// A window whose close question raises an AutoCAD error.
class RaisingWindow : public QWidget {
protected:
  void closeEvent(QCloseEvent*) override {
    automation::Error e = automation::Error::make(automation::ErrorKind::Exception, QStringLiteral("AutoCAD antwortet nicht"));
    e.subSystem = QStringLiteral("AutoCAD");
    throw AcadError{e};
  }
};
