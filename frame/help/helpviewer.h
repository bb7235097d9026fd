#pragma once
// HelpViewer: the help file of a window (object management shows
// korva5_kv.chm of the SYS folder through it) with its topic folder and two
// window types, the full-pane one for normal display and the single-pane one
// for message-style display. Each method ends in one call of the help
// system (platform/help). MYHELP: a help file with the help system's last
// error, which HELPERROR reports.
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "platform/help/helpviewer.h"

class HelpViewer : public QObject {
  Q_OBJECT
public:
  HelpViewer(QWidget* owner, const QString& helpFile, const QString& helpFolder = QString(),
             const QString& topicFolder = QString(), const QString& fullPaneWindow = QString(),
             const QString& singlePaneWindow = QString());

  Q_INVOKABLE void DISPLAYTOPIC(const QVariant& topic = {});
  Q_INVOKABLE void DISPLAYTOPICMESSAGE(const QVariant& topic = {});
  Q_INVOKABLE void DISPLAYTOC();
  Q_INVOKABLE void DISPLAYINDEX();
  Q_INVOKABLE void CONTEXTFROMINDEX(const QString& keyword);
  Q_INVOKABLE void CONTEXTFROMID(int context);
  Q_INVOKABLE void CONTEXTFROMIDMSG(int context);
  Q_INVOKABLE void CONTEXTFROMALINK(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMALINKMSG(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMALINKERR(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMALINKERRMSG(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMKEYWORD(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMKEYWORDMSG(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMKEYWORDERR(const QString& keywords);
  Q_INVOKABLE void CONTEXTFROMKEYWORDERRMSG(const QString& keywords);

  Q_INVOKABLE void SETSCHMFILE(const QString& file) { m_file = file; }
  Q_INVOKABLE void SETSCHMPATH(const QVariant& folder = {});
  Q_INVOKABLE void SETSHTMLPATH(const QString& folder) { m_topicFolder = folder; }
  Q_INVOKABLE void SETSWINFULLPANE(const QVariant& window = {});
  Q_INVOKABLE void SETSWINSINGLEPANE(const QString& window) { m_singlePane = QLatin1Char('>') + window; }

  // "AL_", "KL_", "ID_" or "FI_" (any case) and the rest of the request.
  Q_INVOKABLE void HHREQUEST(const QString& request, bool withMessages = false);

  // The help window the last call showed (null when it showed none), and
  // why the help file could not be opened ("" when it could).
  help::HelpWindow* lastWindow() const { return m_last; }
  QString lastError() const { return m_lastError; }
  QString fullPane() const { return m_fullPane; }
  QString singlePane() const { return m_singlePane; }

private:
  // The file specification: folder + file, then the window part.
  QString spec(const QString& window = QString()) const;
  void topic(const QVariant& topic, const QString& window);
  void lookUp(help::Command command, const QString& keywords, const QString& window, bool messages, bool alink);

  QPointer<QWidget> m_owner;
  QString m_file, m_folder, m_topicFolder, m_fullPane, m_singlePane;
  void call(const QString& spec, help::Command command, const QVariant& data = {});

  QPointer<help::HelpWindow> m_last;
  QString m_lastError;
};

class MYHELP : public QObject {
  Q_OBJECT
public:
  explicit MYHELP(const QString& helpFile, QObject* parent = nullptr);
  // Shows the file on `topic` (default: its default topic); a file that
  // cannot be opened leaves error 1.
  Q_INVOKABLE bool SHOW(const QString& topic = QString());
  // The help system's last error; codes 1 to 4 are reported in a box.
  Q_INVOKABLE int HELPERROR();

private:
  QString m_file;
  int m_error = 0;
};
