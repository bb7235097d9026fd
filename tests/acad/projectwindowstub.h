#pragma once
// The project window as the start-drawing dialog sees it: the properties
// CZEICHNUNG (the drawing's name; "vorher" until the dialog writes it) and
// LPROTOTYP (use the template).
#include <QWidget>

class ProjectWindowStub : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString CZEICHNUNG READ CZEICHNUNG WRITE setCZEICHNUNG)
  Q_PROPERTY(bool LPROTOTYP READ LPROTOTYP WRITE setLPROTOTYP)
public:
  QString CZEICHNUNG() const { return m_zeichnung; }
  void setCZEICHNUNG(const QString& name) { m_zeichnung = name; }
  bool LPROTOTYP() const { return m_prototyp; }
  void setLPROTOTYP(bool use) { m_prototyp = use; }

  QString m_zeichnung = QStringLiteral("vorher");
  bool m_prototyp = false;
};
