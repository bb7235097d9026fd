#include "standins/acad/acaddocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QtEndian>

#include "platform/cadwidgets/dwgpreview.h"

#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/lisp.h"
#include "standins/acad/standinwindow.h"

namespace {

constexpr qint64 kBadIndex = -2147352565;   // DISP_E_BADINDEX
constexpr qint64 kInvalidArg = -2147024809; // E_INVALIDARG

// The system variables a drawing keeps, with the values a new drawing has.
const QHash<QString, QVariant>& drawingDefaults() {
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
    d.insert(QStringLiteral("CLAYER"), QStringLiteral("0"));
    return d;
  }();
  return defaults;
}

const QStringList kReadOnlyVariables = {QStringLiteral("ACADVER"), QStringLiteral("DWGNAME"),
                                        QStringLiteral("DWGPREFIX"), QStringLiteral("DWGTITLED")};

// What a drawing file of the stand-in holds.
struct DrawingContent {
  QStringList blocks;
  QStringList modelSpace;
  QHash<QString, QVariant> variables = drawingDefaults();
};

// A text argument naming a file, as a native path; empty when it is none.
QString nativePath(const QVariant& file) {
  if (file.typeId() != QMetaType::QString || file.toString().trimmed().isEmpty()) return QString();
  return winpath::toNative(file.toString().trimmed());
}

// The line behind the file header (0x20 bytes, the preview address at 0x0D
// among them) that marks a drawing of the stand-in.
constexpr const char* kContentMarker = " Civitect AutoCAD stand-in drawing\r\n";

// The preview AutoCAD draws when it saves: the drawing's extents on black,
// here a frame, a mark for every block reference of model space (placed
// and coloured by its name) and the drawing's name.
QImage drawingPreview(const QString& name, const QStringList& modelSpace) {
  QImage image(180, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  static const QColor aci[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::white};
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(6, 6, 167, 107);
  p.drawLine(6, 96, 173, 96);
  for (int i = 0; i < modelSpace.size(); ++i) {
    const size_t h = qHash(modelSpace[i].toUpper()) + size_t(i) * 7919u;
    const int x = 12 + int(h % 130), y = 12 + int((h / 131) % 66);
    p.setPen(QPen(aci[h % 7], 1));
    p.drawRect(x, y, 14 + int(h % 17), 8 + int(h % 11));
    p.drawLine(x, y, x + 14 + int(h % 17), y + 8 + int(h % 11));
  }
  // Hatch-like lines make an empty drawing recognisable too.
  p.setPen(QPen(QColor(0, 160, 0), 1));
  const size_t n = qHash(name.toUpper());
  for (int k = 0; k < 5; ++k) p.drawLine(12 + k * 30, 90, 40 + k * 30 + int((n >> k) % 20), 14 + int((n >> (k + 3)) % 40));
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(8, 97, 164, 14), Qt::AlignCenter, name);
  return image;
}

// Reads a drawing file. A file that the stand-in did not write (a real
// drawing) opens as an empty drawing.
bool readDrawingFile(const QString& native, DrawingContent* content, QString* error) {
  QFile file(native);
  if (!QFileInfo(native).isFile() || !file.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(winpath::toWindows(native));
    return false;
  }
  const QByteArray bytes = file.readAll();
  // The content is one line of JSON behind the marker line; a preview
  // section may follow it.
  const qsizetype marker = bytes.indexOf(kContentMarker);
  if (!bytes.startsWith("AC10") || marker < 0) return true;
  const qsizetype from = marker + qsizetype(qstrlen(kContentMarker));
  const qsizetype eol = bytes.indexOf('\n', from);
  const QJsonObject o = QJsonDocument::fromJson(bytes.mid(from, eol < 0 ? -1 : eol - from)).object();
  for (const QJsonValue& v : o.value(QStringLiteral("blocks")).toArray()) content->blocks.append(v.toString());
  for (const QJsonValue& v : o.value(QStringLiteral("modelSpace")).toArray()) content->modelSpace.append(v.toString());
  const QJsonObject vars = o.value(QStringLiteral("variables")).toObject();
  for (auto it = vars.begin(); it != vars.end(); ++it)
    if (content->variables.contains(it.key())) content->variables.insert(it.key(), it.value().toVariant());
  return true;
}

