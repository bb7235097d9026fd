#pragma once
// The edge-hatch sub-page of the hatch page: pattern name (HPNAME,
// HPNAME_F), angle (HPANG, HPANG_F), number of intervals (RA_INTER,
// RA_INTER_F), interval distance (RA_ABST, RA_ABST_F), start and end factor
// (RA_AFAKT, RA_AFAKT_F, RA_EFAKT, RA_EFAKT_F) of an area drawn with an
// edge hatch. Everything is bound to its field; a picked pattern shows in
// the shown version's name edit and the preview, and the hatch sub-page,
// which receives it first, stores it.
#include "objects/layers/hatchsubpage.h"

namespace Ui {
class WDTAOBJVERWSCHRAFF_RA_VO;
}

class WDTAOBJVERWSCHRAFF_RA : public HATCHSUBPAGE {
  Q_OBJECT
public:
  WDTAOBJVERWSCHRAFF_RA(MyDataWindow* owner, int placeholderId);
  ~WDTAOBJVERWSCHRAFF_RA() override;

  void SETSCHRAFFURNAME(const QString& name) override;
  Ui::WDTAOBJVERWSCHRAFF_RA_VO* ui() const { return m_ui; }

private:
  Ui::WDTAOBJVERWSCHRAFF_RA_VO* m_ui;
};
