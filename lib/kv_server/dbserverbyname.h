#pragma once
// A table server that automation clients work by name: every operation of
// the table server is a member here (Q_INVOKABLE, found without case by
// platform/automation), with arguments and results that travel over the bus.
// The main program's OPENDB hands one out (MYCOMDBSERVER), and so does the
// designation server; each derives and converts field values its own way
// (clientValue, storedValue).
//
// Failures reach the client as error objects (automation::raiseError) with
// the driver as sub-system ("DBFCDX") and the classic xBase codes: 21 a file
// that cannot be opened (missing, refused), 32 a damaged file, 1 a wrong
// argument (unknown field, bad order), 35 a table that is no longer open,
// 0 any other fault. A refused lock is no error: the operation answers false,
// as RLOCK does.
#include "lib/kv_server/myserver.h"

class dbServerByName : public MyServer {
  Q_OBJECT
public:
  // Error codes of the error objects.
  enum : int { EG_ARG = 1, EG_OPEN = 21, EG_CORRUPTION = 32, EG_NOTABLE = 35 };

  dbServerByName(const QString& fileName, const QVariant& shared, bool readOnly, const QString& driver,
                 QObject* parent = nullptr);

  // Opens `fileName` as `T` for a client: the open server, or nullptr after
  // the failure was raised as the call's error object.
  template <class T>
  static T* openForClient(const QString& fileName, const QVariant& shared, bool readOnly, const QString& driver) {
    auto* server = new T(fileName, shared, readOnly, driver);
    if (server->USED()) return server;
    server->raiseOpenFailure(fileName);
    delete server;
    return nullptr;
  }
  // Raises why the table `fileName` could not be opened (lastError()),
  // naming it unless it is longer than a path can be.
  void raiseOpenFailure(const QString& fileName);

  // Structure
  Q_INVOKABLE bool USED() const { return MyServer::USED(); }
  Q_INVOKABLE bool CLOSE();
  Q_INVOKABLE int FCOUNT() const { return MyServer::FCOUNT(); }
  Q_INVOKABLE int FIELDPOS(const QString& name) const override { return MyServer::FIELDPOS(name); }
  Q_INVOKABLE QString FIELDNAME(int position) const { return MyServer::FIELDNAME(position); }
  // {name, type letter, length, decimals} of one field / of every field.
  Q_INVOKABLE QVariantList FIELDSPEC(const QVariant& field);
  Q_INVOKABLE QVariantList DBSTRUCT() const;
  // {FULLPATH, FILENAME, EXTENSION, PATH} of the table file (native).
  Q_INVOKABLE QVariantList FILESPEC() const;
  Q_INVOKABLE QString LASTERROR() const { return lastError(); }

  // Fields: by name or 1-based position; an unknown field is an error.
  Q_INVOKABLE QVariant FIELDGET(const QVariant& field);
  // Answers the table object itself.
  Q_INVOKABLE QObject* FIELDPUT(const QVariant& field, const QVariant& value);
  Q_INVOKABLE QString FieldGetTrim(const QVariant& field);

  // Navigation
  Q_INVOKABLE bool GOTOP() override;
  Q_INVOKABLE bool GOBOTTOM() override;
  Q_INVOKABLE bool SKIP(int count = 1) override;
  Q_INVOKABLE bool GOTO(int recno) override;
  Q_INVOKABLE int RECNO() const override { return MyServer::RECNO(); }
  Q_INVOKABLE bool Eof() const override { return MyServer::Eof(); }
  Q_INVOKABLE bool Bof() const override { return MyServer::Bof(); }
  Q_INVOKABLE bool FOUND() const { return MyServer::FOUND(); }
  Q_INVOKABLE bool DELETED() const { return MyServer::DELETED(); }
  Q_INVOKABLE int LASTREC() const { return MyServer::LASTREC(); }
  Q_INVOKABLE int RECCOUNT() const override { return MyServer::RECCOUNT(); }

