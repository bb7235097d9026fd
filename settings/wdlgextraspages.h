#pragma once
// The six pages of the preferences dialog, each on its form (the Qt Designer
// file of the same name with the ending _VO); widget names are the control
// names of the form.
#include <QString>

#include "settings/wdlgextraspage.h"

namespace Ui {
class wdlgExtrasAllgemein_VO;
class wdlgExtrasACAD_VO;
class wdlgExtrasZusatz_VO;
class wdlgExtrasVerzeichnisse_VO;
class wdlgExtrasOnline_VO;
class wdlgExtrasTopobase_VO;
} // namespace Ui

// "Allgemein" (SYSTEM): the end of the program and the edit-field font. As
// long as the store holds no "Allgemein-EditFont", all four values come from
// [Allgemein] of the INI file.
class wdlgExtrasAllgemein : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasAllgemein(wdlgExtras* owner);
  ~wdlgExtrasAllgemein() override;
  void Save() override;
  Ui::wdlgExtrasAllgemein_VO* form() const { return m_ui; }
  // The font choice: "1" Windows standard, "2" fixed pitch, or a stored
  // value no button carries ("3", a custom font), kept until a choice.
  QString fontValue() const;

protected:
  void ButtonClick(QAbstractButton* button) override;

private:
  Ui::wdlgExtrasAllgemein_VO* m_ui;
  QString m_font;
};

// "AutoCAD" (ACAD): template, profile, maximised start, waiting time and the
// folder of the plot-style tables.
class wdlgExtrasACAD : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasACAD(wdlgExtras* owner);
  ~wdlgExtrasACAD() override;
  void Save() override;
  Q_INVOKABLE void PB_Prototyp();
  Q_INVOKABLE void PBStandard();
  Q_INVOKABLE void PBFrei();
  // The free-folder controls follow the plot-style choice.
  Q_INVOKABLE void ChkPlotStilControls();
  Ui::wdlgExtrasACAD_VO* form() const { return m_ui; }
  QString plotStyleValue() const;

protected:
  void ButtonClick(QAbstractButton* button) override;

private:
  Ui::wdlgExtrasACAD_VO* m_ui;
  QString m_plotStyle;
};

// "Zusatz" (ZUSATZ): the raster add-on with its file (one field for both
// add-ons, following the chosen entry), its loading, and the SICAD program.
class wdlgExtrasZusatz : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasZusatz(wdlgExtras* owner);
  ~wdlgExtrasZusatz() override;
  void Save() override;
  Q_INVOKABLE void ListBoxSelect(int index);
  Q_INVOKABLE void PBRaster();
  Q_INVOKABLE void PBSICAD();
  // The file browser of both buttons: the chosen file's Windows path in
  // upper case, empty when cancelled; the work folder is current afterwards.
  static QString SUCHEEXE(QWidget* owner, const QString& text);
  Ui::wdlgExtrasZusatz_VO* form() const { return m_ui; }

protected:
  void ButtonClick(QAbstractButton* button) override;

private:
  Ui::wdlgExtrasZusatz_VO* m_ui;
};

// "Verzeichnisse" (VERZEICHNISSE): the base folder of new projects.
class wdlgExtrasVerzeichnisse : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasVerzeichnisse(wdlgExtras* owner);
  ~wdlgExtrasVerzeichnisse() override;
  void Save() override;
  Q_INVOKABLE void pbZPfad();
  Ui::wdlgExtrasVerzeichnisse_VO* form() const { return m_ui; }

protected:
  void ButtonClick(QAbstractButton*) override {}

private:
  Ui::wdlgExtrasVerzeichnisse_VO* m_ui;
};

// "Online" (ONLINE): the update check at program start and its proxy.
class wdlgExtrasOnline : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasOnline(wdlgExtras* owner);
  ~wdlgExtrasOnline() override;
  void Save() override;
  Q_INVOKABLE void enableProxySettings(bool enable);
  Ui::wdlgExtrasOnline_VO* form() const { return m_ui; }

protected:
  void ButtonClick(QAbstractButton* button) override;

private:
  Ui::wdlgExtrasOnline_VO* m_ui;
};

// "Topobase" (TB): user name, service, prototype folder, TBBASIS.ARX.
class wdlgExtrasTopobase : public wdlgExtrasPage {
  Q_OBJECT
public:
  explicit wdlgExtrasTopobase(wdlgExtras* owner);
  ~wdlgExtrasTopobase() override;
  void Save() override;
  Q_INVOKABLE void PBPrototyp();
  Ui::wdlgExtrasTopobase_VO* form() const { return m_ui; }

private:
  Ui::wdlgExtrasTopobase_VO* m_ui;
};

namespace settings {
// The browsers of the pages: native folders shown, the Windows form handed
// back; empty when cancelled.
QString browseFolder(QWidget* owner, const QString& title, const QString& startFolder);
QString browseFile(QWidget* owner, const QString& caption, const QString& startFolder,
                   const QStringList& filters, const QString& fileName);
} // namespace settings
