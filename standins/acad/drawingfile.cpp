#include "standins/acad/drawingfile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>

#include "platform/automation/value.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"

namespace {

// The line behind the file header that marks a drawing of the stand-in.
constexpr const char* kContentMarker = " Civitect AutoCAD stand-in drawing\r\n";

QJsonValue jsonOf(const QVariant& value) {
  if (value.typeId() == QMetaType::QVariantList) {
    QJsonArray array;
    for (const QVariant& v : value.toList()) array.append(jsonOf(v));
    return array;
  }
  return QJsonValue::fromVariant(value);
}

QVariantList doubles(const QJsonValue& value) {
  QVariantList list;
  for (const QJsonValue& v : value.toArray()) list.append(v.toDouble());
  return list;
}

// A value of extended data read back with the type its code gives it.
QVariant xdataValue(int code, const QJsonValue& value) {
  if (value.isArray()) return doubles(value);
  if ((code >= 1060 && code <= 1071) || (code >= 60 && code <= 99)) return qint64(value.toDouble());
  if (value.isDouble()) return value.toDouble();
  return value.toString();
}

// An object-data value read back with the type of its field.
QVariant fieldValue(int type, const QJsonValue& value) {
  switch (type) {
  case 1: return qint64(value.toDouble());
  case 2: return value.toDouble();
  case 4: return doubles(value);
  default: return value.toString();
  }
}

QJsonObject entityJson(const EntityData& e) {
  QJsonObject o{{QStringLiteral("type"), e.type}, {QStringLiteral("handle"), e.handle}, {QStringLiteral("layer"), e.layer}};
  if (e.type == EntityData::kPolyline) {
    QJsonArray coordinates;
    for (double c : e.coordinates) coordinates.append(c);
    o.insert(QStringLiteral("coordinates"), coordinates);
    o.insert(QStringLiteral("closed"), e.closed);
  } else {
    o.insert(QStringLiteral("point"), QJsonArray{e.x, e.y, e.z});
    if (e.type == EntityData::kBlockReference) {
      o.insert(QStringLiteral("name"), e.name);
      o.insert(QStringLiteral("rotation"), e.rotation);
    } else {
      o.insert(QStringLiteral("text"), e.text);
      o.insert(QStringLiteral("height"), e.height);
      if (e.type == EntityData::kMText) o.insert(QStringLiteral("width"), e.width);
    }
  }
  if (!e.xdata.isEmpty()) {
    QJsonArray xdata;
    for (const auto& [code, value] : e.xdata) xdata.append(QJsonArray{code, jsonOf(value)});
    o.insert(QStringLiteral("xdata"), xdata);
  }
  return o;
}

EntityData entityOf(const QJsonValue& value) {
  EntityData e;
  // drawings of earlier stand-ins list block references by name
  if (value.isString()) {
    e.type = EntityData::kBlockReference;
    e.name = value.toString();
    return e;
  }
  const QJsonObject o = value.toObject();
  e.type = o.value(QStringLiteral("type")).toString();
  e.handle = o.value(QStringLiteral("handle")).toString();
  e.layer = o.value(QStringLiteral("layer")).toString(QStringLiteral("0"));
  for (const QJsonValue& c : o.value(QStringLiteral("coordinates")).toArray()) e.coordinates.append(c.toDouble());
  e.closed = o.value(QStringLiteral("closed")).toBool();
  const QJsonArray point = o.value(QStringLiteral("point")).toArray();
  e.x = point.at(0).toDouble();
  e.y = point.at(1).toDouble();
  e.z = point.at(2).toDouble();
  e.name = o.value(QStringLiteral("name")).toString();
  e.rotation = o.value(QStringLiteral("rotation")).toDouble();
  e.text = o.value(QStringLiteral("text")).toString();
  e.height = o.value(QStringLiteral("height")).toDouble();
  e.width = o.value(QStringLiteral("width")).toDouble();
  for (const QJsonValue& pair : o.value(QStringLiteral("xdata")).toArray()) {
    const int code = pair.toArray().at(0).toInt();
    e.xdata.append({code, xdataValue(code, pair.toArray().at(1))});
  }
  return e;
}

QByteArray contentJson(const DrawingContent& content) {
  QJsonObject vars;
  for (auto it = content.variables.constBegin(); it != content.variables.constEnd(); ++it)
    vars.insert(it.key(), QJsonValue::fromVariant(*it));
  QJsonArray entities;
  for (const EntityData& e : content.entities) entities.append(entityJson(e));
  QJsonArray tables;
  for (const ObjectDataTable& t : content.tables) {
    QJsonArray fields;
    for (const auto& [name, type] : t.fields) fields.append(QJsonArray{name, type});
    tables.append(QJsonObject{{QStringLiteral("name"), t.name},
                              {QStringLiteral("description"), t.description},
                              {QStringLiteral("fields"), fields}});
  }
  QJsonArray records;
  for (const ObjectDataRecord& r : content.records) {
    QJsonArray values;
    for (const QVariant& v : r.values) values.append(jsonOf(v));
    records.append(QJsonObject{
        {QStringLiteral("table"), r.table}, {QStringLiteral("handle"), r.handle}, {QStringLiteral("values"), values}});
  }
  const QJsonObject o{{QStringLiteral("blocks"), QJsonArray::fromStringList(content.blocks)},
                      {QStringLiteral("modelSpace"), entities},
                      {QStringLiteral("variables"), vars},
                      {QStringLiteral("objectData"),
                       QJsonObject{{QStringLiteral("tables"), tables}, {QStringLiteral("records"), records}}},
                      {QStringLiteral("handseed"), content.handseed}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void parseContent(const QJsonObject& o, DrawingContent* content) {
  for (const QJsonValue& v : o.value(QStringLiteral("blocks")).toArray()) content->blocks.append(v.toString());
  for (const QJsonValue& v : o.value(QStringLiteral("modelSpace")).toArray()) content->entities.append(entityOf(v));
  const QJsonObject vars = o.value(QStringLiteral("variables")).toObject();
  for (auto it = vars.begin(); it != vars.end(); ++it)
    if (content->variables.contains(it.key())) content->variables.insert(it.key(), it.value().toVariant());
  const QJsonObject objectData = o.value(QStringLiteral("objectData")).toObject();
  QHash<QString, QList<int>> types;
  for (const QJsonValue& v : objectData.value(QStringLiteral("tables")).toArray()) {
    ObjectDataTable t;
    t.name = v.toObject().value(QStringLiteral("name")).toString();
    t.description = v.toObject().value(QStringLiteral("description")).toString();
    for (const QJsonValue& f : v.toObject().value(QStringLiteral("fields")).toArray()) {
      t.fields.append({f.toArray().at(0).toString(), f.toArray().at(1).toInt()});
      types[t.name.toUpper()].append(f.toArray().at(1).toInt());
    }
    content->tables.append(t);
  }
  for (const QJsonValue& v : objectData.value(QStringLiteral("records")).toArray()) {
    ObjectDataRecord r;
    r.table = v.toObject().value(QStringLiteral("table")).toString();
    r.handle = v.toObject().value(QStringLiteral("handle")).toString();
    const QList<int> fieldTypes = types.value(r.table.toUpper());
    const QJsonArray values = v.toObject().value(QStringLiteral("values")).toArray();
    for (qsizetype i = 0; i < values.size(); ++i) r.values.append(fieldValue(fieldTypes.value(i, 3), values.at(i)));
    content->records.append(r);
  }
  content->handseed = qint64(o.value(QStringLiteral("handseed")).toDouble(0x20));
  // entities of earlier drawings get their handles now
  for (EntityData& e : content->entities)
    if (e.handle.isEmpty()) e.handle = content->nextHandle();
}

// The preview AutoCAD draws when it saves: the drawing's extents on black,
// with its polylines, a mark for every block reference and text, and the
// drawing's name below. Block references that all stand at one point (the
// inserted drawings) are spread over the picture by their names.
QImage drawingPreview(const QString& name, const DrawingContent& content) {
  QImage image(180, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  static const QColor aci[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::white};
  const auto colourOf = [](const QString& layer) { return aci[qHash(layer.toUpper()) % 7]; };
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(6, 6, 167, 107);
  p.drawLine(6, 96, 173, 96);
  double left = 0, bottom = 0, right = 0, top = 0;
  bool any = false;
  const auto grow = [&](double x, double y) {
    left = any ? std::min(left, x) : x;
    right = any ? std::max(right, x) : x;
    bottom = any ? std::min(bottom, y) : y;
    top = any ? std::max(top, y) : y;
    any = true;
  };
  for (const EntityData& e : content.entities) {
    if (e.type == EntityData::kPolyline)
      for (qsizetype i = 0; i + 1 < e.coordinates.size(); i += 2) grow(e.coordinates[i], e.coordinates[i + 1]);
    else
      grow(e.x, e.y);
  }
  const QRectF frame(12, 12, 156, 78);
  if (right > left || top > bottom) {
    const double scale = std::min(right > left ? frame.width() / (right - left) : 1e9,
                                  top > bottom ? frame.height() / (top - bottom) : 1e9);
    // centred in the frame, north up
    const QPointF origin(frame.center().x() - (right - left) * scale / 2, frame.center().y() + (top - bottom) * scale / 2);
    const auto at = [&](double x, double y) { return QPointF(origin.x() + (x - left) * scale, origin.y() - (y - bottom) * scale); };
    for (const EntityData& e : content.entities) {
      p.setPen(QPen(colourOf(e.layer), 1));
      if (e.type == EntityData::kPolyline) {
        QPainterPath path;
        for (qsizetype i = 0; i + 1 < e.coordinates.size(); i += 2) {
          const QPointF point = at(e.coordinates[i], e.coordinates[i + 1]);
          if (i == 0) path.moveTo(point);
          else path.lineTo(point);
        }
        if (e.closed) path.closeSubpath();
        p.drawPath(path);
      } else if (e.type == EntityData::kBlockReference) {
        const QPointF c = at(e.x, e.y);
        p.drawEllipse(c, 2, 2);
      } else {
        const QPointF c = at(e.x, e.y);
        p.drawLine(c, c + QPointF(6, 0));
      }
    }
  } else {
    for (qsizetype i = 0; i < content.entities.size(); ++i) {
      const size_t h = qHash(content.entities[i].name.toUpper()) + size_t(i) * 7919u;
      const int x = 12 + int(h % 130), y = 12 + int((h / 131) % 66);
      p.setPen(QPen(aci[h % 7], 1));
      p.drawRect(x, y, 14 + int(h % 17), 8 + int(h % 11));
      p.drawLine(x, y, x + 14 + int(h % 17), y + 8 + int(h % 11));
    }
    // hatch-like lines make an empty drawing recognisable too
    p.setPen(QPen(QColor(0, 160, 0), 1));
    const size_t n = qHash(name.toUpper());
    for (int k = 0; k < 5; ++k)
      p.drawLine(12 + k * 30, 90, 40 + k * 30 + int((n >> k) % 20), 14 + int((n >> (k + 3)) % 40));
  }
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRect(8, 97, 164, 14), Qt::AlignCenter, name);
  return image;
}

} // namespace

XData EntityData::xdataOf(const QString& application) const {
  if (application.isEmpty()) return xdata;
  XData group;
  bool inGroup = false;
  for (const auto& pair : xdata) {
    if (pair.first == 1001) inGroup = pair.second.toString().compare(application, Qt::CaseInsensitive) == 0;
    if (inGroup) group.append(pair);
  }
  return group;
}

void EntityData::setXData(const XData& group) {
  if (group.isEmpty() || group.first().first != 1001) return;
  const QString application = group.first().second.toString();
  XData kept;
  bool inGroup = false;
  for (const auto& pair : xdata) {
    if (pair.first == 1001) inGroup = pair.second.toString().compare(application, Qt::CaseInsensitive) == 0;
    if (!inGroup) kept.append(pair);
  }
  if (group.size() > 1) kept.append(group);
  xdata = kept;
}

bool readDrawingFile(const QString& native, DrawingContent* content, QString* error) {
  if (!QFileInfo::exists(native)) {
    *error = QStringLiteral("Die Datei %1 wurde nicht gefunden.").arg(winpath::toWindows(native));
    return false;
  }
  QByteArray bytes;
  if (const wholefile::Result read = wholefile::read(native, automation::kLargestMessage, &bytes); !read) {
    *error = read.error;
    return false;
  }
  const qsizetype marker = bytes.indexOf(kContentMarker);
  if (!bytes.startsWith("AC10") || marker < 0) return true;
  const qsizetype from = marker + qsizetype(qstrlen(kContentMarker));
  const qsizetype eol = bytes.indexOf('\n', from);
  parseContent(QJsonDocument::fromJson(bytes.mid(from, eol < 0 ? -1 : eol - from)).object(), content);
  return true;
}

bool writeDrawingFile(const QString& native, const QByteArray& signature, const DrawingContent& content,
                      QString* error) {
  const QByteArray bytes = cadwidgets::drawingFile(
      signature, kContentMarker + contentJson(content) + '\n',
      drawingPreview(QFileInfo(native).completeBaseName(), content));
  // replaced whole: never half a drawing, and nothing in the file's place
  // (a FIFO) is waited for
  if (const wholefile::Result saved = wholefile::save(native, bytes); !saved) {
    *error = saved.error;
    return false;
  }
  return true;
}
