#pragma once
// What a structure upgrade reports while it fills a rebuilt table: the
// progress dialog's members and the text of the shell's status bar. The
// window layer installs a factory that makes its dialog; without one the
// upgrade runs silently.
#include <QString>
#include <functional>
#include <memory>

// Every member does nothing unless overridden: the silent upgrade.
class StructureUpgradeProgress {
public:
  virtual ~StructureUpgradeProgress() = default;
  virtual void ANZAHLDATEIEN(int /*count*/) {} // fields to add
  virtual void ANZAHLSAETZE(int /*count*/) {}  // records to fill
  virtual void show() {}
  virtual void DATEI(const QString& /*text*/) {}
  virtual void UPDATEBARDATEI(int /*position*/) {}
  virtual void SATZ(const QString& /*text*/) {}
  virtual void UPDATEBARSATZ(int /*position*/) {}
  virtual void statusText(const QString& /*text*/) {}
  virtual void ENDDIALOG() {}
};

using StructureUpgradeProgressFactory = std::function<std::unique_ptr<StructureUpgradeProgress>()>;
// Installs the factory; returns the previous one.
StructureUpgradeProgressFactory setStructureUpgradeProgressFactory(StructureUpgradeProgressFactory factory);
std::unique_ptr<StructureUpgradeProgress> makeStructureUpgradeProgress();
