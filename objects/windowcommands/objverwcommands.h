#pragma once
// The object commands in the object-management window: registers them as
// commands of WDTAOBJVERW by name (PBSUCHEN, PBSUCHENAME, PBVOR, PBZURUECK,
// PBDRAW, PBCHANGECODE, PBTOPOBASE, PBHELP, CREATEIPDBF, READLINETYPES,
// PBEXPORT, PBIMPORT) and gives every window its tree drag and drop when it
// is first shown. Called once at start-up, beside registerObjectManagement().
#include "objects/commands/objectwindowhost.h"

class WDTAOBJVERW;

void registerObjectCommands();

// ObjectWindowHost over an object-management window.
class ObjVerwHost : public ObjectWindowHost {
public:
  explicit ObjVerwHost(WDTAOBJVERW* window) : m_window(window) {}

  QWidget* hostWindow() override;
  MyServer* objectTable() override;
  bool saveQuestion() override;
  bool storeRecord() override;
  void markTreeRebuild() override;
  void holdRebuild() override;
  void releaseRebuild() override;
  void newObject(const QString& key, const QVariantList& values) override;
  void newObjects(const QList<NewObject>& objects) override;
  void showKeyNumber(const QString& key) override;
  void focusName() override;
  QTreeWidget* objectTree() override;
  QString itemName(const QTreeWidgetItem* item) const override;
  QTreeWidgetItem* itemByName(const QString& name) const override;
  void rebuildTree() override;
  void selectTreeItem(const QString& name) override;
  void refreshDesignationServer() override;

private:
  WDTAOBJVERW* m_window;
};
