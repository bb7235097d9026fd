#pragma once
// The profile join: copies the objects of one profile's table into
// another's. Every source object whose key number the target lacks is
// appended with every field both tables have; an object both have is
// overwritten only when the user asked for it and the source marks it
// (USERMODD). Objects are matched by the whole key number, upper-cased.
// Nothing is deleted, the source is not changed. An object the target
// refuses, also one whose key number or own command could not stand on
// AutoCAD's command line (the target's dbFestsetz refuses it), is not taken
// and is named.
#include <QString>
#include <QStringList>
#include <functional>

#include "lib/kv_class/mydialogwindow.h"

namespace Ui { class WDLGOBJPROFJOIN_VO; }
class DataSource;
class QListWidget;
class QListWidgetItem;
class QProgressBar;

struct ProfileJoinOutcome {
  bool opened = false; // both tables open, the target with its key-number order
  QString error;       // why not
  int visited = 0;
  int appended = 0;    // stored
  int overwritten = 0; // stored
  QStringList notStored; // key numbers of the objects the target refused
  QString notStoredReason; // the first reason
};

// Joins the table `sourceBase` into `targetBase` (base names in `folder`,
// native with a closing "/"). `progress` gets the percentage after each
// source object.
ProfileJoinOutcome joinProfileTables(const QString& folder, const QString& sourceBase, const QString& targetBase,
                                     bool takeUserChanges, const std::function<void(int)>& progress = {});

// The join dialog; its owner is the object-profile manager, whose profile
// list fills both lists. A profile whose DATEI names no table of the work
// folder (profileTableName) is not joined: a box names it and its DATEI.
class WDLGOBJPROFJOIN : public MyDialogWindow {
  Q_OBJECT
public:
  explicit WDLGOBJPROFJOIN(QWidget* owner, DataSource* profiles = nullptr);
  ~WDLGOBJPROFJOIN() override;

  Q_INVOKABLE void INITLISTBOX();
  Q_INVOKABLE void LISTBOXSELECT();
  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBCANCEL();

  QListWidget* LSTQUELLPROFIL() const;
  QListWidget* LSTZIELPROFIL() const;
  QProgressBar* PROGBJOIN() const;
  Ui::WDLGOBJPROFJOIN_VO* form() const { return m_ui; }

private:
  Ui::WDLGOBJPROFJOIN_VO* m_ui;
  DataSource* m_profiles;
};
