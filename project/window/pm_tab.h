#pragma once
// A file page of the project window: the files of one project folder that
// match the page's mask. The project window creates five of them and hands
// each its folder, mask, name, image list and item picture.
#include <QIcon>
#include <QList>

#include "frame/shell/mytabcontrol.h"

class PM_TAB : public MYDATATABWINDOW {
  Q_OBJECT
  Q_PROPERTY(QString PFAD READ PFAD WRITE setPFAD)
  Q_PROPERTY(QString TYP READ TYP WRITE setTYP)
  Q_PROPERTY(QString NAME READ NAME WRITE setNAME)
  Q_PROPERTY(int ICONINDEX READ ICONINDEX WRITE setICONINDEX)
  Q_PROPERTY(QString STARTDATEI READ STARTDATEI WRITE setSTARTDATEI)
public:
  // `library` is the language library the page takes its texts from.
  explicit PM_TAB(QWidget* owner, const QString& library = QString());

  QString PFAD() const { return m_pfad; }
  void setPFAD(const QString& folder) { m_pfad = folder; }
  QString TYP() const { return m_typ; }
  void setTYP(const QString& mask) { m_typ = mask; }
  QString NAME() const { return m_name; }
  void setNAME(const QString& name) { m_name = name; }
  int ICONINDEX() const { return m_iconIndex; }
  void setICONINDEX(int image) { m_iconIndex = image; }
  QString STARTDATEI() const { return m_startDatei; }
  void setSTARTDATEI(const QString& file) { m_startDatei = file; }
  const QList<QIcon>& IMAGELIST() const { return m_images; }
  void setIMAGELIST(const QList<QIcon>& images) { m_images = images; }
  QString library() const { return m_library; }

  Q_INVOKABLE void CREATELISTVIEWCOLUMNS();
  Q_INVOKABLE void CREATELISTVIEWITEMS();
  // Opens the start file, else the selected file.
  Q_INVOKABLE void PB_BEARBEITEN();

private:
  QString m_library, m_pfad, m_typ, m_name, m_startDatei;
  QList<QIcon> m_images;
  int m_iconIndex = 0;
};
