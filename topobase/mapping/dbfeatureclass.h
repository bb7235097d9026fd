#pragma once
// TBFEATURE.DBF: which Topobase feature class stands for a logical class
// name (a layer's class, "CV_L_Bau_Grenze"). The drawing export and the
// display-model generation both map their class names through it, so they
// meet on the same feature classes. CVLAYER holds the transliterated name
// (case kept), TBFEATURE the feature class: its first 29 characters and
// three digits, unique without regard to case. Orders LAYER
// (UPPER(CVLAYER), current) and FEATURE (UPPER(TBFEATURE)).
#include <QHash>

#include "lib/kv_server/myserver.h"

class dbFeatureClass : public MyServer {
  Q_OBJECT
public:
  // Opens the table, creating the file and its index when missing.
  dbFeatureClass();

  // The feature class of `name`: the one recorded for its transliteration
  // (found without regard to case), or a new one that is recorded. The
  // look-up and the new record happen under the table's lock, so two
  // workstations mapping the same new name get the same feature class.
  // Throws TopobaseError when the table cannot be locked or written, or
  // when all of 000 to 999 are taken for the name's first 29 characters.
  // Every name the table can hold is mapped, also one whose feature class
  // is no SQL name ("CV_B_BN_BAUM'1000"): the display model writes it as a
  // quoted value, and only the export, which names it in statements,
  // refuses it. A name with a letter the code page lacks is not recorded
  // (the table's refusal, a TopobaseError).
  Q_INVOKABLE QString GetUniqueFeatureClass(const QString& name);
  // The first characters of the transliterated name that stand before the
  // three digits.
  static constexpr int kStem = 29;

  // Creates the empty table file in the work folder; its index when missing.
  Q_INVOKABLE bool CreateDBF();
  Q_INVOKABLE bool CreateIndex();

private:
  // The recorded feature class of the transliterated `key` (empty: none).
  QString recorded(const QString& key);
  // Mappings found so far (by upper-cased key): a recorded mapping never
  // changes, and a run asks for the same classes again and again.
  QHash<QString, QString> m_known;
  bool appendMapping(const QString& key, const QString& feature);
};
