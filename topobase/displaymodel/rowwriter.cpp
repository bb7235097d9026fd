/*
 * Builds the INSERT statements for a model's display definitions and sends them through the
 * StatementChannel. writeFixedClasses and writeTextClasses set a key value and hand constant rows
 * to write, which maps the class, draws ids from the counter and adds a priority row when the
 * PriorityTable lacks the pair of model and feature class. The key value stays in the object
 * between calls, so setKeyValue must come before the write it belongs to. The constructor opens a
 * run on the shared tables, and finish or else the destructor closes it.
 */
#include "topobase/displaymodel/rowwriter.h"

#include <QStringList>

#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/kv_logfile.h"
#include "topobase/displaymodel/prioritytable.h"
#include "topobase/displaymodel/statementchannel.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/options/textoptions.h"
#include "topobase/topobaseerror.h"

namespace {

QString whole(qint64 value) { return QString::number(value); }

} // namespace

RowWriter::RowWriter(StatementChannel& sql, dbFeatureClass& features, DBAUTOINC& counter, PriorityTable& priorities,
                     KV_LogFile& log, const QString& fileName)
    : m_sql(sql), m_features(features), m_counter(counter), m_priorities(priorities), m_log(log), m_fileName(fileName) {
  // Turbo mode and the priority run start inside the table operation: m_operation is the first
  // member and so exists before this body runs.
  m_features.TURBOEIN();
  m_priorities.beginRun();
}

RowWriter::~RowWriter() {
  // After finish, even one that threw, the run is already closed. Otherwise it is closed here
  // while m_operation still exists, since members are destroyed after this body.
  if (m_finished) return;
  m_features.TURBOAUS();
  // An exception that leaves a destructor ends the program, so a TopobaseError from endRun is
  // dropped here.
  try {
    m_priorities.endRun();
  } catch (const TopobaseError&) {
  }
}

void RowWriter::finish() {
  // Set before anything can throw, so that the destructor does not close the run a second time.
  // Call finish at most once: m_operation is empty afterwards.
  m_finished = true;
  // The result is kept instead of thrown at once, so that the priority run and the operation are
  // still ended. When several parts fail, the error of endRun goes first, then the mapping error,
  // then the operation's text.
  const bool mapped = m_features.TURBOAUS();
  try {
    m_priorities.endRun();
  } catch (const TopobaseError&) {
    m_operation.reset();
    throw;
  }
  const QString notOnDisk = m_operation->finish();
  m_operation.reset();
  if (!mapped)
    throw TopobaseError(QStringLiteral("TBFEATURE.DBF kann nicht geschrieben werden: ") + m_features.lastError());
  if (!notOnDisk.isEmpty()) throw TopobaseError(notOnDisk);
}

qint64 RowWriter::drawId(const QString& key) {
  const qint64 id = m_counter.NEWID(key);
  // Zero or a negative number means the counter failed, so no statement is built with it.
  if (id <= 0)
    throw TopobaseError(QStringLiteral("Der Zähler %1 in AUTOINC.DBF konnte nicht weitergezählt werden: %2")
                            .arg(key, m_counter.lastError()));
  return id;
}

int RowWriter::layerColour(const QString& featureClass) {
  // The comparison is in upper case: "cv_b_baum" gives 7 by its prefix, "CV_L_2dhaus" gives 0.
  const QString upper = featureClass.toUpper();
  return upper.endsWith(QLatin1String("_B")) || upper == QLatin1String("CV_BN_SYMBOL_B") ||
                 upper.startsWith(QLatin1String("CV_B_"))
             ? 7
             : 0;
}

