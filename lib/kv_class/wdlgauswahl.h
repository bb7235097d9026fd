#pragma once
// The choice dialog, in two forms: a list of texts (Auswahl is the chosen
// text) and the rows of a table with the named fields as columns (NRECNO is
// the chosen record's number). Choosing nothing gives "" and 0. While it is
// open the table's notifications are suspended.
#include <QPointer>
#include <QStringList>

#include "lib/kv_class/mydialogwindow.h"

namespace Ui { class WDLGAUSWAHL_VO; }
class DataSource;

class wdlgAuswahl : public MyDialogWindow {
  Q_OBJECT
public:
  wdlgAuswahl(QWidget* owner, const QString& title, const QStringList& entries);
  wdlgAuswahl(QWidget* owner, const QString& title, DataSource* server, const QStringList& fields,
              const QString& language = {});
  ~wdlgAuswahl() override;

  // Runs the dialog modally; returns 1 when a choice was confirmed.
  int Show();
  QString Auswahl() const { return m_auswahl; }
  int NRECNO() const { return m_recno; }
  QString language() const { return m_language; }

  Q_INVOKABLE void PB_OK();
  Q_INVOKABLE void PB_ABBRUCH();

  Ui::WDLGAUSWAHL_VO* form() const { return m_ui; }

private:
  void init(const QString& title);
  Ui::WDLGAUSWAHL_VO* m_ui;
  QPointer<DataSource> m_server;
  QList<int> m_rows;
  QString m_auswahl;
  QString m_language;
  int m_recno = 0;
};
