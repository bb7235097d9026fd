#pragma once
// The stand-in's way of letting the user pick objects on the screen
// (SELECTONSCREEN): a dialog listing the drawing's entities, each to tick.
#include <QDialog>
#include <QList>
#include <QPointer>

class AcadEntity;
class QListWidget;

class PickDialog : public QDialog {
  Q_OBJECT
public:
  PickDialog(QWidget* parent, const QList<AcadEntity*>& entities);

  // The entities ticked when the user confirms; none when cancelled.
  QList<AcadEntity*> picked() const;
  // Shows the dialog modally and answers what was picked.
  static QList<AcadEntity*> ask(QWidget* parent, const QList<AcadEntity*>& entities);

private:
  QList<QPointer<AcadEntity>> m_entities; // an entity deleted meanwhile is not picked
  QListWidget* m_list;
};
