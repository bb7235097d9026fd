#pragma once
// The stand-in's way of letting the user pick objects on the screen: a
// dialog listing the drawing's entities, each to tick (SELECTONSCREEN), or
// one to choose (the object of a command of the Civitect menu).
#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class AcadEntity;
class QListWidget;
class QPushButton;
struct EntityData;

class PickDialog : public QDialog {
  Q_OBJECT
public:
  // What a row shows behind the entity's description (may be empty).
  using Note = std::function<QString(const EntityData&)>;

  PickDialog(QWidget* parent, const QList<AcadEntity*>& entities);
  // One entity to choose: no ticks, "Auswählen" once a row is chosen, a
  // double click chooses it at once.
  PickDialog(QWidget* parent, const QList<AcadEntity*>& entities, const QString& prompt, const Note& note);

  // The entities ticked (or the one chosen) when the user confirms; none when cancelled.
  QList<AcadEntity*> picked() const;
  // Shows the dialog modally and answers what was picked.
  static QList<AcadEntity*> ask(QWidget* parent, const QList<AcadEntity*>& entities);
  // Shows the one-entity dialog modally: the entity chosen, null when cancelled.
  static AcadEntity* askOne(QWidget* parent, const QList<AcadEntity*>& entities, const QString& prompt,
                            const Note& note);

private:
  void build(const QString& title, const QString& prompt, const Note& note);

  bool m_one = false;
  QList<QPointer<AcadEntity>> m_entities; // an entity deleted meanwhile is not picked
  QListWidget* m_list;
  QPushButton* m_ok = nullptr;
};
