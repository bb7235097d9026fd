#pragma once
// TBATT.DBF: the attributes created per Topobase user, feature class and
// attribute name (TBNAME, FCLASSNAME, ATTNAME; order TBATT on
// UPPER(TBNAME)+UPPER(FCLASSNAME)+UPPER(ATTNAME)).
#include "lib/kv_server/myserver.h"

class dbTBAtt : public MyServer {
  Q_OBJECT
public:
  // Opens the table, creating the file and its index when missing.
  dbTBAtt();

  // True when the triple is recorded (the whole of it, without regard to
  // case); otherwise records it and answers false. Throws TopobaseError
  // when the table cannot be locked or written.
  Q_INVOKABLE bool CheckAttribute(const QString& user, const QString& featureClass, const QString& attribute);

  Q_INVOKABLE bool CreateDBF();
  Q_INVOKABLE bool CreateIndex();
};
