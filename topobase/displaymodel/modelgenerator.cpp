/*
 * Turns the records of the object profile into display-model rows and sends the statements that
 * replace an older model of the same name. Each record is copied into an ObjectRecord, whose kind
 * picks the area, line or block branch of ObjectRows; that branch builds the rows and hands them
 * to the RowWriter. The ticked variants and the size factor are fixed when the generator is built
 * and apply to every object. The hatch is the one state that changes between the rows of an
 * object, so their order matters.
 */
#include "topobase/displaymodel/modelgenerator.h"

#include <QDate>
#include <cmath>

#include "lib/kv_server/myserver.h"
#include "platform/topobase/sqltext.h"
#include "topobase/displaymodel/rowwriter.h"
#include "topobase/displaymodel/statementchannel.h"

namespace {

// One layer group of an object: N (neutral), G (area borders), S (black
// and white), F (colour).
struct LayerGroup {
  QString name, linetype, colour;
  double weight = 0; // the line weight in millimetres
};

struct ObjectRecord {
  QString code; // as stored, blanks and all
  int kind = 0;
  // For an area two two-letter codes, black and white at position 0 and colour at position 3; for
  // a line one word such as MARKI2.
  QString mode;
  LayerGroup n, g, s, f;
  QString hpName, hpScale, hpNameF, hpScaleF, widthSw, widthF, edgeBlock, edgeBlockF, neutralSw, neutralF, symbol, symbol2;
};

QString trimmed(const MyServer& t, const char* field) { return t.FIELDGET(QString::fromLatin1(field)).toString().trimmed(); }

LayerGroup group(const MyServer& t, char letter) {
  // The letter and the rest make up the field's name: 'S' and "NAM" read L_S_NAM.
  const auto field = [letter](const char* rest) { return QStringLiteral("L_%1_%2").arg(QLatin1Char(letter)).arg(QLatin1String(rest)); };
  LayerGroup g;
  g.name = t.FIELDGET(field("NAM")).toString().trimmed();
  g.linetype = t.FIELDGET(field("LTP")).toString().trimmed();
  g.colour = t.FIELDGET(field("FAR")).toString().trimmed();
  // The field holds hundredths of a millimetre: 25 becomes 0.25.
  g.weight = t.FIELDGET(field("LSTARK")).toDouble() / 100;
  return g;
}

ObjectRecord readObject(const MyServer& t) {
  ObjectRecord r;
  r.code = t.FIELDGET(QStringLiteral("CODE_NR")).toString();
  r.kind = t.FIELDGET(QStringLiteral("FLAECHE")).toInt();
  r.mode = trimmed(t, "MODE");
  r.n = group(t, 'N');
  r.g = group(t, 'G');
  r.s = group(t, 'S');
  r.f = group(t, 'F');
  r.hpName = trimmed(t, "HPNAME");
  r.hpScale = trimmed(t, "HPSCALE");
  r.hpNameF = trimmed(t, "HPNAME_F");
  r.hpScaleF = trimmed(t, "HPSCALE_F");
  r.widthSw = trimmed(t, "RS_PW_2");
  r.widthF = trimmed(t, "RS_PW_1");
  r.edgeBlock = trimmed(t, "RS_BLK");
  r.edgeBlockF = trimmed(t, "RS_BLK_F");
  r.neutralSw = trimmed(t, "DARST_N_SW");
  r.neutralF = trimmed(t, "DARST_N_F");
  r.symbol = trimmed(t, "SYMB");
  r.symbol2 = trimmed(t, "SYMB2");
  return r;
}

// Works on a copy, since replace() changes the string in place: "bn-symbol" with CV_B_ gives
// CV_B_bn_symbol, while the rows still carry the layer's name with its hyphen.
QString className(const char* prefix, const QString& layer) {
  return QLatin1String(prefix) + QString(layer).replace(QLatin1Char('-'), QLatin1Char('_'));
}

// A block field as the rows name it: trimmed, apostrophes as "*".
QString blockName(const QString& field) { return field.trimmed().replace(QLatin1Char('\''), QLatin1Char('*')); }

// What a two-letter area code sets: the hatch, whether edge blocks are
// drawn, and the size of the group's layer row.
struct AreaDisplay {
  Hatch hatch;
  bool edgeBlocks = false;
  SqlNumber size;
};

// A code that matches no branch, an empty one included, leaves the hatch empty and the line weight
// as size.
AreaDisplay areaDisplay(const QString& code, const LayerGroup& layers, const QString& hatchName, const QString& hatchScale,
                        const QString& width, bool colourVersion, double factor) {
  AreaDisplay d;
  d.size = SqlNumber::computed(layers.weight);
  const auto hatchLines = [&] {
    d.hatch.linetype = colourVersion ? QStringLiteral("continuous") : layers.linetype;
    d.hatch.colour = wholeValue(layers.colour);
  };
  if (code == QLatin1String("HA")) {
    // Only the part before the comma is the name: "ANSI31,5" gives ANSI31. A comma in first place
    // leaves the text whole, so the name does not become empty.
    const qsizetype comma = hatchName.indexOf(QLatin1Char(','));
    d.hatch.name = comma > 0 ? hatchName.left(comma) : hatchName;
    d.hatch.spacing = SqlNumber::computed(leadingNumber(hatchScale) * factor);
    hatchLines();
  } else if (code == QLatin1String("FL")) {
    d.hatch.name = QStringLiteral("SOLID");
    hatchLines();
  } else if (code == QLatin1String("RS") || code == QLatin1String("US") || code == QLatin1String("BS")) {
    d.edgeBlocks = true;
  } else if (code == QLatin1String("PO") || code == QLatin1String("PS")) {
    // The scaled width takes the place of the line weight: "0.3" at factor 8 gives 2.4.
    d.size = SqlNumber::computed(leadingNumber(width) * factor);
  }
  return d;
}

// The rows of one object, with the hatch values it has reached.
class ObjectRows {
public:
  ObjectRows(RowWriter& rows, qint64 modelId, const ModelSettings& settings, double factor)
      : m_rows(rows), m_model(modelId), m_settings(settings), m_factor(factor) {}

