// The requests the CAD side sends the application object by name: folders
// and the active project, messages, law texts, the clipboard, code
// translations, the point import, tables and windows.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringBuilder>

#include "frame/about/wdtainfo.h"
#include "app/krv2000.h"
#include "app/mycomdbserver.h"
#include "frame/globals/globals.h"
#include "frame/globals/services.h"
#include "frame/help/lawtext.h"
#include "frame/shell/myshellwindow.h"
#include "frame/shell/projectkey.h"
#include "lib/cv_server/dbcodetables.h"
#include "lib/kv_class/typedmessagebox.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/automation/automation.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "platform/errortext/engineerror.h"

namespace {

// An argument the client leaves out arrives as an invalid QVariant; it and an empty text look the
// same to the requests below.
QString text(const QVariant& value) { return value.isValid() ? value.toString() : QString(); }

// The work folder in upper case with every "DBK" replaced by `sibling`.
QString siblingOf(const QString& workFolder, const QString& sibling) {
  // Upper-casing first lets the search match "dbk" in whatever case the folder is written:
  // "C:\Daten\Dbk\" with "SYS" gives "C:\DATEN\SYS\".
  return workFolder.toUpper().replace(QStringLiteral("DBK"), sibling);
}

} // namespace

// The name is trimmed and upper-cased before it is logged and looked up, so " BauGB " and "BAUGB"
// ask for the same text.
void KRV2000::SHOWGESETZ(const QVariant& name) {
  const QString law = text(name).trimmed().toUpper();
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowGesetz ") + law);
  OPENLAWTEXT(law);
}

