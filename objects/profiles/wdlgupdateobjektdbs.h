#pragma once
// The progress dialog of the profile upgrade, which the structure upgrade of
// the table dictionary borrows: the profile (or field) being worked on with
// its bar, and the object (or record) with its bar. Not modal.
#include <memory>

#include "lib/kv_class/mydialogwindow.h"
#include "lib/kv_server/upgradeprogress.h"

namespace Ui { class WDLGUPDATEOBJEKTDBS_VO; }
class QProgressBar;
class QLabel;

class WDLGUPDATEOBJEKTDBS : public MyDialogWindow {
  Q_OBJECT
public:
  // Both bars run from 1 to 100.
  explicit WDLGUPDATEOBJEKTDBS(QWidget* owner = nullptr);
  ~WDLGUPDATEOBJEKTDBS() override;

  void setANZAHLDATEIEN(quint32 count) { m_files = count; }
  void setANZAHLSAETZE(quint32 count) { m_records = count; }
  // "Ich bearbeite das Profil: " / "Ich bearbeite das Objekt: " + text.
  void setDATEI(const QString& text);
  void setSATZ(const QString& text);
  // Lets waiting events run, then puts the bar at n * 100 / total.
  Q_INVOKABLE bool UPDATEBARDATEI(int n);
  Q_INVOKABLE bool UPDATEBARSATZ(int n);

  QLabel* FTDATEI() const;
  QLabel* FTSATZ() const;
  QProgressBar* BARDATEI() const;
  QProgressBar* BARSATZ() const;

private:
  Ui::WDLGUPDATEOBJEKTDBS_VO* m_ui;
  quint32 m_files = 0;
  quint32 m_records = 0;
};

// The dialog as the upgrades report to it; installed as the structure
// upgrade's progress by registerProfileWindows().
class UpgradeProgressDialog : public StructureUpgradeProgress {
public:
  UpgradeProgressDialog();
  ~UpgradeProgressDialog() override;
  WDLGUPDATEOBJEKTDBS* dialog() const { return m_dialog.get(); }

  void ANZAHLDATEIEN(int count) override { m_dialog->setANZAHLDATEIEN(quint32(std::max(count, 0))); }
  void ANZAHLSAETZE(int count) override { m_dialog->setANZAHLSAETZE(quint32(std::max(count, 0))); }
  void show() override;
  void DATEI(const QString& text) override { m_dialog->setDATEI(text); }
  void UPDATEBARDATEI(int position) override { m_dialog->UPDATEBARDATEI(position); }
  void SATZ(const QString& text) override { m_dialog->setSATZ(text); }
  void UPDATEBARSATZ(int position) override { m_dialog->UPDATEBARSATZ(position); }
  void statusText(const QString& text) override;
  void ENDDIALOG() override { m_dialog->ENDDIALOG(0); }

private:
  std::unique_ptr<WDLGUPDATEOBJEKTDBS> m_dialog;
};