// "C:\A\B.DWG" -> "B": the name AutoCAD gives the block of an inserted file;
// "NAME=C:\A\B.DWG" names the block itself.
QString blockNameOf(const QString& file) {
  const qsizetype equals = file.indexOf(QLatin1Char('='));
  if (equals > 0) return file.left(equals).trimmed();
  QString name = file;
  const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
  name = name.mid(slash + 1);
  if (name.endsWith(QLatin1String(".dwg"), Qt::CaseInsensitive)) name.chop(4);
  return name;
}

// "_.-INSERT" -> "INSERT".
QString commandName(const LispForm& form) {
  QString name = form.text;
  while (!name.isEmpty() && (name[0] == QLatin1Char('_') || name[0] == QLatin1Char('.') || name[0] == QLatin1Char('-')))
    name.remove(0, 1);
  return name.toUpper();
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

QObject* AcadItems::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  if (index.typeId() == QMetaType::QString) {
    for (AcadItem* item : m_items)
      if (item->objectName().compare(index.toString(), Qt::CaseInsensitive) == 0)
        return item;
  } else if (index.isValid() && index.canConvert<int>()) {
    const int i = index.toInt();
    if (i >= 0 && i < m_items.size()) return m_items[i];
  }
  AcadApplication::raise(QStringLiteral("Der Index %1 liegt außerhalb des Bereichs.").arg(index.toString()), kBadIndex);
  return nullptr;
}

QStringList AcadItems::names() const {
  QStringList list;
  for (const AcadItem* item : m_items) list.append(item->objectName());
  return list;
}

void AcadItems::setNames(const QStringList& names) {
  qDeleteAll(m_items);
  m_items.clear();
  for (const QString& name : names) append(name);
}

void AcadItems::append(const QString& name) {
  auto* item = new AcadItem(m_app, name, m_objectName, this);
  item->setObjectName(name);
  m_items.append(item);
}

bool AcadItems::contains(const QString& name) const {
  return names().contains(name, Qt::CaseInsensitive);
}

// ---------------------------------------------------------------- viewport

AcadViewport::AcadViewport(AcadApplication* app, QObject* parent) : QObject(parent), m_app(app) {}

QString AcadViewport::NAME() const { return m_app->gate().admit() ? QStringLiteral("*Active") : QString(); }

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
      m_modelSpace(new AcadItems(app, QStringLiteral("AcDbBlockReference"), this)) {}

QString AcadDocument::NAME() const { return m_app->gate().admit() ? m_name : QString(); }
QString AcadDocument::FULLNAME() const { return m_app->gate().admit() ? m_fullName : QString(); }

QString AcadDocument::PATH() const {
  if (!m_app->gate().admit()) return QString();
  return m_fullName.left(std::max<qsizetype>(0, m_fullName.lastIndexOf(QLatin1Char('\\'))));
}

bool AcadDocument::ACTIVE() const { return m_app->gate().admit() && m_app->documents()->active() == this; }
bool AcadDocument::SAVED() const { return m_app->gate().admit() && m_saved; }
QObject* AcadDocument::ACTIVEVIEWPORT() { return m_app->gate().admit() ? m_viewport : nullptr; }
QObject* AcadDocument::BLOCKS() { return m_app->gate().admit() ? m_blocks : nullptr; }
QObject* AcadDocument::MODELSPACE() { return m_app->gate().admit() ? m_modelSpace : nullptr; }
QObject* AcadDocument::APPLICATION() { return m_app->gate().admit() ? m_app : nullptr; }

void AcadDocument::SENDCOMMAND(const QString& command) {
  if (m_app->gate().admit()) m_app->receiveCommand(command, this);
}

