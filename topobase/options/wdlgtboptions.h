#pragma once
// The text options dialog "Topobase-Optionen": per text category the text
// style and height of the labels that the display-model generation writes.
// The values are stored in the registry as the user goes: choosing another
// category stores the shown values into the category left, OK stores the
// shown category's; "Abbrechen" (and Escape) writes back every category's
// values of the opening, while the close box keeps what was stored. The
// height is stored as typed ("2,5" too) when it is a number of 0 or more
// or empty; any other text is refused with a box before anything of the
// category is stored. Values the registry refuses are told in a box too.
// Either way the dialog stays on them (the category left is shown again,
// OK does not end it).
#include <QList>
#include <QPair>
#include <QStringList>

#include "lib/kv_class/mydialogwindow.h"

namespace Ui { class WDLGTBOPTIONS_VO; }

class wdlgTBOptions : public MyDialogWindow {
  Q_OBJECT
public:
  explicit wdlgTBOptions(QWidget* owner);
  ~wdlgTBOptions() override;

  // Shows the values of the category chosen in the combo box, "Standard"
  // and "1" in place of empty ones.
  Q_INVOKABLE void SetValues();
  // A category chosen: the shown values go to the category shown last.
  Q_INVOKABLE void ListboxSelect();
  Q_INVOKABLE void pbOK();
  Q_INVOKABLE void pbCancel();

  Ui::WDLGTBOPTIONS_VO* form() const { return m_ui; }

protected:
  // The close box ends the dialog and keeps what was stored (Escape is
  // "Abbrechen", as in every dialog).
  void closeEvent(QCloseEvent* event) override;

private:
  // Stores the shown values into `category`; whether they were stored
  // (a height that is no number, or a write the registry refuses, is told
  // in a box).
  bool storeShown(const QString& category);

  Ui::WDLGTBOPTIONS_VO* m_ui;
  QStringList m_categories;
  QList<QPair<QString, QString>> m_opening; // style and height per category
  QString m_shownLast;
};
