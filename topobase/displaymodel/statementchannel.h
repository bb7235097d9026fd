#pragma once
// The statements of one display-model run on their way to the Topobase
// control. The run is one transaction: the "commit"s it sends on the way
// (after the model header and after each new priority row) are held, and
// only commit() at its end makes the older model's removal and every new
// row permanent together; rollback() leaves the database as it was. A
// statement the database refuses ends the run: it is logged with the
// database's message and thrown as a TopobaseError.
#include <QString>

class KV_LogFile;
namespace topobase { class TopobaseControl; }

class StatementChannel {
public:
  StatementChannel(topobase::TopobaseControl& control, KV_LogFile& log);
  virtual ~StatementChannel() = default;

  virtual void send(const QString& statement);
  // A text as a literal of the database the control is logged in to
  // (sqlQuoted): every text of the run's statements goes through it.
  QString quoted(const QString& text) const;
  // Commits the run; throws TopobaseError when the database refused.
  void commit();
  void rollback();

private:
  topobase::TopobaseControl& m_control;
  KV_LogFile& m_log;
};

// Whether `statement` is a "commit" of its own.
bool isCommit(const QString& statement);
