#pragma once
// The page "Layer": the four layer sets on which the CAD side places an
// object's elements, the boundaries (G), the black/white version (S), the
// colour version (F) and the elements of both (N); each with its layer name,
// AutoCAD colour, line type, line-type factor, line weight and plot flag.
//
// Layer names are checked as they are typed: the first refused character is
// named in a box and taken out, with the outer blanks. Colours come from
// the AutoCAD colour dialog (stored right-aligned in three characters) or
// as typed, line types from the window's list or as typed. The line weights
// are AutoCAD's 25 (hundredths of a millimetre, -1 "Vorgabe"); "2.11 mm" is
// stored as 211, and an older record's 210 shows as "2.11 mm". Under
// AutoCAD release 14 the line weights and plot flags are hidden and left
// as stored. Only the sets the object's kind and display kinds use are
// enabled.
#include "objects/display/objverwpage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
namespace Ui {
class WDTAOBJVERWLAYER_VO;
}

class WDTAOBJVERWLAYER : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWLAYER(QWidget* owner, int id = 0);
  ~WDTAOBJVERWLAYER() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;

  // The line-type buttons: the line-type choice into the set's edit and field.
  Q_INVOKABLE void PBSUCHELTPGRENZEN();
  Q_INVOKABLE void PBSUCHELTPSW();
  Q_INVOKABLE void PBSUCHELTPFARBE();
  Q_INVOKABLE void PBSUCHELTPNEUTRAL();
  // The colour buttons: the AutoCAD colour dialog into the set's edit and field.
  Q_INVOKABLE void PBLAYERCLRGRENZEN();
  Q_INVOKABLE void PBLAYERCLRSW();
  Q_INVOKABLE void PBLAYERCLRFARBE();
  Q_INVOKABLE void PBLAYERCLRNEUTRAL();

  // A set (its group box and everything in it) usable or not; nothing
  // happens while the group box already has that state.
  Q_INVOKABLE void ENABLEGRENZEN() { switchSet(0, true); }
  Q_INVOKABLE void DISABLEGRENZEN() { switchSet(0, false); }
  Q_INVOKABLE void ENABLESW() { switchSet(1, true); }
  Q_INVOKABLE void DISABLESW() { switchSet(1, false); }
  Q_INVOKABLE void ENABLEFARBE() { switchSet(2, true); }
  Q_INVOKABLE void DISABLEFARBE() { switchSet(2, false); }
  Q_INVOKABLE void ENABLENEUTRAL() { switchSet(3, true); }
  Q_INVOKABLE void DISABLENEUTRAL() { switchSet(3, false); }

  // The line weights in list order: shown text and stored value.
  static const QList<std::pair<const char*, int>>& lineWeights();
  // The 43 characters a layer name may not hold, in the order checked.
  static const QString& refusedCharacters();

  Ui::WDTAOBJVERWLAYER_VO* ui() const { return m_ui; }

protected:
  void EDITCHANGE(QWidget* control) override;
  void BUTTONCLICK(QAbstractButton* button) override;
  void showEvent(QShowEvent* event) override;

private:
  // One layer set's controls and fields, G, S, F, N.
  struct Set {
    QGroupBox* group;
    QLineEdit *name, *colour, *lineType;
    QComboBox* weight;
    QCheckBox* plot;
    const char *colourField, *lineTypeField, *weightField, *plotField;
  };
  void switchSet(int set, bool enabled);
  void chooseColour(const Set& set);
  void loadWeightsAndPlots();
  // The layer-name check; true when the text was corrected.
  bool checkLayerName(QLineEdit* edit);

  Ui::WDTAOBJVERWLAYER_VO* m_ui;
  QList<Set> m_sets;
};
