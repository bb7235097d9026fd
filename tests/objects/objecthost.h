#pragma once
// A small object table and a stand-in for the object-management window, for
// the tests of the object commands: the table has the fields the commands
// read (key number, parent link, name, kind, own command, a memo) and the
// orders CODE_NR and PARENTID; the host keeps a tree built from the parent
// links and records what the commands asked of the window.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>
#include <memory>

#include "lib/kv_server/myserver.h"
#include "objects/commands/objectwindowhost.h"

namespace objecttest {

struct Row {
  Row(QString c, QString p = QStringLiteral("0000000000"), QString n = {}, int k = 1, QString ob = QStringLiteral("0"),
      QString bf = {}, QString m = {})
      : code(std::move(c)), parent(std::move(p)), name(std::move(n)), kind(k), objbef(std::move(ob)),
        befehl(std::move(bf)), memo(std::move(m)) {}
  QString code;
  QString parent = QStringLiteral("0000000000");
  QString name;
  int kind = 1;
  QString objbef = QStringLiteral("0");
  QString befehl;
  QString memo;
};

// Creates OBJEKTE.DBF (with .FPT and .CDX) in `folder`, its key numbers
// `codeWidth` wide; returns its path.
QString createObjectTable(const QString& folder, const QList<Row>& rows, const QString& name = QStringLiteral("OBJEKTE"),
                          int codeWidth = 10);

class Host : public QWidget, public ObjectWindowHost {
public:
  explicit Host(const QString& tablePath);
  ~Host() override;

  QWidget* hostWindow() override { return this; }
  MyServer* objectTable() override { return m_table.get(); }
  bool saveQuestion() override;
  bool storeRecord() override;
  void markTreeRebuild() override { treeRebuild = true; }
  // A store asked to rebuild while held rebuilds at the release.
  void holdRebuild() override { held = true; }
  void releaseRebuild() override;
  void newObject(const QString& key, const QVariantList& values) override;
  void showKeyNumber(const QString& key) override { shownKey = key; }
  void focusName() override { ++focusCalls; }
  QTreeWidget* objectTree() override { return m_tree; }
  QString itemName(const QTreeWidgetItem* item) const override;
  QTreeWidgetItem* itemByName(const QString& name) const override;
  void rebuildTree() override;
  void selectTreeItem(const QString& name) override;
  void refreshDesignationServer() override { ++refreshes; }

  // The answer of the next save questions (true: the record may be left).
  bool saveAnswer = true;
  // False: the next stores fail as a window's store that could not write
  // (nothing is stored).
  bool storeAnswer = true;
  int saveQuestions = 0;
  int stores = 0;
  int rebuilds = 0;
  int refreshes = 0;
  int focusCalls = 0;
  bool treeRebuild = false;
  bool held = false;
  // Whether a rebuild ran inside a disk::Operation (it talks to other
  // programs, which must not wait for the operation's disk).
  bool rebuiltUnderOperation = false;
  QString shownKey;
  QStringList selected; // names selected, in order
  struct NewCall {
    QString key;
    QVariantList values;
  };
  QList<NewCall> newCalls;

  // The trimmed field of the record with that key number ("" when none).
  QString fieldOf(const QString& code, const QString& field);
  QString currentCode() const { return m_table->FieldGetTrim(QStringLiteral("CODE_NR")); }

private:
  std::unique_ptr<MyServer> m_table;
  QTreeWidget* m_tree;
};

} // namespace objecttest
