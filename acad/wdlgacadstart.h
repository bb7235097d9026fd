#pragma once
// The start-drawing dialog: before the project window creates a drawing it
// asks for the drawing's name and the drawing template (.DWT), with the
// option to ignore the configured template. It writes its answers into its
// owner's properties CZEICHNUNG (the name; empty after a cancel) and
// LPROTOTYP (use the template).
#include "lib/kv_class/mydialogwindow.h"

namespace Ui { class WDLGACADSTART_VO; }

class WDLGACADSTART : public MyDialogWindow {
  Q_OBJECT
  Q_PROPERTY(QString ZEICHNUNGSNAME READ ZEICHNUNGSNAME WRITE setZEICHNUNGSNAME)
  Q_PROPERTY(QString PROTOTYP READ PROTOTYP WRITE setPROTOTYP)
public:
  // Builds the form, proposes the template of the settings (user setting
  // "ACAD-Prototyp", else INI [ACAD] "Prototyp") and centres the dialog.
  explicit WDLGACADSTART(QWidget* owner);
  ~WDLGACADSTART() override;

  QString ZEICHNUNGSNAME() const;
  void setZEICHNUNGSNAME(const QString& name);
  QString PROTOTYP() const;
  QString setPROTOTYP(const QString& templateFile);

  Q_INVOKABLE void PB_OK();
  Q_INVOKABLE void PB_ABBRUCH();
  Q_INVOKABLE void PB_PROTOTYP();
  // The template file chosen in a file-open dialog for `owner`; empty when
  // none was chosen.
  static QString GETACADPROTOTYP(QWidget* owner);

  Ui::WDLGACADSTART_VO* form() const { return m_ui; }

private:
  // The ignore box ticked or not: the template controls follow it.
  void BUTTONCLICK();
  // A user edit of the name or the template field.
  void EDITCHANGE(QObject* control);
  void writeOwner(const char* property, const QVariant& value);

  Ui::WDLGACADSTART_VO* m_ui;
};