std::optional<QVariant> AcadDocument::variable(const QString& name) const {
  const QString n = name.trimmed().toUpper();
  if (n == QLatin1String("ACADVER")) return m_app->release().versionText();
  if (n == QLatin1String("SDI")) return m_app->sdi();
  if (n == QLatin1String("DWGNAME")) return m_name;
  if (n == QLatin1String("DWGTITLED")) return m_fullName.isEmpty() ? 0 : 1;
  if (n == QLatin1String("DWGPREFIX")) {
    const qsizetype slash = m_fullName.lastIndexOf(QLatin1Char('\\'));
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
    AcadApplication::raise(QStringLiteral("Unbekannte Systemvariable: %1").arg(name), kInvalidArg);
    return {};
  }
  return *value;
}

bool AcadDocument::setVariable(const QString& name, const QVariant& value, QString* error) {
  const QString n = name.trimmed().toUpper();
  if (kReadOnlyVariables.contains(n)) {
    *error = QStringLiteral("Die Systemvariable %1 kann nur gelesen werden.").arg(n);
    return false;
  }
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
  if (!value.isValid() || wantsText != isText || (!isText && !value.canConvert<double>())) {
    *error = QStringLiteral("Der Wert passt nicht zur Systemvariablen %1.").arg(n);
    return false;
  }
  if (n == QLatin1String("MEASUREMENT") && value.toInt() != 0 && value.toInt() != 1) {
    *error = QStringLiteral("MEASUREMENT kennt nur 0 und 1.");
    return false;
  }
  QVariant stored = value;
  stored.convert(current.metaType());
  m_variables.insert(n, stored);
  m_saved = false;
  emit m_app->changed();
  return true;
}

void AcadDocument::SETVARIABLE(const QString& name, const QVariant& value) {
  if (!m_app->gate().admit()) return;
  QString error;
  if (!setVariable(name, value, &error)) AcadApplication::raise(error, kInvalidArg);
}

