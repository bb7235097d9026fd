#pragma once
// The data window: a window over one table (its table server, `SERVER`) with
// a form view and a table (browse) view.
//
// Controls of the form whose object names equal field names of the server
// (without case) are bound to those fields: they show the current record and
// what the user types or picks goes into the record buffer (only user edits
// write; loading a record into the controls never does). Writing the edits
// is the server's SAVERECORD, under the record lock: a record another
// workstation deleted or changed in the same fields meanwhile is settled
// there (the buffered table server).
//
// A bound control never holds what its field cannot store (the server's
// valueRefusal): a text edit of a character field takes no more characters
// than the field holds (a key typed beyond is not taken; a longer text
// pasted or dropped is refused with the box that names field and value), a
// text or memo edit takes no letter the tables' code page lacks (refused
// with that box, typed or pasted; fieldedit.h), a text the table's own
// rules refuse (ruleRefusal) is refused with its box at every key, a choice
// that does not fit is refused with that box, and the control shows the
// field again. An edit
// with a number template (sleStandard) refuses, with that box, every key,
// paste or drop that leaves it with no number or one beyond the template's
// places; what fits goes to a text field with the point as its decimal
// mark, whether a comma or a point was typed. What is typed into a number or date edit goes to the
// field as typed when it is no number (or has more decimals than the field)
// or no date; the table refuses it with that box when the record is
// written, and nothing of the record is stored. The same holds for the
// browse view's in-place edits and for values a page or a dialog puts
// through FIELDPUT. The server's
// notifications refresh the controls and the browse view of every window
// attached to it. The browse view edits in place; each edit is written at
// once under the record lock.
//
// Push buttons of the form run the window's method named like the button;
// menu items and tool-bar buttons of the window's own menu run its method of
// their event name or open the window class of that name (platform/ui
// dispatch).
#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include "lib/kv_class/datasource.h"

class QAbstractButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class DataSourceModel;

class MyDataWindow : public QMainWindow {
  Q_OBJECT
public:
  enum View { FORMVIEW = 0, BROWSEVIEW = 1 };
  enum DynLayout { X, Y, WIDTH, HEIGHT };

  explicit MyDataWindow(QWidget* owner = nullptr, DataSource* server = nullptr);
  ~MyDataWindow() override;

  DataSource* SERVER() const { return m_server; }
  // The server of the nearest data window at or above `owner`, if any.
  static DataSource* serverOfOwner(QWidget* owner);
  // Attaches the window to `server` (null detaches) and binds its controls.
  void Use(DataSource* server);
  QWidget* OWNER() const { return m_owner; }

  // The form view's content; a form class builds its controls into it.
  QWidget* form() const { return m_form; }
  QTableView* BROWSER() const { return m_browser; }
  View currentView() const { return m_view; }

  // Binds the controls of the form to the fields of the server anew; call
  // after controls were added to an attached window.
  void bindControls();
  // Shows the current record in the bound controls.
  void refreshControls();
  // Builds a form with a label and an edit for every field of the server:
  // the form view of a window over any table.
  void buildDefaultForm();

  Q_INVOKABLE QVariant FIELDGET(const QString& field) const;
  // Puts `value` (from a chooser, a dialog, the page's code) into the
  // field; one the field cannot store is refused with the box that names
  // field and value, and nothing changes. Whether it was put.
  Q_INVOKABLE bool FIELDPUT(const QString& field, const QVariant& value);
  // What the user typed into a text control of the page that is not bound
  // by name (`control`: a line edit or editable combo box that shows the
  // field `field`), as a bound edit takes it: put into the field, or
  // refused as above with the control showing the field again. Whether it
  // was put.
  bool putTypedText(QWidget* control, const QString& field, const QString& text);

  // Record commands.
  Q_INVOKABLE void VIEWAS(int view);
  Q_INVOKABLE void VIEWTABLE() { VIEWAS(BROWSEVIEW); }
  Q_INVOKABLE void VIEWFORM() { VIEWAS(FORMVIEW); }
  Q_INVOKABLE void SAVERECORD();
  Q_INVOKABLE void DS_NEU();
  Q_INVOKABLE void DS_DELETE();
  Q_INVOKABLE void DS_COPY();
  Q_INVOKABLE void GOTOP();
  Q_INVOKABLE void GOBOTTOM();
  Q_INVOKABLE void SKIPNEXT();
  Q_INVOKABLE void SKIPPREVIOUS();
  // Closes the window (with its frame when it is a child of a shell).
  Q_INVOKABLE void ENDWINDOW();

  // A notification of the server (or of a caller): the base refreshes the
  // controls and the browse view. Subclasses extend it.
  Q_INVOKABLE virtual void NOTIFY(int code, const QVariant& description = {});

  // Every control of the form usable or unusable; whether all are disabled.
  // The controls are the form's widgets at any depth: group boxes and plain
  // containers are walked into, a composite control counts as one.
  QList<QWidget*> controls() const;
  Q_INVOKABLE void EnableControls();
  Q_INVOKABLE void DisableControls();
  Q_INVOKABLE bool AllControlsDisabled() const;