  // Orders
  Q_INVOKABLE bool SEEK(const QVariant& key, bool soft = false);
  Q_INVOKABLE bool SEEKEXACT(const QVariant& key);
  Q_INVOKABLE bool SETORDER(const QVariant& order);
  Q_INVOKABLE int INDEXORD() const { return MyServer::INDEXORD(); }
  Q_INVOKABLE QString ORDERNAME() const { return MyServer::ORDERNAME(); }
  Q_INVOKABLE QString ORDERKEY() const { return MyServer::ORDERKEY(); }
  Q_INVOKABLE bool SetIndex(const QString& orderOrBag);
  Q_INVOKABLE bool CREATEORDER(const QString& orderName, const QString& indexFile, const QString& keyExpression);
  Q_INVOKABLE bool REINDEX();
  Q_INVOKABLE QVariant ORDERSCOPE(int which, const QVariant& value);
  Q_INVOKABLE bool SETFILTER(const QString& condition);
  Q_INVOKABLE void SETDELETED(bool hide);
  // `child`: another table object of this program.
  Q_INVOKABLE bool SETRELATION(QObject* child, const QString& keyExpression);

  // Writing and locking (a refused lock answers false, no error)
  Q_INVOKABLE bool APPEND() override;
  Q_INVOKABLE bool COMMIT() override;
  Q_INVOKABLE bool SAVERECORD() override;
  Q_INVOKABLE void REFRESH() override;
  Q_INVOKABLE bool DELETE() override;
  Q_INVOKABLE bool DeleteRecord() { return DELETE(); }
  Q_INVOKABLE bool RECALL();
  // Without a number: the current record.
  Q_INVOKABLE bool RLOCK() override;
  Q_INVOKABLE bool RLOCK(int recno);
  Q_INVOKABLE bool FLOCK();
  Q_INVOKABLE void UNLOCK() override;
  Q_INVOKABLE bool CHANGED() const { return MyServer::CHANGED(); }
  Q_INVOKABLE bool APPENDPENDING() const { return MyServer::APPENDPENDING(); }
  Q_INVOKABLE bool PACK();
  Q_INVOKABLE bool ZAP();
  Q_INVOKABLE int REPLACE(const QVariant& value, const QString& field, const QString& condition = QString());
  Q_INVOKABLE bool COPYDB(const QString& target, const QString& driver = QString());
  Q_INVOKABLE bool APPENDDB(const QString& sourceFile, const QString& driver = QStringLiteral("DBFCDX"));
  Q_INVOKABLE void TURBOEIN() { MyServer::TURBOEIN(); }
  Q_INVOKABLE void TURBOAUS() { MyServer::TURBOAUS(); }
  Q_INVOKABLE void SUSPENDNOTIFICATION() { MyServer::SUSPENDNOTIFICATION(); }
  Q_INVOKABLE void RESETNOTIFICATION() { MyServer::RESETNOTIFICATION(); }

  // The dictionary operations of MyServer
  Q_INVOKABLE bool CHKSTRUCFROMDIC(const QString& tableName);
  Q_INVOKABLE bool CREATEFROMDIC(const QString& fileName);
  Q_INVOKABLE bool CHKINDEXFROMDIC(const QString& dictionaryName);

  // The field position of a name or number; 0 after raising the error.
  int fieldOf(const QVariant& field);
  // Raises lastError() as the running call's error object; `format` takes
  // it as %1.
  void raiseLastError(const QString& format = QStringLiteral("%1"));

protected:
  // The value a client reads from field `position` (already read from the
  // record buffer) and the value stored for what a client puts. The base
  // hands values through unchanged. storedValue may raise an error and
  // answer an invalid QVariant: nothing is stored then.
  virtual QVariant clientValue(int position, const QVariant& stored);
  virtual QVariant storedValue(int position, const QVariant& value);

  // Runs one server operation: clears the last error first and raises it
  // afterwards unless it was a refused lock.
  template <class F>
  auto run(F&& operation) {
    m_lastError.clear();
    m_lastErrorKind = xbase::Error::Kind::General;
    if constexpr (std::is_void_v<decltype(operation())>) {
      operation();
      check();
    } else {
      auto result = operation();
      check();
      return result;
    }
  }
  void check();
};
