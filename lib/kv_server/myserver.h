#pragma once
// The table-server base of every table class of the program: the buffered
// server with the table dictionary's structure check and upgrade.
//
// The dictionary operations take a table name (with or without folder and
// ".DBF"); names without a folder lie in the work folder (the global store's
// CDBKPATH, else the current folder).
#include "lib/kv_server/dbbufferedserver.h"

class MyServer : public dbBufferedServer {
  Q_OBJECT
public:
  using dbBufferedServer::dbBufferedServer;
  MyServer() = default;

  // Brings a table up to the dictionary's structure (see the .cpp for the
  // steps). True when it had the dictionary's number of fields or was
  // upgraded. `fieldsAdded` (optional) tells whether fields were added. A
  // table that another process has open is left as it is.
  bool CHKSTRUCFROMDIC(const QString& tableName, const QString& driver = QStringLiteral("DBFCDX"),
                       const QString& dictionaryName = QString(), bool* fieldsAdded = nullptr);
  // Creates an empty table from the dictionary; the dictionary name
  // defaults to the file name without a trailing "_New".
  bool CREATEFROMDIC(const QString& fileName, const QString& driver = QStringLiteral("DBFCDX"),
                     const QString& dictionaryName = QString());
  // Creates on this table every order the dictionary lists for it; false
  // when it lists none or one fails.
  bool CHKINDEXFROMDIC(const QString& dictionaryName);
  // The elements of `wanted` whose field name `present` lacks.
  static QList<QVariantList> GETNEWFIELDS(const QList<QVariantList>& wanted, const QList<QVariantList>& present);

  // The work folder the dictionary operations use (native, with "/").
  static QString workFolder();
};
