#pragma once
// Objects served in the automation tests.
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "platform/automation/automation.h"

// A table handed out to the client that opened it.
class TestTable : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString ALIAS READ alias)

public:
  explicit TestTable(QString alias) : m_alias(std::move(alias)) { ++alive; ++made; }
  ~TestTable() override {
    --alive;
    if (m_lingering) ++destroyedLingering;
  }
  QString alias() const { return m_alias; }
  Q_INVOKABLE QVariant FIELDGET(const QString& field) { return field.toUpper() == QLatin1String("NAME") ? QVariant(m_alias) : QVariant(); }
  // Lets events through as a box does while it waits for its user: runs
  // whileLingering (the test's) in an event loop of its own, then answers
  // the alias.
  Q_INVOKABLE QString LINGER() {
    m_lingering = true;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] {
      if (whileLingering) whileLingering();
      loop.quit();
    });
    loop.exec();
    m_lingering = false;
    return m_alias;
  }
  // Deletes the table later, as a member that ends its object does.
  Q_INVOKABLE void DISCARD() { deleteLater(); }

  static inline int alive = 0;
  static inline int made = 0;
  static inline std::function<void()> whileLingering;
  static inline int destroyedLingering = 0; // tables deleted while LINGER ran

private:
  QString m_alias;
  bool m_lingering = false;
};

// The application object of a test server.
class TestApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ name)
  Q_PROPERTY(QVariant CAPTION READ caption WRITE setCaption)
  Q_PROPERTY(int COUNTER READ counter WRITE setCounter)
  Q_PROPERTY(QObject* WINDOW READ window)

public:
  explicit TestApplication(QString name = QStringLiteral("Testserver")) : m_name(std::move(name)) {
    m_window.setObjectName(QStringLiteral("window"));
  }
  QString name() const { return m_name; }
  QVariant caption() const { return m_caption; }
  void setCaption(const QVariant& v) { m_caption = v; }
  int counter() const { return m_counter; }
  void setCounter(int n) { m_counter = n; }
  QObject* window() { return &m_window; }
  QObject* windowObject() { return &m_window; }

  Q_INVOKABLE QVariant ECHO(const QVariant& v) { return v; }
  // The xBase type letter of a value: U (NIL), C, N, L, D, A, O.
  Q_INVOKABLE QString VALTYPE(const QVariant& v) {
    if (!v.isValid()) return QStringLiteral("U");
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("C");
    case QMetaType::Bool: return QStringLiteral("L");
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Double: return QStringLiteral("N");
    case QMetaType::QDate: case QMetaType::QDateTime: return QStringLiteral("D");
    case QMetaType::QVariantList: return QStringLiteral("A");
    default: break;
    }
    if (automation::objectOf(v) || !automation::Object::from(v).isNull()) return QStringLiteral("O");
    return QStringLiteral("?");
  }
  Q_INVOKABLE int ADD(int a, int b) { return a + b; }
  Q_INVOKABLE QString JOIN(const QString& a, const QString& b = QStringLiteral("-"), const QString& c = QString()) {
    return a + b + c;
  }
  Q_INVOKABLE void BUMP() { ++m_counter; }
  Q_INVOKABLE QObject* OPENDB(const QString& alias) { return automation::handOver(new TestTable(alias)); }
  Q_INVOKABLE QVariant REFUSE() {
    automation::raiseError(QStringLiteral("AutoCAD"), QStringLiteral("Die Zeichnung ist gesperrt."), 42);
    return QStringLiteral("not seen");
  }
  Q_INVOKABLE int THROWS() { throw std::runtime_error("Tabelle beschädigt"); }
  // Calls `member` of `caller` while the client that called us waits.
  Q_INVOKABLE QVariant CALLBACK(const QVariant& caller, const QString& member) {
    const automation::Result r = automation::Object::from(caller).invoke(member, {20, 22});
    return r.ok() ? r.value : QVariant(r.error->description);
  }
  // Binds or starts the server of `progId` while the client that called us
  // waits: "bound <bus name>" or "failed <reason>".
  Q_INVOKABLE QString CREATE(const QString& progId) {
    const automation::Result r = automation::createObject(progId);
    return r.ok() ? QStringLiteral("bound ") + automation::Object::from(r.value).service()
                  : QStringLiteral("failed ") + r.error->description;
  }
  // Calls NEST of the server of `next` (bound by its ProgID, directly),
  // which calls this one back, `depth` calls deep in all: the depth
  // reached, or what went wrong.
  Q_INVOKABLE QVariant NEST(const QString& next, const QString& back, int depth) {
    if (depth <= 0) return 0;
    const automation::Result bound = automation::getActiveObject(next);
    if (!bound.ok()) return bound.error->description;
    const automation::Object other = automation::Object::from(bound.value);
    const QDeadlineTimer until(20000);
    while (!other.isDirect() && !until.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!other.isDirect()) return QStringLiteral("keine direkte Verbindung zu %1").arg(next);
    const automation::Result r = other.invoke(QStringLiteral("NEST"), {back, next, depth - 1});
    if (!r.ok()) return r.error->description;
    return r.value.typeId() == QMetaType::Int ? QVariant(r.value.toInt() + 1) : r.value;
  }
  // Runs a modal dialog that closes after `ms` milliseconds.
  Q_INVOKABLE bool MODAL(int ms) {
    QDialog dialog;
    QTimer::singleShot(ms, &dialog, &QDialog::accept);
    return dialog.exec() == QDialog::Accepted;
  }

private:
  QString m_name;
  QVariant m_caption;
  int m_counter = 0;
  QObject m_window;
};

// Declares ADD anew, hiding its base's: a call by name must reach this one.
class TestDerivedApplication : public TestApplication {
  Q_OBJECT

public:
  Q_INVOKABLE int ADD(int a, int b) { return 100 + a + b; }
};
