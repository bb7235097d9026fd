/*
 * Keeps the open drawings in memory and carries out what a client asks of them: reading and
 * setting system variables, opening, saving, closing, and the few LISP commands it follows. The
 * upper-case methods ask the application's gate first and answer with an empty value when it
 * refuses; the lower-case ones do the work without asking. A drawing's state is filled through
 * take(), from a template or a file, and gathered again in saveTo(). Changes clear the saved flag
 * and emit the application's changed signal, so code that fills a document sets the flag again
 * afterwards.
 */
#include "standins/acad/acaddocument.h"

#include <QDir>
#include <QFileInfo>

#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acadentities.h"
#include "standins/acad/acadmap.h"
#include "standins/acad/lisp.h"
#include "standins/acad/selectionsets.h"
#include "standins/acad/standinwindow.h"

namespace {


// The system variables a drawing keeps, with the values a new drawing has.
const QHash<QString, QVariant>& drawingDefaults() {
  // Built once, on the first call, and shared by all drawings. The type of each default counts as
  // much as its value, because setVariable() converts a new value to the type already stored:
  // USERI1 stays an int, USERR1 a double.
  static const QHash<QString, QVariant> defaults = [] {
    QHash<QString, QVariant> d;
    for (int i = 1; i <= 5; ++i) {
      d.insert(QStringLiteral("USERS%1").arg(i), QString());
      d.insert(QStringLiteral("USERI%1").arg(i), 0);
      d.insert(QStringLiteral("USERR%1").arg(i), 0.0);
    }
    d.insert(QStringLiteral("MEASUREMENT"), 1);
    d.insert(QStringLiteral("CMDECHO"), 1);
    d.insert(QStringLiteral("FILEDIA"), 1);
    // currentLayer() reads this, so entities drawn in a new drawing land on layer "0" until CLAYER
    // is set.
    d.insert(QStringLiteral("CLAYER"), QStringLiteral("0"));
    return d;
  }();
  return defaults;
}

// setVariable() looks names up here after upper-casing them, so entries must be upper-case. These
// are worked out in variable() and have no entry in the drawing's table; SDI is worked out there
// too but can be written, so it is not listed.
const QStringList kReadOnlyVariables = {QStringLiteral("ACADVER"), QStringLiteral("DWGNAME"),
                                        QStringLiteral("DWGPREFIX"), QStringLiteral("DWGTITLED")};

// A text argument naming a file, as a native path; empty when it is none.
QString nativePath(const QVariant& file) {
  // The type is tested first because a QVariant holding a number would also convert to text and
  // then pass for a file name.
  if (file.typeId() != QMetaType::QString || file.toString().trimmed().isEmpty()) return QString();
  return winpath::toNative(file.toString().trimmed());
}

// "C:\A\B.DWG" -> "B": the name AutoCAD gives the block of an inserted file;
// "NAME=C:\A\B.DWG" names the block itself.
QString blockNameOf(const QString& file) {
  const qsizetype equals = file.indexOf(QLatin1Char('='));
  // Above 0, not from 0: an equals sign at the very start has no name before it, so such text is
  // treated as a file.
  if (equals > 0) return file.left(equals).trimmed();
  QString name = file;
  // lastIndexOf() gives -1 when a separator is missing, so a bare name starts at 0 and is kept
  // whole. For "C:\A\B.DWG" the last backslash is at 4, mid(5) leaves "B.DWG" and the chop leaves
  // "B".
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
  name = name.mid(slash + 1);
  if (name.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive)) name.chop(4);
  return name;
}

// "_.-INSERT" -> "INSERT".
QString commandName(const LispForm& form) {
  // Skips the prefix characters in any order but only at the front, so a hyphen inside a name
  // stays. "_.-insert" begins at 3 and gives "INSERT".
  qsizetype begin = 0;
  while (begin < form.text.size() && QStringView(u"_.-").contains(form.text[begin])) ++begin;
  return form.text.mid(begin).toUpper();
}

// A new drawing's content: its variables' defaults.
DrawingContent newContent() {
  DrawingContent content;
  content.variables = drawingDefaults();
  return content;
}

