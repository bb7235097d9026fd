#pragma once
// A work folder with the project table and two projects, "Nord" and "Süd",
// whose six directories lie below <tmp>/Projekte/<name>/ (CAD for drawings
// and raster, SACHDAT, TEXTE, TABELLEN, MULTIMEDIA), the shell window, and
// the project window of "Nord" opened as the shell opens it. The stand-in
// AutoCAD is registered; the tests that talk to AutoCAD bind it.
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QImage>
#include <QMdiSubWindow>
#include <QtEndian>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "project/window/wdtapm.h"
#include "tests/acad/acadfixture.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/testhome.h"

// A drawing file as AutoCAD writes one: the header, then a preview section
// holding `image`.
inline QByteArray drawingWithPreview(const QImage& image) {
  QByteArray bytes("AC1018");
  bytes.append(QByteArray(0x20 - 6, '\0'));
  const quint32 at = quint32(bytes.size());
  qToLittleEndian(at, bytes.data() + cadwidgets::kPreviewAddressOffset);
  bytes.append(cadwidgets::previewSection(cadwidgets::bitmapEntry(image), at));
  return bytes;
}

class ProjectPagesFixture : public StandinFixture {
protected:
  void SetUp() override {
    QString native;
    makeDictionaryWorkFolder(native);
    ASSERT_TRUE(CHKPROJEKTDB());
    projects = testsupport::makeTempDir(QStringLiteral("Projekte"));
    addProject(1001, QStringLiteral("Nord"));
    addProject(1002, QStringLiteral("Süd"));
    registerProjectWindow();
    shell = new MYSHELLWINDOW;
    shell->resize(1200, 800);
    shell->show(); // pages learn that they are shown from the window system
    shell->DATEIPROJEKTBEARBEITEN(QStringLiteral("Nord"));
    ASSERT_EQ(shell->mdiArea()->subWindowList().size(), 1);
    window = qobject_cast<WDTAPM*>(shell->mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    delete shell;
    StandinFixture::TearDown();
  }

  void addProject(int number, const QString& name) {
    const QString base = projects + QLatin1Char('/') + name;
    PM_DB table;
    ASSERT_TRUE(table.APPEND());
    table.FIELDPUT(QStringLiteral("P_NR"), number);
    table.FIELDPUT(QStringLiteral("P_NAME"), name);
    const QList<QPair<const char*, const char*>> dirs = {{"Z_PFAD", "CAD"},        {"R_PFAD", "CAD"},
                                                        {"S_PFAD", "SACHDAT"},    {"T_PFAD", "TEXTE"},
                                                        {"K_PFAD", "TABELLEN"},   {"M_PFAD", "MULTIMEDIA"}};
    for (const auto& [field, sub] : dirs) {
      QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
      table.FIELDPUT(QString::fromLatin1(field), winpath::toWindows(base + QLatin1Char('/') + QLatin1String(sub)) + QLatin1Char('\\'));
    }
    ASSERT_TRUE(table.COMMIT());
  }
  // A directory of "Nord", native.
  QString dir(const char* sub) const { return projects + QStringLiteral("/Nord/") + QLatin1String(sub); }
  // The stored field of a project as another reader sees it.
  QString stored(const QString& project, const char* field) const {
    PM_DB table;
    table.SETORDER(1);
    if (!table.SEEKEXACT(project.toUpper())) return QStringLiteral("<no record>");
    return table.FieldGetTrim(QString::fromLatin1(field));
  }

  QString projects; // native
  MYSHELLWINDOW* shell = nullptr;
  WDTAPM* window = nullptr;
};
