// The baseline: a Qt program that shows one main window, notes the moment
// in the file named by its argument, and ends.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(640, 480);
  window.show();
  QFile marker(QString::fromLocal8Bit(argv[1]));
  marker.open(QIODevice::WriteOnly);
  marker.close();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
