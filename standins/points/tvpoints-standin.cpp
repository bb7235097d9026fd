// The stand-in of the point-import program: it registers itself as the
// automation object "TVPOINTS.APPLICATION" (/REGSERVER, /UNREGSERVER) and,
// started by a client (/Automation) or by hand, serves it: a small window
// "Punktimport" that tells which work folder it imports into, the count of
// the clients' calls to it, and QUIT. Installed into the work folder as
// IMPPOINT, where the main program looks for "IMPPOINT.EXE".
#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/automation/automation.h"
#include "platform/ui/dialogstyle.h"

namespace {

const QString kClassId = QStringLiteral("{7B1C6E30-52A4-4E0B-9D3F-1A6C2E8B4F51}");
const QString kProgId = QStringLiteral("TVPOINTS.APPLICATION");
const QString kName = QStringLiteral("Civitect Punktimport");

class PointImport : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ NAME)
  Q_PROPERTY(QString FOLDER READ FOLDER)
  Q_PROPERTY(qlonglong PROCESSID READ PROCESSID)
public:
  PointImport() {
    m_window.setWindowTitle(QStringLiteral("Punktimport"));
    auto* layout = new QVBoxLayout(&m_window);
    layout->addWidget(new QLabel(QStringLiteral("Punkte werden in den Arbeitsordner übernommen:\n") + FOLDER()));
    m_window.resize(360, 90);
  }
  QString NAME() const { return kName; }
  QString FOLDER() const { return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()); }
  qlonglong PROCESSID() const { return QCoreApplication::applicationPid(); }
  Q_INVOKABLE void SHOW() { m_window.show(); }
  Q_INVOKABLE void QUIT() { QCoreApplication::quit(); }

private:
  QWidget m_window;
};

QList<automation::ClassKey> keys(const QString& program) {
  const QString clsid = QStringLiteral("CLSID\\") + kClassId;
  return {{kProgId, kName},
          {kProgId + QStringLiteral("\\CLSID"), kClassId},
          {clsid, kName},
          {clsid + QStringLiteral("\\LocalServer32"), program + QStringLiteral(" /Automation")},
          {clsid + QStringLiteral("\\ProgID"), kProgId}};
}

} // namespace

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  const QString line = arguments.mid(1).join(QLatin1Char(' ')).toUpper();
  if (line.contains(QLatin1String("REGSERVER"))) {
    QCoreApplication core(argc, argv);
    automation::removeClassKeys({kProgId + QStringLiteral("\\CLSID"), kProgId, QStringLiteral("CLSID\\") + kClassId});
    if (line.contains(QLatin1String("UNREGSERVER"))) return 0;
    const automation::RegistrationOutcome outcome = automation::writeClassKeys(keys(QCoreApplication::applicationFilePath()));
    if (outcome.ok) return 0;
    qCritical().noquote() << "Die Registrierung ist fehlgeschlagen:" << outcome.error;
    return 1;
  }
  QApplication application(argc, argv);
  ui::prepareProgram();
  QApplication::setQuitOnLastWindowClosed(false);
  PointImport points;
  automation::Server server(&points, kClassId, arguments);
  if (!server.startUp()) {
    qCritical().noquote() << kProgId << "ist über den D-Bus nicht erreichbar:" << server.errorString();
    return 1;
  }
  if (server.isInteractive()) points.SHOW();
  return application.exec();
}

#include "tvpoints-standin.moc"