bool AcadDocument::startFromTemplate(const QVariant& templateFile, QString* error) {
  if (templateFile.isValid() && templateFile.typeId() != QMetaType::QString) {
    *error = QStringLiteral("Die Zeichnungsvorlage muss ein Text sein.");
    return false;
  }
  DrawingContent content;
  const QString text = templateFile.toString().trimmed();
  const QString native = nativePath(templateFile);
  // A bare name ("acad.dwt") is AutoCAD's own template, found along its
  // template path; a path must name an existing file.
  if (!native.isEmpty() && (QFileInfo::exists(native) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/'))))
    if (!readDrawingFile(native, &content, error)) return false;
  m_blocks->setNames(content.blocks);
  m_modelSpace->setNames(content.modelSpace);
  m_variables = content.variables;
  m_name = m_app->documents()->nextUnnamedName();
  m_fullName.clear();
  m_saved = true;
  emit m_app->changed();
  return true;
}

bool AcadDocument::load(const QVariant& file, QString* error) {
  const QString native = nativePath(file);
  DrawingContent content;
  if (native.isEmpty()) {
    *error = QStringLiteral("Es wurde keine Zeichnungsdatei angegeben.");
    return false;
  }
  if (!readDrawingFile(native, &content, error)) return false;
  m_blocks->setNames(content.blocks);
  m_modelSpace->setNames(content.modelSpace);
  m_variables = content.variables;
  m_name = QFileInfo(native).fileName();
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
  QJsonObject vars;
  for (auto it = m_variables.constBegin(); it != m_variables.constEnd(); ++it)
    vars.insert(it.key(), QJsonValue::fromVariant(*it));
  const QJsonObject o{{QStringLiteral("blocks"), QJsonArray::fromStringList(m_blocks->names())},
                      {QStringLiteral("modelSpace"), QJsonArray::fromStringList(m_modelSpace->names())},
                      {QStringLiteral("variables"), vars}};
  QFile out(native);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
    return false;
  }
  // A file header as AutoCAD's (the signature, the preview's address at
  // 0x0D), the content, then the preview section, so that every DWG preview
  // reader shows the drawing.
  const QByteArray bytes = cadwidgets::drawingFile(
      m_app->release().drawingSignature(),
      kContentMarker + QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n',
      drawingPreview(QFileInfo(native).completeBaseName(), m_modelSpace->names()));
  if (out.write(bytes) != bytes.size() || !out.flush()) {
    *error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(file, out.errorString());
    return false;
  }
  m_name = QFileInfo(native).fileName();
  m_fullName = winpath::toWindows(native);
  m_saved = true;
  emit m_app->changed();
  return true;
}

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

void AcadDocument::CLOSE() { CLOSE(QVariant(), QVariant()); }
void AcadDocument::CLOSE(const QVariant& saveChanges) { CLOSE(saveChanges, QVariant()); }

void AcadDocument::CLOSE(const QVariant& saveChanges, const QVariant& file) {
  if (!m_app->gate().admit()) return;
  if (saveChanges.toBool()) {
    QString error;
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

void AcadDocument::interpret(const QString& command) {
  for (const LispForm& form : readLisp(command)) interpretForm(form);
}

void AcadDocument::interpretForm(const LispForm& form) {
  const QString head = form.head();
  if (head == QLatin1String("SETVAR") && form.items.size() == 3) {
    const QString name = form.items[1].text.toUpper();
    const LispForm& v = form.items[2];
    QVariant value;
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
      const QString block = blockNameOf(form.items[2].text);
      if (block.isEmpty()) return;
      if (!m_blocks->contains(block)) m_blocks->append(block);
      m_modelSpace->append(block);
      m_saved = false;
    } else if (command == QLatin1String("ERASE") && form.items.size() >= 3 && commandName(form.items[2]) == QLatin1String("ALL")) {
      m_modelSpace->setNames({});
      m_saved = false;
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
  AcadApplication::raise(QStringLiteral("Der Index %1 liegt außerhalb des Bereichs.").arg(index.toString()), kBadIndex);
  return nullptr;
}

QObject* AcadDocuments::ADD() { return ADD(QVariant()); }

QObject* AcadDocuments::ADD(const QVariant& templateFile) {
  return addDocument([&](AcadDocument* d, QString* error) { return d->startFromTemplate(templateFile, error); });
}

QObject* AcadDocuments::OPEN(const QVariant& file) {
  return addDocument([&](AcadDocument* d, QString* error) { return d->load(file, error); });
}

QObject* AcadDocuments::addDocument(const std::function<bool(AcadDocument*, QString*)>& fill) {
  if (!m_app->gate().admit()) return nullptr;
  const bool replace = m_app->sdi() != 0 && active();
  AcadDocument* d = replace ? active() : new AcadDocument(m_app, QString(), this);
  QString error;
  if (!fill(d, &error)) {
    if (!replace) delete d;
    AcadApplication::raise(error);
    return nullptr;
  }
  if (!replace) m_documents.append(d);
  activate(d);
  return d;
}

QObject* AcadDocuments::OPEN(const QVariant& file, const QVariant&) { return OPEN(file); }

void AcadDocuments::CLOSE() {
  if (!m_app->gate().admit()) return;
  for (AcadDocument* d : QList<AcadDocument*>(m_documents)) close(d);
}

void AcadDocuments::activate(AcadDocument* document) {
  if (!m_documents.contains(document)) return;
  m_active = document;
  emit m_app->changed();
}

void AcadDocuments::close(AcadDocument* document) {
  if (!m_documents.removeOne(document)) return;
  if (m_active == document) m_active = m_documents.isEmpty() ? nullptr : m_documents.last();
  document->deleteLater();
  emit m_app->changed();
}

QString AcadDocuments::nextUnnamedName() { return QStringLiteral("Zeichnung%1.dwg").arg(++m_unnamed); }

AcadDocument* AcadDocuments::createUnnamed() {
  auto* d = new AcadDocument(m_app, nextUnnamedName(), this);
  m_documents.append(d);
  activate(d);
  return d;
}