void RowWriter::write(qint64 modelId, const DisplayRow& row) {
  const QString feature = m_features.GetUniqueFeatureClass(dbUpper(row.className));
  const qint64 definitionId = drawId(QStringLiteral("TB_DM_DEF"));
  m_log.WRITE(QStringLiteral("cSQL: Schlüsselnummer: ") + m_keyValue);
  // These 16 values stand in the order of the column list below; a new column needs its value at
  // the same place. Texts go through quoted, numbers do not.
  const QStringList values = {whole(definitionId),
                              whole(modelId),
                              m_sql.quoted(feature),
                              m_sql.quoted(m_fileName),
                              m_sql.quoted(row.elementName),
                              whole(row.elementColour),
                              row.elementSize.text(),
                              m_sql.quoted(row.hatch.name),
                              row.hatch.spacing.text(),
                              m_sql.quoted(row.hatch.linetype),
                              whole(row.hatch.colour),
                              m_sql.quoted(QStringLiteral("schluesselnummer")),
                              m_sql.quoted(m_keyValue),
                              m_sql.quoted(QStringLiteral("blockname")),
                              m_sql.quoted(dbUpper(row.blockName)),
                              m_sql.quoted(row.layerName)};
  const QString definition =
      QStringLiteral("INSERT INTO TB_DISPLAY_MODEL_DEFINITION (ID,MODEL_ID,F_TABLE_NAME,FILE_NAME,ELEMENT_NAME,"
                     "ELEMENT_COLOR,ELEMENT_SIZE,HATCH_PATTERN_NAME,HATCH_PATTERN_SPACE,HATCH_PATTERN_LINETYPE,"
                     "HATCH_PATTERN_COLOR,ATTRIBUTE_1,VALUE_1,ATTRIBUTE_2,VALUE_2,LAYER_NAME) VALUES (") +
      values.join(QLatin1Char(',')) + QLatin1Char(')');
  m_log.WRITE(QStringLiteral("display_model_definition - Sende: ") + definition);
  m_sql.send(definition);

  const QString model = QStringLiteral("%1").arg(modelId, 5);
  if (m_priorities.contains(modelId, feature)) {
    m_log.WRITE(feature + model + QStringLiteral(" schon vorhanden"));
    return;
  }
  m_log.WRITE(feature + model + QStringLiteral(" nicht vorhanden"));
  const qint64 priorityId = drawId(QStringLiteral("TB_DM_PRIO"));
  const QString priority =
      QStringLiteral("INSERT INTO TB_DISPLAY_MODEL_PRIORITY (ID,MODEL_ID,F_TABLE_NAME,PRIORITY,ORDER_BY,LAYER_COLOR) VALUES (") +
      QStringList{whole(priorityId), whole(modelId), m_sql.quoted(feature), QStringLiteral("1"), QStringLiteral("''"),
                  whole(layerColour(feature))}
          .join(QLatin1Char(',')) +
      QLatin1Char(')');
  m_log.WRITE(QStringLiteral("display_model_priority - Sende: ") + priority);
  m_sql.send(priority);
  m_sql.send(QStringLiteral("commit"));
  // Noted after the insert went through: a refused statement throws out of send, and the pair
  // stays unlisted.
  m_priorities.add(modelId, feature);
  m_log.WRITE(feature + model + QStringLiteral(" in DB aufgenommen"));
}

void RowWriter::writeFixedClasses(qint64 modelId) {
  struct Fixed {
    const char* key;
    const char* layer;
    qint64 colour;
    Hatch hatch;
  };
  const Hatch none{};
  const Hatch roofLines1{QStringLiteral("line"), SqlNumber::written(0.6, 1), QString(), 1};
  const Hatch roofLines0{QStringLiteral("line"), SqlNumber::written(0.3, 1), QString(), 1};
  // The three roof rows share a layer and so pass the same class name "CV_L_2ddach". They differ
  // in the key value and in the hatch, with spacings of 0.6, 0.3 and none.
  const Fixed classes[] = {{"CV_HAUS", "2dhaus", 7, none},
                           {"CV_DS_1", "2ddach", 1, roofLines1},
                           {"CV_DS_0", "2ddach", 1, roofLines0},
                           {"CV_DS_ROT", "2ddach", 1, none}};
  for (const Fixed& f : classes) {
    setKeyValue(QString::fromLatin1(f.key));
    const QString layer = QString::fromLatin1(f.layer);
    write(modelId, {QStringLiteral("CV_L_") + layer, QStringLiteral("continuous"), f.colour, SqlNumber::written(0.025, 3),
                    f.hatch, QString(), layer});
  }
}

void RowWriter::writeTextClasses(qint64 modelId) {
  struct Category {
    const char* key;
    const char* layer;
    const char* block;
    const char* options; // null: "Standard", 1.5
  };
  const Category categories[] = {{"LEG_1", "leg_ueber", "cvtextpunkt", "Legendenüberschriften"},
                                 {"LEG_2", "leg_text", "cvtextpunkt", "Legendentext"},
                                 {"BEM", "bem_text", "cvtextpunkt", "Bemassung"},
                                 {"NS", "nutz_text", "cvtextpunkt", "Nutzungsschablone"},
                                 {"FS", "fs_text", "cvtextpunkt", "freie Eingabe"},
                                 {"FLGR_TEXT", "flgr_text", "cvtextpunkt", "Flächengrößen"},
                                 {"FLNUM_TEXT", "flnum_text", "cvpunkttext", "Flächennummern"},
                                 {"NUR_TEXT", "nur_text", "cvtextpunkt", nullptr}};
  for (const Category& c : categories) {
    setKeyValue(QString::fromLatin1(c.key));
    const QString layer = QString::fromLatin1(c.layer);
    const QString block = QString::fromLatin1(c.block);
    // Each category gives two rows under one key value: "LEG_1" writes "CV_T_leg_ueber" with a
    // block as its element, then "CV_T_leg_ueber_TBL" with a text style.
    write(modelId, {QStringLiteral("CV_T_") + layer, block, 7, SqlNumber::whole(1), Hatch{}, block, layer});
    QString style = QStringLiteral("Standard");
    SqlNumber height = SqlNumber::written(1.5, 1);
    if (c.options) {
      // The option names contain umlauts and are read as UTF-8; key, layer and block are plain
      // ASCII.
      const QString category = QString::fromUtf8(c.options);
      const QString stored = textoptions::style(category);
      if (!stored.isEmpty()) style = stored;
      const double value = leadingNumber(textoptions::height(category));
      // A stored height that reads as 0 becomes 1, while a category without options keeps 1.5.
      height = value == 0 ? SqlNumber::whole(1) : SqlNumber::computed(value);
    }
    write(modelId, {QStringLiteral("CV_T_") + layer + QStringLiteral("_TBL"), style, 7, height, Hatch{}, QString(), layer});
  }
}