  void write(const ObjectRecord& r) {
    switch (r.kind) {
    case 1:
      area(r);
      break;
    case 2:
      line(r);
      break;
    case 3:
      block(r.n.name, r.symbol, wholeValue(r.n.colour), r.n.name);
      legendFrames();
      break;
    default:
      break;
    }
    // Comes on top of the rows of the kind, and is the only row for a kind other than 1, 2 and 3.
    if (!r.symbol.isEmpty()) block(QStringLiteral("bn-symbol"), r.symbol, 7, QString());
  }

private:
  // Each row takes the hatch as it stands at this moment, so m_hatch has to be set before the
  // call.
  void layer(const LayerGroup& g, const SqlNumber& size) {
    m_rows.write(m_model, {className("CV_L_", g.name), g.linetype, wholeValue(g.colour), size, m_hatch, QString(), g.name});
  }
  void layer(const LayerGroup& g) { layer(g, SqlNumber::computed(g.weight)); }

  void legendFrame(const QString& name) {
    m_rows.write(m_model, {className("CV_L_", name), QStringLiteral("continuous"), 7, SqlNumber::written(0.1, 1), m_hatch,
                           QString(), name});
  }
  void legendFrames() {
    legendFrame(QStringLiteral("leg_symbolrahmen_sw"));
    legendFrame(QStringLiteral("leg_symbolrahmen_f"));
  }

  void block(const QString& classLayer, const QString& field, qint64 colour, const QString& layerName) {
    const QString name = blockName(field);
    // The block's name stands twice: where a layer row has its linetype, and in the block's own
    // place, which layer rows leave empty.
    m_rows.write(m_model, {className("CV_B_", classLayer), name, colour, SqlNumber::computed(m_factor), m_hatch, name, layerName});
  }

  void area(const ObjectRecord& r) {
    // Neutral layer and borders come before the first hatch is set, so their rows carry none.
    if (m_settings.neutral) layer(r.n);
    if (m_settings.borders) layer(r.g);
    // "HA-FL" gives HA here and FL for the colour version; the character between them is not read.
    // A mode that is too short gives an empty code.
    const AreaDisplay sw = areaDisplay(r.mode.mid(0, 2).toUpper(), r.s, r.hpName, r.hpScale, r.widthSw, false, m_factor);
    m_hatch = sw.hatch;
    if (m_settings.blackWhite) {
      layer(r.s, sw.size);
      legendFrame(QStringLiteral("leg_symbolrahmen_sw"));
    }
    const AreaDisplay colour = areaDisplay(r.mode.mid(3, 2).toUpper(), r.f, r.hpNameF, r.hpScaleF, r.widthF, true, m_factor);
    // Set even when the colour variant is not ticked, so the block rows below carry the colour
    // version's hatch in either case.
    m_hatch = colour.hatch;
    if (m_settings.colour) {
      layer(r.f, colour.size);
      legendFrame(QStringLiteral("leg_symbolrahmen_f"));
    }
    block(r.n.name, r.symbol, 7, QString());
    // edge blocks on the neutral layer, else on the version's own when it is written
    const auto edgeBlocks = [&](const QString& neutral, bool ticked, const LayerGroup& own, const QString& field) {
      if (neutral == QLatin1String("1")) block(r.n.name, field, 7, QString());
      else if (ticked) block(own.name, field, 7, QString());
    };
    if (sw.edgeBlocks) edgeBlocks(r.neutralSw, m_settings.blackWhite, r.s, r.edgeBlock);
    if (colour.edgeBlocks) edgeBlocks(r.neutralF, m_settings.colour, r.f, r.edgeBlockF);
  }

