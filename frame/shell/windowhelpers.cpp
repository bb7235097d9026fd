#include "frame/shell/windowhelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QStatusBar>
#include <dlfcn.h>

#include "lib/kv_std/mydir.h"
#include "lib/kv_std/stdfunctions.h"
#include "resources/resourceimages.h"

StandardFileDialog::StandardFileDialog(QWidget* owner, const QString& caption, const QStringList& filters,
                                       QFileDialog::AcceptMode mode)
    : QFileDialog(owner, caption), m_filters(filters) {
  setAcceptMode(mode);
  setNameFilters(filters);
}

int StandardFileDialog::INDEX() const { return int(m_filters.indexOf(selectedNameFilter())) + 1; }

void addStatusIconPlace(QStatusBar* bar, const QString& name, bool permanent) {
  auto* place = new QLabel(bar);
  place->setObjectName(name.toUpper() + QStringLiteral("_ICON"));
  place->hide();
  if (permanent) bar->addPermanentWidget(place);
  else bar->insertWidget(0, place);
}

QIcon SETICON(QStatusBar* bar, const QIcon& icon, const QString& item) {
  QLabel* place = bar ? bar->findChild<QLabel*>(item.toUpper() + QStringLiteral("_ICON")) : nullptr;
  if (!place) return icon;
  if (icon.isNull()) {
    place->clear();
    place->hide();
  } else {
    place->setPixmap(icon.pixmap(16, 16));
    place->show();
  }
  return icon;
}

QPixmap MLICON(const QString& name, QSize size) { return ResourceBitmap(name, size); }
QPixmap ICOSB_USER() { return MLICON(QStringLiteral("icoSB_User"), QSize(16, 16)); }

WINDLLVERSION::WINDLLVERSION(const QString& libraryName) { setDLLNAME(libraryName); }

void WINDLLVERSION::setDLLNAME(const QString& libraryName) {
  m_name = libraryName;
  void* handle = dlopen(libraryName.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
  if (!handle) return;
  struct VersionInfo {
    quint32 size, major, minor, build, platform;
  } info{20, 0, 0, 0, 0};
  using GetVersion = int (*)(VersionInfo*);
  if (auto get = reinterpret_cast<GetVersion>(dlsym(handle, "DllGetVersion")); get && get(&info) == 0) {
    m_major = info.major;
    m_minor = info.minor;
    m_build = info.build;
    m_platform = info.platform;
  }
  dlclose(handle);
}

void INFOBEEP() { MessageBeep(0x40); }
void WARNINGBEEP() { MessageBeep(0x30); }
void ERRORBEEP() { MessageBeep(0x10); }

QString MYGCDUMP(int) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  QString text = QStringLiteral("Number of Active References: %1\r\n").arg(windows.size());
  int n = 0;
  for (QWidget* w : windows) {
    ++n;
    debug(n);
    text += QStringLiteral("%1:").arg(n) + QStringLiteral("Created by : RegisterKid()") +
            QStringLiteral(" Var. Type  : OBJECT") +
            QStringLiteral(" Dyn. Addr. : 0x%1").arg(quintptr(w), 0, 16) +
            QStringLiteral(" Size (bytes): %1").arg(w->findChildren<QObject*>().size()) +
            QStringLiteral(" Ref. Addr. : 0x%1").arg(quintptr(w->metaObject()), 0, 16) +
            QStringLiteral(" Value      : %1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()) +
            QStringLiteral("\r\n");
  }
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  return text;
}

QList<QVariantList> LB_DATEIENFILL(const QString& folder, const QString& mask) {
  QString path = folder.trimmed();
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
    path += QLatin1Char('\\');
  const QList<QVariantList> rows = MyDir(path + mask.toUpper());
  if (!rows.isEmpty()) return rows;
  const QString placeholder = mask.contains(QStringLiteral("DWG"), Qt::CaseInsensitive) ? QStringLiteral("[NAMENLOS]")
                                                                                        : QStringLiteral("[keine]");
  return {QVariantList{placeholder, 0, QString(), QString(), QString()}};
}

QString ASKDWGFILE(QWidget* owner) {
  StandardFileDialog dialog(owner, QStringLiteral("Zeichnung wählen"), {QStringLiteral("AutoCAD-Zeichnungen (*.DWG *.dwg)")});
  dialog.setFileMode(QFileDialog::ExistingFile);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                : QString();
}

bool LASTCHARVALID(const QString& text) {
  static const QString allowed =
      QStringLiteral("-_1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  return !text.isEmpty() && allowed.contains(text.back());
}
