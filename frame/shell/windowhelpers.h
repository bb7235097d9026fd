#pragma once
// Small helpers of the window layer: the chosen filter of a file dialog,
// status-bar icons, icons at a size, a library's version, system sounds,
// optional arguments, a developer's report of live objects and a file list.
#include <QFileDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QStatusBar;

// A file dialog with a list of filters; INDEX is the number of the filter the
// user had chosen when it closed, 1 for the first.
class StandardFileDialog : public QFileDialog {
  Q_OBJECT
public:
  StandardFileDialog(QWidget* owner, const QString& caption, const QStringList& filters,
                     QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen);
  int INDEX() const;

private:
  QStringList m_filters;
};

// Shows `icon` in the status-bar item `item` ("MESSAGEAREA" the message area),
// or removes it for a null icon. An item the status bar does not have changes
// nothing. Returns the icon.
QIcon SETICON(QStatusBar* bar, const QIcon& icon, const QString& item = QStringLiteral("MESSAGEAREA"));
// Prepares the status-bar item `name` (a label) to carry an icon beside it.
void addStatusIconPlace(QStatusBar* bar, const QString& name, bool permanent);

// The icon resource `name` at `size` (32 x 32 by default).
QPixmap MLICON(const QString& name, QSize size = QSize(32, 32));
QPixmap ICOSB_USER();

// The version of a library of this process, read from its exported
// "DllGetVersion" when it has one; 0 for every number otherwise. The library
// is not loaded by this class.
class WINDLLVERSION {
public:
  explicit WINDLLVERSION(const QString& libraryName);
  QString DLLNAME() const { return m_name; }
  void setDLLNAME(const QString& libraryName);
  quint32 MAJOR() const { return m_major; }
  quint32 MINOR() const { return m_minor; }
  quint32 BUILD() const { return m_build; }
  quint32 PLATFORM() const { return m_platform; }
  bool ISWINNT() const { return m_platform == 2; }

private:
  QString m_name;
  quint32 m_major = 0, m_minor = 0, m_build = 0, m_platform = 0;
};

// Sets `variable` to `value` unless the value is NIL.
template <class T> void NOTNULL(T& variable, const QVariant& value) {
  if (value.isValid()) variable = value.value<T>();
}

void INFOBEEP();
void WARNINGBEEP();
void ERRORBEEP();

// Puts a report of the program's live windows and their objects on the
// clipboard; returns the text.
QString MYGCDUMP(int level = 0);

// The files of `folder` matching `mask`: MyDir's five values per file; when
// none matches, one placeholder row naming "[NAMENLOS]" for a drawing mask
// and "[keine]" otherwise.
QList<QVariantList> LB_DATEIENFILL(const QString& folder, const QString& mask);

// Asks for a drawing file; the chosen name, empty when cancelled.
QString ASKDWGFILE(QWidget* owner);
// Whether the last character of `text` is a letter, a digit, "-" or "_".
bool LASTCHARVALID(const QString& text);
