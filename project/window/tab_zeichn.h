#pragma once
// The drawings page of the project window: the drawing files of the
// project's drawings folder. The project window hands it its folder, file
// mask, image list and item picture, lets it build its list, and may give it
// a start file to open at once.
#include <QIcon>
#include <QList>

#include "frame/shell/mytabcontrol.h"

class TAB_ZEICHN : public MYDATATABWINDOW {
  Q_OBJECT
  Q_PROPERTY(QString PFAD READ PFAD WRITE setPFAD)
  Q_PROPERTY(QString TYP READ TYP WRITE setTYP)
  Q_PROPERTY(int ICONINDEX READ ICONINDEX WRITE setICONINDEX)
  Q_PROPERTY(QString STARTDATEI READ STARTDATEI WRITE setSTARTDATEI)
public:
  // `library` is the language library the page takes its texts from.
  explicit TAB_ZEICHN(QWidget* owner, const QString& library = QString());

  QString PFAD() const { return m_pfad; }
  void setPFAD(const QString& folder) { m_pfad = folder; }
  QString TYP() const { return m_typ; }
  void setTYP(const QString& mask) { m_typ = mask; }
  int ICONINDEX() const { return m_iconIndex; }
  void setICONINDEX(int image) { m_iconIndex = image; }
  QString STARTDATEI() const { return m_startDatei; }
  void setSTARTDATEI(const QString& file) { m_startDatei = file; }
  const QList<QIcon>& IMAGELIST() const { return m_images; }
  void setIMAGELIST(const QList<QIcon>& images) { m_images = images; }
  QString library() const { return m_library; }

  Q_INVOKABLE void CREATELISTVIEWCOLUMNS();
  Q_INVOKABLE void CREATELISTVIEWITEMS();
  // Opens the start file, else the selected drawing.
  Q_INVOKABLE void PB_BEARBEITEN();

private:
  QString m_library, m_pfad, m_typ, m_startDatei;
  QList<QIcon> m_images;
  int m_iconIndex = 0;
};