// The insertion point of an insert command's third argument: "x,y[,z]" or
// '(x y z); the origin when it is neither.
QList<double> insertionPoint(const LispForm& form) {
  // Each accepted form is cut into pieces at the commas first, so "10,20" and a list of 10 and 20
  // take the same path below and both end as 10, 20, 0.
  QStringList parts;
  if (form.isString()) parts = form.text.split(QLatin1Char(','));
  else if (form.isList()) for (const LispForm& item : form.items) parts.append(item.text.split(QLatin1Char(',')));
  else if (form.head().isEmpty() && form.kind == LispForm::Kind::Symbol) parts = form.text.split(QLatin1Char(','));
  QList<double> point;
  for (const QString& part : parts) {
    bool ok = false;
    const double value = part.trimmed().toDouble(&ok);
    // Pieces that are not numbers drop out, so text without a number in it leaves an empty list,
    // which is padded to the origin.
    if (ok) point.append(value);
  }
  while (point.size() < 3) point.append(0);
  // After the padding the list can only be too long; four or more numbers are no point and give
  // the origin.
  return point.size() == 3 ? point : QList<double>{0, 0, 0};
}

} // namespace

// ---------------------------------------------------------------- items

AcadItem::AcadItem(AcadApplication* app, QString name, QString objectName, QObject* parent)
    : QObject(parent), m_app(app), m_name(std::move(name)), m_objectName(std::move(objectName)) {}

QString AcadItem::NAME() const { return m_app->gate().admit() ? m_name : QString(); }
QString AcadItem::OBJECTNAME() const { return m_app->gate().admit() ? m_objectName : QString(); }

AcadItems::AcadItems(AcadApplication* app, QString objectName, QObject* parent)
    : QObject(parent), m_app(app), m_objectName(std::move(objectName)) {}

int AcadItems::COUNT() const { return m_app->gate().admit() ? int(m_items.size()) : 0; }

// The type of the index decides the lookup: a text is compared with names even if it reads "0",
// and only other values that convert to int count as positions. Whatever is not found falls
// through to the error at the end.
QObject* AcadItems::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  if (index.typeId() == QMetaType::QString) {
    // Compares objectName(), which append() sets to the block's name, because NAME() would ask the
    // gate again for each item.
    for (AcadItem* item : m_items)
      if (item->objectName().compare(index.toString(), Qt::CaseInsensitive) == 0)
        return item;
  } else if (index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_items.size()) return m_items[i];
  }
  AcadApplication::raiseBadIndex(index);
  return nullptr;
}

QStringList AcadItems::names() const {
  QStringList list;
  for (const AcadItem* item : m_items) list.append(item->objectName());
  return list;
}

// Replaces the whole list. The old items are deleted at once, so pointers got from ITEM() before
// this call are no longer valid; the list must be cleared as well, since qDeleteAll() leaves the
// pointers in it.
void AcadItems::setNames(const QStringList& names) {
  qDeleteAll(m_items);
  m_items.clear();
  for (const QString& name : names) append(name);
}

void AcadItems::append(const QString& name) {
  // Adds without looking for an equal name; defineBlock() makes that check before it calls here.
  auto* item = new AcadItem(m_app, name, m_objectName, this);
  // names(), ITEM() and contains() read the Qt object name, so it has to match the name given to
  // the item.
  item->setObjectName(name);
  m_items.append(item);
}

