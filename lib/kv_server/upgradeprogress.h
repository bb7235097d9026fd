#pragma once
// What a structure upgrade reports while it fills a rebuilt table: the
// progress dialog's members and the text of the shell's status bar. The
// window layer installs a factory that makes its dialog; without one the
// upgrade runs silently.
#include <QString>
#include <functional>
#include <memory>

class StructureUpgradeProgress {
public:
  virtual ~StructureUpgradeProgress() = default;
  virtual void ANZAHLDATEIEN(int count) = 0; // fields to add
  virtual void ANZAHLSAETZE(int count) = 0;  // records to fill
  virtual void show() = 0;
  virtual void DATEI(const QString& text) = 0;
  virtual void UPDATEBARDATEI(int position) = 0;
  virtual void SATZ(const QString& text) = 0;
  virtual void UPDATEBARSATZ(int position) = 0;
  virtual void statusText(const QString& text) = 0;
  virtual void ENDDIALOG() = 0;
};

using StructureUpgradeProgressFactory = std::function<std::unique_ptr<StructureUpgradeProgress>()>;
// Installs the factory; returns the previous one.
StructureUpgradeProgressFactory setStructureUpgradeProgressFactory(StructureUpgradeProgressFactory factory);
std::unique_ptr<StructureUpgradeProgress> makeStructureUpgradeProgress();