// Answers one piece of information by its key, ignoring case and surrounding blanks. A key that
// matches no branch leaves the result empty; the log entry is written either way.
QString KRV2000::GETSYSTEMINFO(const QVariant& keyValue) {
  const QString key = text(keyValue).trimmed().toUpper();
  const QString work = WORKINGDIRECTORY();
  QString result;
  if (key == QLatin1String("LAUFWERK")) {
    // The drive comes from the process's current directory, not from the work folder: "C:\Daten"
    // gives "C:".
    result = winpath::toWindows(QDir::currentPath()).left(1) + QLatin1Char(':');
  } else if (key == QLatin1String("DBK-PFAD")) {
    // This key needs its own branch ahead of the general "-PFAD" one, because "DBK" is not among
    // the siblings there. The work folder goes out in its own case, the siblings in upper case.
    result = work;
  } else if (key.endsWith(QLatin1String("-PFAD"))) {
    // 5 is the length of "-PFAD": "SYS-PFAD" has 8 characters, which leaves "SYS".
    const QString sibling = key.left(key.size() - 5);
    static const QStringList siblings = {QStringLiteral("SYS"), QStringLiteral("GFK"), QStringLiteral("USR"),
                                         QStringLiteral("PRG"), QStringLiteral("DGM")};
    // A "-PFAD" key with another prefix answers the empty text, not a made-up folder.
    if (siblings.contains(sibling)) result = siblingOf(work, sibling);
  } else if (key == QLatin1String("AKTIVES-PROJEKT")) {
    // The window pointer is null until the start-up sets it and again once the window is
    // destroyed; the project name is then empty.
    const QObject* shell = m_applicationWindow.data();
    const QString project = shell ? shell->property("AKTIVESPROJEKT").toString() : QString();
    // "Am Markt" goes out as "AM_MARKT", a name without blanks.
    result = UMLAUTSTOASCII(project.toUpper()).replace(QLatin1Char(' '), QLatin1Char('_'));
  } else if (key == QLatin1String("REG")) {
    // The same key under which the start-up reads the recent projects and the window geometry.
    result = kProductKey;
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetSystemInfo ") + key + QStringLiteral("\r\nErgebnis: ") + result);
  return result;
}

void KRV2000::SHOWMESSAGE(const QVariant& typeValue, const QVariant& textValue) {
  const QString type = text(typeValue);
  const QString message = text(textValue);
  // one copy of a text that may be megabytes long
  LOGGING(QStringLiteral("ActiveX-Anfrage: ShowMessage ") % type % QLatin1Char(' ') % message);
  // This type opens the info window instead of a message box; the text sent along then appears
  // only in the log.
  if (type.trimmed().compare(QLatin1String("CVNT_INFO"), Qt::CaseInsensitive) == 0) {
    SHOWINFOWINDOW(nullptr);
    return;
  }
  ui::messageBox(TypedMessageBox(type, QStringLiteral("Civitect"), message));
}

int KRV2000::COPY(const QVariant& textValue) {
  const QString content = text(textValue);
  LOGGING(QStringLiteral("ActiveX-Anfrage: Copy (Clipboard)") + content);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  // Each "|" stands for a line break, so "A|B" is pasted as two lines. The replacement works on a
  // copy because replace() changes the string in place.
  clipboard->setText(QString(content).replace(QLatin1Char('|'), QStringLiteral("\r\n")));
  return 1;
}

// The code tables

bool KRV2000::codeTableOpen(CodeTable which) const { return m_codeTables[int(which)] != nullptr; }

// Answers "1" only when this call opened the table. "0" means either that it was open already or
// that it could not be opened; codeTableOpen tells the two apart.
QString KRV2000::openCodeTable(CodeTable which) {
  std::unique_ptr<MyServer>& slot = m_codeTables[int(which)];
  if (slot) return QStringLiteral("0");
  std::unique_ptr<MyServer> table;
  // A new CodeTable value needs a case here and a larger m_codeTables; without the case, table
  // stays null and is dereferenced just below.
  switch (which) {
  case CodeTable::ArcInfo: table = std::make_unique<dbNutzZuOrd>(); break;
  case CodeTable::Stadtbau: table = std::make_unique<dbStadtbau>(); break;
  case CodeTable::WSLC: table = std::make_unique<dbWSLC>(); break;
  }
  // A table that cannot be opened is not kept: the next request tries again.
  if (!table->USED()) {
    LOGGING(QStringLiteral("Codetabelle nicht geöffnet: ") + table->lastError());
    return QStringLiteral("0");
  }
  slot = std::move(table);
  return QStringLiteral("1");
}

// Answers "1" when an open table was closed and "0" when there was none. The emptied slot makes
// the next look-up open the table afresh.
QString KRV2000::closeCodeTable(CodeTable which) {
  std::unique_ptr<MyServer>& slot = m_codeTables[int(which)];
  if (!slot) return QStringLiteral("0");
  slot->CLOSE();
  slot.reset();
  return QStringLiteral("1");
}

// Places the table on the record of the code and answers it, opening it first if needed. The slot
// keeps ownership, so the pointer must not be used after closeCodeTable, and the next look-up in
// the same table moves the record.
MyServer* KRV2000::seekCode(CodeTable which, const QVariant& code) {
  // The answer is ignored because the slot itself shows whether the opening worked. A table opened
  // this way stays open until the client closes it.
  if (!m_codeTables[int(which)]) openCodeTable(which);
  MyServer* table = m_codeTables[int(which)].get();
  // The whole code must match: "12" is not the beginning of "123".
  if (!table || !table->SEEKEXACT(dbUpper(text(code).trimmed()))) return nullptr;
  return table;
}

QString KRV2000::OPENARCINFODB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenArcInfoDB()"));
  return openCodeTable(CodeTable::ArcInfo);
}
QString KRV2000::CLOSEARCINFODB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CloseArcInfoDB()"));
  return closeCodeTable(CodeTable::ArcInfo);
}
// The client need not open the table first. An empty answer can mean a table that does not open,
// an unknown code or an empty field.
QString KRV2000::CODEARCINFOTOKRV(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CodeArcInfoToKrv ") + text(code));
  MyServer* table = seekCode(CodeTable::ArcInfo, code);
  return table ? table->FieldGetTrim(QStringLiteral("CODE_NR")) : QString();
}
QString KRV2000::OPENSTADTBAUDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenStadtbauDB"));
  return openCodeTable(CodeTable::Stadtbau);
}
QString KRV2000::CLOSESTADTBAUDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CloseStadtbauDB"));
  return closeCodeTable(CodeTable::Stadtbau);
}
QString KRV2000::CODESTADTBAUTOKRV(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CodeStadtbauToKrv ") + text(code));
  MyServer* table = seekCode(CodeTable::Stadtbau, code);
  return table ? table->FieldGetTrim(QStringLiteral("CODE_NR")) : QString();
}
QString KRV2000::OPENWSLCDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenWSLCDB"));
  return openCodeTable(CodeTable::WSLC);
}
QString KRV2000::CLOSEWSLCDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CloseWSLCDB"));
  return closeCodeTable(CodeTable::WSLC);
}
QString KRV2000::CODEWSLCTOKRV(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CodeWSLCToKrv ") + text(code));
  MyServer* table = seekCode(CodeTable::WSLC, code);
  return table ? table->FieldGetTrim(QStringLiteral("CODE_NR")) : QString();
}