  // Dynamic layout: registered controls follow a change of the page's size.
  void REGISTERDYNCONTROL(QWidget* control, DynLayout how);
  // The size the form was designed for; registered controls keep their
  // designed distance to the right and bottom edges relative to it.
  QSize designSize() const;
  void setDesignSize(const QSize& size) { m_designSize = size; }
  // Moves and resizes the registered controls by the change (dx, dy) of the
  // form's size against the size it was designed for.
  void APPLYDYNLAYOUT(int dx, int dy);

  // Writes the buffer's edits under the record lock. A refused lock shows
  // "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!" and
  // writes nothing; a record the server refuses (a value its field cannot
  // hold) is told by the server's save. Either way the edits stay in the
  // buffer. Returns whether the record is written (true when there was
  // nothing to write).
  bool writePendingEdit();
  // Writes the buffer's edits before the window leaves its record (a
  // move, a new record); whether it may leave. It may also when the record
  // was deleted at another workstation meanwhile: the edits are dropped
  // once the box has said they cannot be stored.
  bool leaveRecord();

signals:
  // The user edited a bound control (after its value went to the buffer).
  void controlEdited(QWidget* control);

protected:
  // Hooks for subclasses: a bound control was edited by the user, a push
  // button was clicked (after its named method ran, if any).
  virtual void EDITCHANGE(QWidget* control);
  virtual void BUTTONCLICK(QAbstractButton* button);
  void showEvent(QShowEvent* event) override;

private:
  // `typed`: the value is the text of a text control (typed, pasted,
  // dropped), not a choice.
  void userEdit(QWidget* control, const QVariant& value, bool typed = false);
  // Puts a value of the user into field `pos`, or refuses it (refuseInput);
  // whether it was put.
  bool putUserValue(QWidget* control, int pos, const QVariant& value, bool typed);
  // Why field `pos` refuses `text` typed into a text control: the server's
  // rule, trailing blanks typed into a character field counted as
  // characters. Empty when it takes it.
  QString typedRefusal(int pos, const QString& text) const;
  // Why a number template edit (sleStandard) refuses `text` typed for field
  // `pos`: it does not fit the template (the box's text). Empty when it
  // fits or the control has no number template.
  QString pictureRefusal(QWidget* control, int pos, const QString& text) const;
  // A control's value the field refused: a key typed beyond a text field's
  // width is not taken (unless `everyKeyTold`), anything else is told by
  // the box; a text control shows what it showed before again.
  void refuseInput(QWidget* control, const QString& refusal, bool typed, bool everyKeyTold = false);
  // A text control that shows `text` shows `shown` again, its cursor where
  // the change was made.
  void putBack(QWidget* control, const QString& text, const QString& shown);
  void loadControl(QWidget* control, int pos);
  void selectCurrentRow();
  void browseRowChosen(int row);
  void browseEdit(int recno, int pos, const QVariant& value);
  // Reads the rows of the browse view anew, or marks them to be read when
  // the browse view is shown next.
  void reloadBrowser();
  friend class DataSourceModel;

  QWidget* m_owner;
  QPointer<DataSource> m_server;
  QMetaObject::Connection m_serverConnection;
  QStackedWidget* m_stack;
  QScrollArea* m_scroll;
  QWidget* m_form;
  QTableView* m_browser;
  DataSourceModel* m_model;
  View m_view = FORMVIEW;
  bool m_browserStale = true;
  QList<QPair<QPointer<QWidget>, int>> m_bound; // control, field position
  QList<QPair<QPointer<QWidget>, DynLayout>> m_dyn;
  QSize m_designSize;
  bool m_loading = false;
  // The control whose edit is being written: no window on the table
  // reloads it meanwhile.
  static QWidget* s_editing;
  bool m_buttonsConnected = false;
};

// A data window placed on another data window (a sub-window of a page).
// Without a server of its own it is attached to its owner's.
class MySubDataWindow : public MyDataWindow {
  Q_OBJECT
public:
  explicit MySubDataWindow(QWidget* owner, DataSource* server = nullptr);
};

// Converts a control's text to a value of the field's type (numbers with
// "." or ",", dates as dd.MM.yyyy) and back. A text that is no number or no
// date stays the text, for the table to refuse.
QVariant valueForField(DataSource::FieldType type, const QString& text);
QString textOfValue(const QVariant& value);

// Whether `control` is enabled.
bool IsEnabled(const QWidget* control);

// The dynamic-layout operations of a control, relative to the geometry it had
// when it was registered: x, y, width or height plus the given change.
void SETDYNXPOS(QWidget* control, int delta);
void SETDYNYPOS(QWidget* control, int delta);
void SETDYNWIDTH(QWidget* control, int delta);
void SETDYNHEIGHT(QWidget* control, int delta);
