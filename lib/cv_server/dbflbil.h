#pragma once
// The balance-schema tables of the work folder: the schemas (FLBIL.DBF:
// BIL_NR, NAME; order FLBILN on the upper-cased name) and their elements
// (FLBILDEF.DBF: BIL_NR, NAME, EBENE, ART, CODE_NR, PARENTNAME, PARENTCODE;
// orders EBENE, NAME, CODE and PARENTNAME, each led by the schema number as
// three characters). Opening creates what is missing.
#include "lib/kv_server/myserver.h"

class dbFlBil : public MyServer {
  Q_OBJECT
public:
  explicit dbFlBil(const QVariant& shared = QVariant(), bool readOnly = false);
};

class dbFlBilDef : public MyServer {
  Q_OBJECT
public:
  explicit dbFlBilDef(const QVariant& shared = QVariant(), bool readOnly = false);
};
