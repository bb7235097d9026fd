#pragma once
// Object management on the demo profile: a work folder with the dictionary
// and the demo master table (the profile "Standard" is its copy), the shell
// window as owner, message boxes answered by a recorder, and a stand-in of
// the designation server "CVFSServ.Application" on a bus connection of its
// own that records what it was asked.
#include <QDBusConnection>
#include <QTreeWidget>
#include <memory>

#include "frame/shell/myshellwindow.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "objects/tree/wdtaobjverw.h"
#include "platform/automation/classregistry.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/kv_server/dictionaryfolder.h"

class FakeDesignationServer : public QObject {
  Q_OBJECT
public:
  Q_INVOKABLE void REFRESHOBJLIST() { calls << QStringLiteral("REFRESHOBJLIST"); }
  Q_INVOKABLE void NOTIFY(int code) { calls << QStringLiteral("NOTIFY %1").arg(code); }
  Q_INVOKABLE void SHOWPOPUP() { calls << QStringLiteral("SHOWPOPUP"); }
  QStringList calls;
};

class ObjectManagementTest : public ::testing::Test {
protected:
  void SetUp() override {
    // AutoCAD is not there: its guarded calls give up after a second
    makeDictionaryWorkFolder(dbk, "[ACAD]\r\nTimeout=1\r\n");
    installDemoMaster(dbk);
    shell = std::make_unique<MYSHELLWINDOW>();
  }
  void TearDown() override {
    delete window;
    shell.reset();
    server.reset();
    if (serverConnection) QDBusConnection::disconnectFromBus(QStringLiteral("cvfsserv"));
    DESTROYGLOBALS();
  }
  WDTAOBJVERW* open(const QString& code = {}, const QString& page = {}) {
    window = new WDTAOBJVERW(shell.get(), code, page);
    return window;
  }
  // The designation server runs (registered and on the bus).
  void startDesignationServer() {
    const QString clsid = QStringLiteral("{5D1F0A22-7C3B-4E55-9A10-3C2B1E0F9D41}");
    const QString progId = QStringLiteral("CVFSServ.Application");
    ASSERT_TRUE(automation::writeClassKeys({{progId, QStringLiteral("CVFSServ")},
                                            {progId + QStringLiteral("\\CLSID"), clsid},
                                            {QStringLiteral("CLSID\\") + clsid, QStringLiteral("CVFSServ")}})
                    .ok);
    serverConnection = true;
    server = std::make_unique<automation::Server>(
        &designation, clsid, QStringList{QStringLiteral("test")},
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cvfsserv")));
    ASSERT_TRUE(server->startUp()) << server->errorString().toStdString();
  }
  QString current(const char* field) const { return window->table()->FieldGetTrim(QLatin1String(field)).trimmed(); }
  QTreeWidgetItem* item(const QString& name) const { return window->itemNamed(name); }
  // Each object stands under the item of the parent's name.
  void expectParents(std::initializer_list<std::pair<const char*, const char*>> pairs) const {
    for (const auto& [code, parent] : pairs) {
      QTreeWidgetItem* i = item(QString::fromLatin1(code));
      ASSERT_TRUE(i && i->parent()) << code;
      EXPECT_EQ(WDTAOBJVERW::itemName(i->parent()), QString::fromLatin1(parent)) << code;
    }
  }

  QString dbk;
  std::unique_ptr<MYSHELLWINDOW> shell;
  WDTAOBJVERW* window = nullptr;
  ui::MessageBoxRecorder boxes;
  FakeDesignationServer designation;
  std::unique_ptr<automation::Server> server;
  bool serverConnection = false;
};
