#pragma once
// The page "Schraffur": the hatch pattern files (*.PAT) along the AutoCAD
// support path, the patterns of the file chosen, and the two sub-pages that
// edit the hatch (WDTAOBJVERWSCHRAFF_SW) and the edge hatch
// (WDTAOBJVERWSCHRAFF_RA) of an area in its black/white or colour version;
// "&Schraffurgenerator" starts the CAD side's hatch-pattern generator. The
// page itself writes no field.
//
// The file list shows each file found (a name found in two folders twice),
// its entry keeping the folder made absolute; an empty support-path entry
// is no folder. The pattern list shows "name (description)" or the bare
// name, its entry keeping the name. A double-click hands the pattern to
// both sub-pages, the hatch sub-page first. The previews show the pattern an
// object names from the file chosen or, where that lacks it or none is
// chosen, from the first listed file that defines it; pattern files are read
// once and again only when they change.
//
// Which sub-page shows: the edge hatch's when either version of MODE is
// "RA", else the hatch's; chosen afresh on every record notice (3), while
// the version buttons switch between them while the record stays (the
// once-a-second re-check keeps their choice). An area with one hatched
// version presses and fixes that version; with two the version last chosen
// stays. Anything else disables the page and hides both sub-pages.
#include "objects/display/objverwpage.h"

class QAbstractButton;
class QListWidgetItem;
class WDTAOBJVERWSCHRAFF_SW;
class WDTAOBJVERWSCHRAFF_RA;
namespace Ui {
class WDTAOBJVERWSCHRAFF_VO;
}

class WDTAOBJVERWSCHRAFF : public OBJVERWTABPAGE {
  Q_OBJECT
  Q_PROPERTY(QString CSCHRAFFURDATEI READ CSCHRAFFURDATEI)
public:
  explicit WDTAOBJVERWSCHRAFF(QWidget* owner, int id = 0);
  ~WDTAOBJVERWSCHRAFF() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  // The file list from the support path.
  Q_INVOKABLE void FILLFILELIST();
  // The pattern list from the pattern file `path` (read only); empty when
  // the file cannot be read.
  Q_INVOKABLE void READSCHRAFFMUSTER(const QString& path);
  Q_INVOKABLE void PBLISTE();
  // Shows AutoCAD and sends it "schraffgen ".
  Q_INVOKABLE void PBSCGEN();
  // The pattern file chosen last: folder and file name.
  QString CSCHRAFFURDATEI() const { return m_patternFile; }
  // The pattern file whose pattern `name` the previews show: the file chosen
  // last when it defines the name, else the first file of the file list in
  // support-path order that does (so an object shows its hatch before any
  // file is chosen); empty when none does.
  QString patternFileOf(const QString& name) const;

  WDTAOBJVERWSCHRAFF_SW* hatchPage() const { return m_hatch; }
  WDTAOBJVERWSCHRAFF_RA* edgeHatchPage() const { return m_edgeHatch; }
  Ui::WDTAOBJVERWSCHRAFF_VO* ui() const { return m_ui; }

protected:
  // The version buttons.
  void BUTTONCLICK(QAbstractButton* button) override;
  void showEvent(QShowEvent* event) override;

private:
  // A file chosen in the file list, a pattern double-clicked.
  void LISTBOXSELECT(QListWidgetItem* item);
  void LISTBOXCLICK(QListWidgetItem* item);
  void setVersion(const QString& mode);
  void showSubPage(bool edgeHatch);
  void pressVersion(bool blackWhite, bool colour);

  Ui::WDTAOBJVERWSCHRAFF_VO* m_ui;
  WDTAOBJVERWSCHRAFF_SW* m_hatch = nullptr;
  WDTAOBJVERWSCHRAFF_RA* m_edgeHatch = nullptr;
  QString m_patternFile;
  QStringList m_pathFiles; // the listed files (folder and name) in support-path order
  bool m_edgeHatchShown = false; // LRAGEZEIGT: the check chose the edge-hatch sub-page
  bool m_hatchShown = false;     // LSWGEZEIGT: the check chose the hatch sub-page
  bool m_filling = false;
};
