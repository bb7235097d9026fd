#include "frame/help/helpviewer.h"

#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

HelpViewer::HelpViewer(QWidget* owner, const QString& helpFile, const QString& helpFolder, const QString& topicFolder,
                       const QString& fullPaneWindow, const QString& singlePaneWindow)
    : m_owner(owner), m_file(helpFile), m_folder(helpFolder), m_topicFolder(topicFolder),
      m_fullPane(QLatin1Char('>') + fullPaneWindow), m_singlePane(QLatin1Char('>') + singlePaneWindow) {}

QString HelpViewer::spec(const QString& window) const {
  return winpath::resolveCase(winpath::toNative(m_folder + m_file)) + window;
}

void HelpViewer::SETSCHMPATH(const QVariant& folder) {
  if (folder.isValid()) m_folder = folder.toString();
}

void HelpViewer::SETSWINFULLPANE(const QVariant& window) {
  if (window.isValid()) m_fullPane = QLatin1Char('>') + window.toString();
}

void HelpViewer::call(const QString& spec, help::Command command, const QVariant& data) {
  m_last = help::htmlHelp(m_owner, spec, command, data, &m_lastError);
}

void HelpViewer::topic(const QVariant& name, const QString& window) {
  const QVariant data = name.isValid() ? QVariant(m_topicFolder + name.toString()) : QVariant();
  call(spec(window), help::Command::DisplayTopic, data);
}

void HelpViewer::DISPLAYTOPIC(const QVariant& name) { topic(name, m_fullPane); }
void HelpViewer::DISPLAYTOPICMESSAGE(const QVariant& name) { topic(name, m_singlePane); }
void HelpViewer::DISPLAYTOC() { call(spec(m_fullPane), help::Command::DisplayToc); }
void HelpViewer::DISPLAYINDEX() { call(spec(m_fullPane), help::Command::DisplayIndex); }
void HelpViewer::CONTEXTFROMINDEX(const QString& keyword) {
  call(spec(m_fullPane), help::Command::DisplayIndex, keyword);
}
void HelpViewer::CONTEXTFROMID(int context) {
  call(spec(m_fullPane), help::Command::HelpContext, context);
}
void HelpViewer::CONTEXTFROMIDMSG(int context) {
  call(spec(m_singlePane), help::Command::HelpContext, context);
}

void HelpViewer::lookUp(help::Command command, const QString& keywords, const QString& window, bool messages,
                        bool alink) {
  help::AkLink link;
  link.keywords = keywords;
  link.window = window.mid(1); // without ">"
  link.indexOnFail = !messages;
  if (messages) {
    link.msgText = alink ? QStringLiteral("There is some mistake in this ALink name: ") + keywords
                         : QStringLiteral("There is some mistake in this Keyword ") + keywords;
    link.msgTitle = alink ? QStringLiteral("ALink search : Not found") : QStringLiteral("Keyword not found");
  }
  call(spec(), command, QVariant::fromValue(link));
}

void HelpViewer::CONTEXTFROMALINK(const QString& k) { lookUp(help::Command::ALinkLookup, k, m_fullPane, false, true); }
void HelpViewer::CONTEXTFROMALINKMSG(const QString& k) { lookUp(help::Command::ALinkLookup, k, m_singlePane, false, true); }
void HelpViewer::CONTEXTFROMALINKERR(const QString& k) { lookUp(help::Command::ALinkLookup, k, m_fullPane, true, true); }
void HelpViewer::CONTEXTFROMALINKERRMSG(const QString& k) { lookUp(help::Command::ALinkLookup, k, m_singlePane, true, true); }
void HelpViewer::CONTEXTFROMKEYWORD(const QString& k) { lookUp(help::Command::KeywordLookup, k, m_fullPane, false, false); }
void HelpViewer::CONTEXTFROMKEYWORDMSG(const QString& k) { lookUp(help::Command::KeywordLookup, k, m_singlePane, false, false); }
void HelpViewer::CONTEXTFROMKEYWORDERR(const QString& k) { lookUp(help::Command::KeywordLookup, k, m_fullPane, true, false); }
void HelpViewer::CONTEXTFROMKEYWORDERRMSG(const QString& k) {
  lookUp(help::Command::KeywordLookup, k, m_singlePane, true, false);
}

void HelpViewer::HHREQUEST(const QString& request, bool withMessages) {
  if (request.size() < 4) return;
  const QString prefix = request.left(3).toUpper();
  const QString rest = request.mid(3);
  if (prefix == QLatin1String("AL_")) {
    withMessages ? CONTEXTFROMALINKERRMSG(rest) : CONTEXTFROMALINK(rest);
  } else if (prefix == QLatin1String("KL_")) {
    withMessages ? CONTEXTFROMKEYWORDERRMSG(rest) : CONTEXTFROMKEYWORD(rest);
  } else if (prefix == QLatin1String("ID_")) {
    const int context = rest.trimmed().toInt();
    withMessages ? CONTEXTFROMIDMSG(context) : CONTEXTFROMID(context);
  } else if (prefix == QLatin1String("FI_")) {
    withMessages ? DISPLAYTOPICMESSAGE(rest) : DISPLAYTOPIC(rest);
  }
}

MYHELP::MYHELP(const QString& helpFile, QObject* parent) : QObject(parent), m_file(helpFile) {}

bool MYHELP::SHOW(const QString& topic) {
  const QString path = winpath::resolveCase(winpath::toNative(m_file));
  help::HelpWindow* window =
      help::htmlHelp(nullptr, path, help::Command::DisplayTopic, topic.isEmpty() ? QVariant() : QVariant(topic));
  m_error = window ? 0 : 1;
  return window != nullptr;
}

int MYHELP::HELPERROR() {
  static const char* const texts[] = {
      "The help operation could not open the help database.",
      "The operation failed due TO insufficient memory or OTHER system resources.",
      "An invalid key was used FOR HelpDisplay:Show().",
      "It was not possible TO determine why the last operation failed.",
  };
  if (m_error >= 1 && m_error <= 4)
    ui::messageBox({nullptr, QStringLiteral("Fehler"), QString::fromLatin1(texts[m_error - 1]), ui::BoxIcon::Information});
  return m_error;
}
