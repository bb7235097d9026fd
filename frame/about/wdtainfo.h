#pragma once
// The About window "Über Civitect": the film of the splash on the left, on
// the right the version, the file dates of the program and the CAD side, the
// notice line and the contact block.
#include <QWidget>

class QLabel;

class WDTAINFO : public QWidget {
  Q_OBJECT
public:
  explicit WDTAINFO(QWidget* owner = nullptr);

  // Ends the window (the OK button).
  Q_INVOKABLE void PBOK() { close(); }

  QLabel* FT_VERSION() const { return m_version; }
  QLabel* FTDETAIL() const { return m_detail; }
  QLabel* notice() const { return m_notice; }
  QLabel* credit() const { return m_credit; }
  QWidget* OCXFILM() const { return m_film; }
  bool filmPlays() const { return m_filmPlays; }

private:
  QLabel* m_version = nullptr;
  QLabel* m_detail = nullptr;
  QLabel* m_notice = nullptr;
  QLabel* m_credit = nullptr;
  QWidget* m_film = nullptr;
  bool m_filmPlays = false;
};

// Creates the About window for `owner` (none: a window of its own) and shows
// it without waiting; answers the window.
WDTAINFO* SHOWINFOWINDOW(QWidget* owner);

// "DB: <date of CIVITECT.EXE> (2003016) CAD: <date of CIVITECT.VLX>".
QString fileDateLine();
// The four lines of the memory information, joined by CR LF.
QString memoryInformation();