// The seek comes first because it also opens the table whose fields are checked. The field name
// may come straight from the client, so position 0, no such field, answers the empty text before
// anything is read.
QString KRV2000::wslcField(const QString& field, const QVariant& code) {
  MyServer* table = seekCode(CodeTable::WSLC, code);
  if (!table || table->FIELDPOS(field.trimmed()) == 0) return {};
  return table->FieldGetTrim(field.trimmed());
}
QString KRV2000::GETWSLCDESCRIPTION(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetWSLCDescription ") + text(code));
  return wslcField(QStringLiteral("DESCRIPT"), code);
}
QString KRV2000::GETWSLCSPECIFY(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetWSLCSpecify ") + text(code));
  return wslcField(QStringLiteral("SPECIFY"), code);
}
QString KRV2000::GETWSLCFIELD(const QVariant& field, const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetWSLCField ") + text(field) + QLatin1Char(' ') + text(code));
  return wslcField(text(field), code);
}

// The point import

int KRV2000::IMPORTPOINTSFROMDB() {
  // A Linux program carries no ".EXE": either name counts.
  const QString program = winpath::toNative(gcDBKPath + QStringLiteral("IMPPOINT.EXE"));
  // chopped(4) drops ".EXE", which leaves "IMPPOINT".
  if (!QFile::exists(program) && !QFile::exists(program.chopped(4))) {
    ui::errorBox(nullptr, QStringLiteral("Civitect Punktimport"),
                 QStringLiteral("Ich habe das Programm zum Importieren der Punkte nicht gefunden!\r\n(IMPPOINT.EXE fehlt!)"));
    return 0;
  }
  const QString progId = QStringLiteral("tvpoints.application");
  // An importer that is already running counts as success, so a repeated request does not start a
  // second one.
  if (automation::getActiveObject(progId).ok()) return 1;
  return automation::createObject(progId).ok() ? 1 : 0;
}

// Tables for the client

int KRV2000::CREATEDB(const QVariant& fileName, const QVariant& fieldSpecification) {
  const QString name = text(fileName).trimmed();
  if (name.isEmpty()) return 0;
  std::vector<xbase::FieldDef> fields;
  // "NAME-C-20-0;FL-N-10-2" gives two fields: name, type letter, length, decimals. An empty
  // specification or a trailing ";" yields an empty item, and the whole request is refused. A "-"
  // within a name or before a number makes a fifth part and is refused too.
  for (const QString& item : text(fieldSpecification).split(QLatin1Char(';'))) {
    const QStringList parts = item.split(QLatin1Char('-'));
    // Every item names all four parts; anything else creates nothing.
    if (parts.size() != 4 || parts[0].trimmed().isEmpty() || parts[1].trimmed().size() != 1) return 0;
    // A length or decimals text that is not a whole number is passed on as 0.
    const auto number = [](const QString& part) {
      bool ok = false;
      const int value = part.trimmed().toInt(&ok);
      return ok ? value : 0;
    };
    // The check above guarantees exactly one type character, so at(0) exists.
    fields.push_back({parts[0].trimmed().toUpper().toStdString(), parts[1].trimmed().toUpper().at(0).toLatin1(),
                      number(parts[2]), number(parts[3])});
  }
  try {
    // A table another program has open is not replaced (the engine refuses).
    xbase::Table::create(QFile::encodeName(dbGeneralDBServer::resolveTablePath(name)).toStdString(), fields, "DBFCDX");
    return 1;
  } catch (const std::exception& e) {
    // The reason goes to the log only; the client just gets 0, the same answer as for a malformed
    // request.
    LOGGING(QStringLiteral("CreateDB ") + name + QStringLiteral(": ") + errortext::exceptionText(e, name));
    return 0;
  }
}

QObject* KRV2000::OPENDB(const QVariant& fileName) {
  // Opening the table as MYCOMDBSERVER routes its field values through that class's conversions. A
  // table that does not open answers null.
  auto* table = dbServerByName::openForClient<MYCOMDBSERVER>(text(fileName).trimmed(), true, false,
                                                             QStringLiteral("DBFCDX"));
  return table ? automation::handOver(table) : nullptr;
}

QObject* KRV2000::STARTOBJVW(const QVariant& code, const QVariant& page) {
  // The cast gives null when there is no shell window, and nothing is opened; the client gets the
  // application object in either case.
  if (auto* shell = qobject_cast<MYSHELLWINDOW*>(APPLICATIONWINDOW()))
    shell->EXTRASOBJEKTVERWALTUNG(text(code), text(page));
  return this;
}

bool KRV2000::WINDOWTOTOP(const QVariant& caption) {
  SETWINDOWTOTOP(text(caption));
  // The answer is the same whether or not a window came to the front, so it tells the client
  // nothing about success.
  return false;
}
