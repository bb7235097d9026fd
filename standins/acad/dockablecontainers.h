#pragma once
// "AutoCAD.AcadDockableContainers": AutoCAD's collection of dockable windows
// that host a control, served by the stand-in's process under its own class
// id. A container keeps its caption, the control's ProgID and the server
// object handed to it.
#include <QList>
#include <QObject>
#include <QVariant>

class AcadApplication;

class AcadDockableContainer : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString CAPTION READ CAPTION WRITE setCAPTION)
  Q_PROPERTY(QString PROGID READ PROGID)
  Q_PROPERTY(QVariant SERVER READ SERVER)
  Q_PROPERTY(int PROPPAGESSHOWN READ PROPPAGESSHOWN)

public:
  AcadDockableContainer(AcadApplication* app, QString progId, QObject* parent);

  QString CAPTION();
  void setCAPTION(const QString& caption);
  QString PROGID();
  // The object last given to NEWSERVER (NIL before).
  QVariant SERVER();
  // How often the property pages were shown.
  int PROPPAGESSHOWN();

  // 0 (S_OK) when `progId` is the hosted control's, else E_NOINTERFACE. The
  // receiving argument is not written.
  Q_INVOKABLE qint64 QUERYINTERFACE(const QString& progId, const QVariant& receiver);
  Q_INVOKABLE void SHOWPROPPAGES();
  Q_INVOKABLE void NEWSERVER(const QVariant& server);

private:
  AcadApplication* m_app;
  QString m_progId;
  QString m_caption;
  QVariant m_server;
  int m_propPagesShown = 0;
};

class AcadDockableContainers : public QObject {
  Q_OBJECT
  Q_PROPERTY(int COUNT READ COUNT)

public:
  explicit AcadDockableContainers(AcadApplication* app, QObject* parent = nullptr);

  int COUNT();
  // By position, from 0.
  Q_INVOKABLE QObject* ITEM(const QVariant& index);
  // A new container hosting the control `progId`.
  Q_INVOKABLE QObject* ADD(const QString& progId);

private:
  AcadApplication* m_app;
  QList<AcadDockableContainer*> m_containers;
};