  void line(const ObjectRecord& r) {
    // The words are compared whole and in upper case only, unlike the area codes. Only MARKI2
    // heeds the ticked variants; an unknown word gives just the legend frames.
    if (r.mode == QLatin1String("MARKI")) {
      layer(r.n);
      // A mixed row: the name of the colour layer with linetype, colour and weight of the neutral
      // one.
      m_rows.write(m_model, {className("CV_L_", r.f.name), r.n.linetype, wholeValue(r.n.colour),
                             SqlNumber::computed(r.n.weight), m_hatch, QString(), r.f.name});
    } else if (r.mode == QLatin1String("MARKI2")) {
      if (m_settings.neutral) layer(r.n);
      if (m_settings.colour) layer(r.f);
    } else if (r.mode == QLatin1String("MARKI3")) {
      layer(r.n);
      block(r.n.name, r.symbol, wholeValue(r.n.colour), QString());
      block(r.n.name, r.symbol2, wholeValue(r.n.colour), QString());
    } else if (r.mode == QLatin1String("MARKI6")) {
      layer(r.g);
      block(r.n.name, r.symbol, wholeValue(r.n.colour), r.n.name);
    } else if (r.mode == QLatin1String("MARKI9")) {
      layer(r.n);
      layer(r.s);
      layer(r.f);
    }
    legendFrames();
  }

  RowWriter& m_rows;
  qint64 m_model;
  const ModelSettings& m_settings;
  double m_factor;
  Hatch m_hatch;
};

} // namespace

ModelGenerator::ModelGenerator(RowWriter& rows, StatementChannel& sql, const ModelSettings& settings)
    : m_rows(rows), m_sql(sql), m_settings(settings), m_factor(sizeFactor(settings.scale)) {
  // The model is stored, sought and removed by its trimmed name, as TBDM.DBF
  // records it: "Civitect " is the model "Civitect".
  m_settings.name = m_settings.name.trimmed();
}

qint64 ModelGenerator::mostRows(qint64 objects) { return objects * kMostRowsPerObject + RowWriter::kFixedAndTextRows; }

// The two square roots give the power 0.75: 1:1000 gives 1, and 1:16000 gives the root of 16 * 4,
// which is 8.
double ModelGenerator::sizeFactor(qint64 scale) {
  const double m = static_cast<double>(scale) / 1000;
  return std::sqrt(m * std::sqrt(m));
}

void ModelGenerator::writeHeader(qint64 modelId, const QList<qint64>& olderIds) {
  if (!olderIds.isEmpty()) {
    // trim(): a header an earlier version stored with blanks around its name goes too
    m_sql.send(QStringLiteral("delete from tb_display_model where upper(trim(name))=") +
               m_sql.quoted(topobase::sqlUpper(m_settings.name)));
    // Definitions and priorities are removed by model number, the header above by name; the commit
    // ends the removal before the new header is inserted.
    for (const qint64 old : olderIds) {
      m_sql.send(QStringLiteral("delete from tb_display_model_definition where model_id=") + QString::number(old));
      m_sql.send(QStringLiteral("delete from tb_display_model_priority where model_id=") + QString::number(old));
    }
    m_sql.send(QStringLiteral("commit"));
  }
  // Day and month go in without leading zeros, so the fifth of March starts with 5.3.
  const QDate today = QDate::currentDate();
  m_sql.send(QStringLiteral("INSERT INTO TB_DISPLAY_MODEL (ID,NAME,SCALE,COMMENTARY,DATE_OF_CREATION,DESIGNER ) VALUES (") +
             QString::number(modelId) + QLatin1Char(',') + m_sql.quoted(m_settings.name) + QStringLiteral(", ") +
             QString::number(m_settings.scale) + QLatin1Char(',') + m_sql.quoted(m_settings.description) +
             QStringLiteral(",'%1.%2.%3','CIVITECT-AUTOMATED')").arg(today.day()).arg(today.month()).arg(today.year()));
  m_sql.send(QStringLiteral("commit"));
}

void ModelGenerator::writeObject(qint64 modelId, const MyServer& objects) {
  const ObjectRecord record = readObject(objects);
  m_rows.setKeyValue(record.code);
  // A new ObjectRows for each record starts with an empty hatch, so none is carried over from the
  // object before.
  ObjectRows(m_rows, modelId, m_settings, m_factor).write(record);
}

void ModelGenerator::writeObjects(qint64 modelId, MyServer& objects, const std::function<void(int)>& progress) {
  int read = 0;
  for (objects.GOTOP(); !objects.Eof(); objects.SKIP()) {
    // Called before the object's rows are written, with 1 for the first record.
    if (progress) progress(++read);
    writeObject(modelId, objects);
  }
}