bool AcadItems::contains(const QString& name) const {
  return names().contains(name, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- viewport

AcadViewport::AcadViewport(AcadApplication* app, QObject* parent) : QObject(parent), m_app(app) {}

QString AcadViewport::NAME() const { return m_app->gate().admit() ? QStringLiteral("*Active") : QString(); }

// Only a status text is shown; the viewport keeps no view that a zoom could change.
void AcadViewport::ZOOMEXTENTS() {
  if (m_app->gate().admit()) m_app->window()->showStatus(QStringLiteral("Zoom Grenzen"));
}

void AcadViewport::ZOOMALL() {
  if (m_app->gate().admit()) m_app->window()->showStatus(QStringLiteral("Zoom Alles"));
}

// ---------------------------------------------------------------- document

AcadDocument::AcadDocument(AcadApplication* app, const QString& name, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_name(name),
      m_variables(drawingDefaults()),
      m_viewport(new AcadViewport(app, this)),
      m_blocks(new AcadItems(app, QStringLiteral("AcDbBlockTableRecord"), this)),
      m_modelSpace(new AcadModelSpace(app, this)),
      m_selectionSets(new AcadSelectionSets(app, this)),
      m_mapProject(new AcadMapProject(app, this)),
      m_content(newContent()) {}

QString AcadDocument::NAME() const { return m_app->gate().admit() ? m_name : QString(); }
QString AcadDocument::FULLNAME() const { return m_app->gate().admit() ? m_fullName : QString(); }

QString AcadDocument::PATH() const {
  if (!m_app->gate().admit()) return QString();
  // "C:\A\B.dwg" gives "C:\A", without the last backslash. The lower bound of 0 matters when there
  // is none: left(-1) would return the whole string instead of an empty one.
  return m_fullName.left(std::max<qsizetype>(0, m_fullName.lastIndexOf(QLatin1Char('\\'))));
}

bool AcadDocument::ACTIVE() const { return m_app->gate().admit() && m_app->documents()->active() == this; }
bool AcadDocument::SAVED() const { return m_app->gate().admit() && m_saved; }
QObject* AcadDocument::ACTIVEVIEWPORT() { return m_app->gate().admit() ? m_viewport : nullptr; }
QObject* AcadDocument::BLOCKS() { return m_app->gate().admit() ? m_blocks : nullptr; }
QObject* AcadDocument::MODELSPACE() { return m_app->gate().admit() ? m_modelSpace : nullptr; }
QObject* AcadDocument::SELECTIONSETS() { return m_app->gate().admit() ? m_selectionSets : nullptr; }

QString AcadDocument::currentLayer() const { return m_variables.value(QStringLiteral("CLAYER")).toString(); }

// Returns the spelling already in the table, so with "TREE" defined, "tree" answers "TREE" and
// references agree with the table. It does not mark the drawing as changed; the callers add an
// entity next, and that does.
QString AcadDocument::defineBlock(const QString& name) {
  for (const QString& block : m_blocks->names())
    if (block.compare(name, Qt::CaseInsensitive) == 0) return block;
  m_blocks->append(name);
  return name;
}

void AcadDocument::markChanged() {
  m_saved = false;
  emit m_app->changed();
}

// Runs while the entity still exists, as its handle is needed to find the records.
// AcadModelSpace::remove() marks the drawing as changed afterwards.
void AcadDocument::entityRemoved(AcadEntity* entity) {
  const QString handle = entity->data().handle;
  m_content.records.removeIf([&](const ObjectDataRecord& r) { return r.handle.compare(handle, Qt::CaseInsensitive) == 0; });
}

// The pointer leads into the drawing's own list, so it holds only until a table is added or the
// content is replaced. Null means there is no such table.
const ObjectDataTable* AcadDocument::objectDataTable(const QString& name) const {
  for (const ObjectDataTable& t : m_content.tables)
    if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

void AcadDocument::addObjectDataTable(const ObjectDataTable& table) {
  m_content.tables.append(table);
  markChanged();
}

// An entity may have several records; they stay in the order of attaching, and objectDataOf()
// returns copies of them in that order.
void AcadDocument::attachObjectData(const ObjectDataRecord& record) {
  m_content.records.append(record);
  markChanged();
}

QList<ObjectDataRecord> AcadDocument::objectDataOf(const QString& handle) const {
  QList<ObjectDataRecord> records;
  for (const ObjectDataRecord& r : m_content.records)
    if (r.handle.compare(handle, Qt::CaseInsensitive) == 0) records.append(r);
  return records;
}
QObject* AcadDocument::APPLICATION() { return m_app->gate().admit() ? m_app : nullptr; }

// The application receives the line together with this document, so its effects can be applied to
// the right drawing. A refusal comes back as text and is raised as an invalid argument.
void AcadDocument::SENDCOMMAND(const QString& command) {
  if (!m_app->gate().admit()) return;
  QString refusal;
  if (!m_app->receiveCommand(command, this, &refusal)) AcadApplication::raise(refusal, AcadApplication::kInvalidArg);
}

// Answers the computed variables before looking in the table. No value at all means an unknown
// name, which differs from a known variable holding an empty text.
std::optional<QVariant> AcadDocument::variable(const QString& name) const {
  const QString n = name.trimmed().toUpper();
  if (n == QLatin1String("ACADVER")) return m_app->release().versionText();
  if (n == QLatin1String("SDI")) return m_app->sdi();
  if (n == QLatin1String("DWGNAME")) return m_name;
  if (n == QLatin1String("DWGTITLED")) return m_fullName.isEmpty() ? 0 : 1;
  if (n == QLatin1String("DWGPREFIX")) {
    const qsizetype slash = m_fullName.lastIndexOf(QLatin1Char('\\'));
    // Keeps the trailing backslash, unlike PATH(): "C:\A\B.dwg" gives "C:\A\". A drawing without a
    // path answers with the current directory.
    return slash < 0 ? winpath::currentDir() + QLatin1Char('\\') : m_fullName.left(slash + 1);
  }
  const auto it = m_variables.constFind(n);
  if (it == m_variables.constEnd()) return std::nullopt;
  return *it;
}

QVariant AcadDocument::GETVARIABLE(const QString& name) {
  if (!m_app->gate().admit()) return {};
  const auto value = variable(name);
  if (!value) {
    AcadApplication::raise(QStringLiteral("Unbekannte Systemvariable: %1").arg(name), AcadApplication::kInvalidArg);
    return {};
  }
  return *value;
}

// All checks come before the write, so a refused value leaves the variable and the saved flag as
// they were. error must point to a string, since it is written without a test.
bool AcadDocument::setVariable(const QString& name, const QVariant& value, QString* error) {
  const QString n = name.trimmed().toUpper();
  if (kReadOnlyVariables.contains(n)) {
    *error = QStringLiteral("Die Systemvariable %1 kann nur gelesen werden.").arg(n);
    return false;
  }
  // SDI belongs to the application, not to the drawing, and has no entry in m_variables; it must
  // be handled before the lookup below, which would reject it as unknown.
  if (n == QLatin1String("SDI")) {
    if (value.typeId() == QMetaType::QString || !value.canConvert<int>()) {
      *error = QStringLiteral("SDI erwartet eine Zahl.");
      return false;
    }
    return m_app->setSdi(value.toInt(), error);
  }
  if (!m_variables.contains(n)) {
    *error = QStringLiteral("Unbekannte Systemvariable: %1").arg(name);
    return false;
  }
  const QVariant current = m_variables.value(n);
  const bool wantsText = current.typeId() == QMetaType::QString;
  const bool isText = value.typeId() == QMetaType::QString;
  // Text goes only into text variables and numbers only into numeric ones: "5" is refused for
  // USERI1 although it could be converted.
  if (!value.isValid() || wantsText != isText || (!isText && !value.canConvert<double>())) {
    *error = QStringLiteral("Der Wert passt nicht zur Systemvariablen %1.").arg(n);
    return false;
  }
  if (n == QLatin1String("MEASUREMENT") && value.toInt() != 0 && value.toInt() != 1) {
    *error = QStringLiteral("MEASUREMENT kennt nur 0 und 1.");
    return false;
  }
  QVariant stored = value;
  // Converts to the stored type, so an int 3 set on USERR1 is kept as 3.0. This keeps the
  // text-or-number test above valid for the next call.
  stored.convert(current.metaType());
  m_variables.insert(n, stored);
  m_saved = false;
  emit m_app->changed();
  return true;
}

void AcadDocument::SETVARIABLE(const QString& name, const QVariant& value) {
  if (!m_app->gate().admit()) return;
  QString error;
  if (!setVariable(name, value, &error)) AcadApplication::raise(error, AcadApplication::kInvalidArg);
}

// Replaces blocks, entities, variables and the rest of the content. Callers must set m_saved after
// it, because adding entities marks the drawing as changed.
void AcadDocument::take(DrawingContent content) {
  m_blocks->setNames(content.blocks);
  // The old entities go while m_content is still the old one: remove() also drops object data by
  // handle, and after the swap it would hit new records with the same handle. The loop runs over a
  // copy because remove() shortens the list.
  for (AcadEntity* e : QList<AcadEntity*>(m_modelSpace->entities())) m_modelSpace->remove(e);
  m_variables = content.variables;
  const QList<EntityData> entities = content.entities;
  // These parts live in their own objects from now on. Left in m_content, the entities would be
  // written twice, since saveTo() appends the live ones to a copy of it.
  content.blocks.clear();
  content.entities.clear();
  content.variables.clear();
  m_content = content;
  // Comes after m_content is set, because an entity without a handle draws one from the new
  // drawing's seed.
  for (const EntityData& e : entities) m_modelSpace->add(e);
}

bool AcadDocument::startFromTemplate(const QVariant& templateFile, QString* error) {
  if (templateFile.isValid() && templateFile.typeId() != QMetaType::QString) {
    *error = QStringLiteral("Die Zeichnungsvorlage muss ein Text sein.");
    return false;
  }
  // Reads into a local content, so a template that fails to load leaves the current drawing
  // untouched.
  DrawingContent content = newContent();
  const QString text = templateFile.toString().trimmed();
  const QString native = nativePath(templateFile);
  // A bare name ("acad.dwt") is AutoCAD's own template, found along its
  // template path; a path must name an existing file.
  if (!native.isEmpty() && (QFileInfo::exists(native) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'))))
    if (!readDrawingFile(native, &content, error)) return false;
  take(content);
  // The number is taken only once the template has been read, so a failed attempt uses none up.
  m_name = m_app->documents()->nextUnnamedName();
  m_fullName.clear();
  m_saved = true;
  emit m_app->changed();
  return true;
}

bool AcadDocument::load(const QVariant& file, QString* error) {
  const QString native = nativePath(file);
  DrawingContent content = newContent();
  if (native.isEmpty()) {
    *error = QStringLiteral("Es wurde keine Zeichnungsdatei angegeben.");
    return false;
  }
  if (!readDrawingFile(native, &content, error)) return false;
  take(content);
  m_name = QFileInfo(native).fileName();
  // Stored in Windows form because PATH() and DWGPREFIX look for backslashes in it.
  m_fullName = winpath::toWindows(native);
  m_saved = true;
  emit m_app->changed();
  return true;
}

bool AcadDocument::saveTo(const QString& file, QString* error) {
  const QString native = nativePath(file);
  if (native.isEmpty()) {
    *error = QStringLiteral("Es wurde kein Dateiname angegeben.");
    return false;
  }
  // The copy brings the handle seed and the object data; blocks, entities and variables are
  // gathered from where they live while the drawing is open.
  DrawingContent content = m_content;
  content.blocks = m_blocks->names();
  for (const AcadEntity* e : m_modelSpace->entities()) content.entities.append(e->data());
  content.variables = m_variables;
  // Name, path and saved flag change only after the file is written, so a failed save leaves the
  // drawing under its old name and still marked as it was.
  if (!writeDrawingFile(native, m_app->release().drawingSignature(), content, error)) return false;
  m_name = QFileInfo(native).fileName();
  m_fullName = winpath::toWindows(native);
  m_saved = true;
  emit m_app->changed();
  return true;
}

// Refills this same document instead of making another, whatever SDI says; clients holding it go
// on with the new drawing.
QObject* AcadDocument::NEW(const QVariant& templateFile) {
  if (!m_app->gate().admit()) return nullptr;
  QString error;
  if (!startFromTemplate(templateFile, &error)) {
    AcadApplication::raise(error);
    return nullptr;
  }
  m_app->documents()->activate(this);
  return this;
}

QObject* AcadDocument::OPEN(const QVariant& file) {
  if (!m_app->gate().admit()) return nullptr;
  QString error;
  if (!load(file, &error)) {
    AcadApplication::raise(error);
    return nullptr;
  }
  m_app->documents()->activate(this);
  return this;
}

QObject* AcadDocument::OPEN(const QVariant& file, const QVariant&) { return OPEN(file); }

void AcadDocument::SAVE() {
  if (!m_app->gate().admit()) return;
  QString error;
  // A drawing without a path is saved under its name in the current directory. After that it has a
  // path, which later calls use.
  const QString target = m_fullName.isEmpty() ? QDir::current().filePath(m_name) : m_fullName;
  if (!saveTo(target, &error)) AcadApplication::raise(error);
}

void AcadDocument::SAVEAS(const QVariant& file) {
  if (!m_app->gate().admit()) return;
  QString error;
  if (file.typeId() != QMetaType::QString) error = QStringLiteral("SAVEAS erwartet einen Dateinamen.");
  else saveTo(file.toString(), &error);
  if (!error.isEmpty()) AcadApplication::raise(error);
}

void AcadDocument::SAVEAS(const QVariant& file, const QVariant&) { SAVEAS(file); }

void AcadDocument::ACTIVATE() {
  if (m_app->gate().admit()) m_app->documents()->activate(this);
}

// An empty variant converts to false, so closing without arguments discards unsaved changes.
void AcadDocument::CLOSE() { CLOSE(QVariant(), QVariant()); }
void AcadDocument::CLOSE(const QVariant& saveChanges) { CLOSE(saveChanges, QVariant()); }

void AcadDocument::CLOSE(const QVariant& saveChanges, const QVariant& file) {
  if (!m_app->gate().admit()) return;
  if (saveChanges.toBool()) {
    QString error;
    // The target is the given file name, else the drawing's own path, else its name in the current
    // directory. If saving fails, the document stays open.
    const QString target = file.typeId() == QMetaType::QString ? file.toString()
                           : m_fullName.isEmpty()              ? QDir::current().filePath(m_name)
                                                               : m_fullName;
    if (!saveTo(target, &error)) {
      AcadApplication::raise(error);
      return;
    }
  }
  m_app->documents()->close(this);
}

// Forms take effect one after the other, so a SETVAR of CLAYER decides the layer of an INSERT
// later in the same input.
void AcadDocument::interpret(const QString& lispInput) {
  for (const LispForm& form : readLisp(lispInput)) interpretForm(form);
}

// Follows SETVAR, and INSERT and ERASE ALL inside COMMAND or VL-CMDF. Other expressions pass
// without effect or message.
void AcadDocument::interpretForm(const LispForm& form) {
  const QString head = form.head();
  if (head == QLatin1String("SETVAR") && form.items.size() == 3) {
    const QString name = form.items[1].text.toUpper();
    const LispForm& v = form.items[2];
    QVariant value;
    // The number's spelling picks its type: "1.5" becomes a double, "1" an int. Any other
    // expression except MAP_VERSION leaves value invalid, and then nothing is set.
    if (v.isString()) value = v.text;
    else if (v.kind == LispForm::Kind::Number) value = v.text.contains(QLatin1Char('.')) ? QVariant(v.text.toDouble()) : QVariant(v.text.toInt());
    else if (v.head() == QLatin1String("MAP_VERSION")) value = m_app->release().mapVersion();
    // A value AutoCAD refuses only gives a message on its command line.
    QString ignored;
    if (value.isValid()) setVariable(name, value, &ignored);
    return;
  }
  if ((head == QLatin1String("COMMAND") || head == QLatin1String("VL-CMDF")) && form.items.size() >= 2) {
    const QString command = commandName(form.items[1]);
    if (command == QLatin1String("INSERT") && form.items.size() >= 3 && !form.items[2].isList()) {
      // Only the name is taken from the argument; the file itself is not read here. In (command
      // "_.INSERT" "C:\A\B.DWG" "10,20") item 2 gives block "B" and item 3 the point 10, 20, 0.
      // Later arguments are not looked at.
      const QString block = blockNameOf(form.items[2].text);
      if (block.isEmpty()) return;
      EntityData reference;
      reference.type = EntityData::kBlockReference;
      reference.layer = currentLayer();
      reference.name = defineBlock(block);
      if (form.items.size() >= 4) {
        const QList<double> point = insertionPoint(form.items[3]);
        reference.x = point[0];
        reference.y = point[1];
        reference.z = point[2];
      }
      m_modelSpace->add(reference);
    } else if (command == QLatin1String("ERASE") && form.items.size() >= 3 && commandName(form.items[2]) == QLatin1String("ALL")) {
      // Erasing is followed only with ALL as its first argument; commandName() lets "_ALL" match
      // too.
      m_modelSpace->clear();
    }
  }
}

// ---------------------------------------------------------------- documents

AcadDocuments::AcadDocuments(AcadApplication* app) : QObject(app), m_app(app) {}

int AcadDocuments::COUNT() const { return m_app->gate().admit() ? int(m_documents.size()) : 0; }
QObject* AcadDocuments::APPLICATION() { return m_app->gate().admit() ? m_app : nullptr; }

QObject* AcadDocuments::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  if (index.typeId() == QMetaType::QString) {
    for (AcadDocument* d : m_documents)
      if (d->name().compare(index.toString(), Qt::CaseInsensitive) == 0) return d;
  } else if (index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_documents.size()) return m_documents[i];
  }
  AcadApplication::raiseBadIndex(index);
  return nullptr;
}

QObject* AcadDocuments::ADD() { return ADD(QVariant()); }

QObject* AcadDocuments::ADD(const QVariant& templateFile) {
  return addDocument([&](AcadDocument* d, QString* error) { return d->startFromTemplate(templateFile, error); });
}

QObject* AcadDocuments::OPEN(const QVariant& file) {
  return addDocument([&](AcadDocument* d, QString* error) { return d->load(file, error); });
}

// Asks the gate once for ADD and OPEN alike. fill must leave the document unchanged when it fails,
// because in single-document mode that is the user's active drawing.
QObject* AcadDocuments::addDocument(const std::function<bool(AcadDocument*, QString*)>& fill) {
  if (!m_app->gate().admit()) return nullptr;
  const bool replace = m_app->sdi() != 0 && active();
  // A new document starts without a name; fill gives it one, so opening a file uses up no
  // "Zeichnung" number.
  AcadDocument* d = replace ? active() : new AcadDocument(m_app, QString(), this);
  QString error;
  if (!fill(d, &error)) {
    if (!replace) delete d;
    AcadApplication::raise(error);
    return nullptr;
  }
  // Must precede activate(), which ignores a document that is not in the list.
  if (!replace) m_documents.append(d);
  activate(d);
  return d;
}

QObject* AcadDocuments::OPEN(const QVariant& file, const QVariant&) { return OPEN(file); }

void AcadDocuments::CLOSE() {
  if (!m_app->gate().admit()) return;
  // Loops over a copy, since close() takes each document out of the list.
  for (AcadDocument* d : QList<AcadDocument*>(m_documents)) close(d);
}

void AcadDocuments::activate(AcadDocument* document) {
  if (!m_documents.contains(document)) return;
  m_active = document;
  emit m_app->changed();
}

void AcadDocuments::close(AcadDocument* document) {
  // A document that is not in the list is ignored, so closing twice does no harm to the active
  // one.
  if (!m_documents.removeOne(document)) return;
  // The document has already left the list, so last() is one that stays open: with A, B, C and C
  // active, closing C activates B.
  if (m_active == document) m_active = m_documents.isEmpty() ? nullptr : m_documents.last();
  // Deletion waits for the event loop because CLOSE() may still be running inside this very
  // document.
  document->deleteLater();
  emit m_app->changed();
}

// Counts up before use, so the first name is "Zeichnung1.dwg"; numbers are not given back when a
// drawing closes.
QString AcadDocuments::nextUnnamedName() { return QStringLiteral("Zeichnung%1.dwg").arg(++m_unnamed); }

AcadDocument* AcadDocuments::createUnnamed() {
  auto* d = new AcadDocument(m_app, nextUnnamedName(), this);
  m_documents.append(d);
  activate(d);
  return d;
}
