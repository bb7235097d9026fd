// The requests that run the symbol dialogs (designation-server/symbols):
// CV_USERLIB and NEWCODE. Both run their dialog modally; the server keeps
// serving other requests meanwhile and answers this one when it closes.
#include "designation-server/cvfsserv.h"
#include "designation-server/symbols/symboldialogowner.h"
#include "designation-server/symbols/wdlgdwgchoice.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "lib/kv_server/dbserverbyname.h"
#include "platform/ui/dispatch.h"

namespace {

// The server object as the dialogs see it.
class ServerOwner : public SymbolDialogOwner {
public:
  explicit ServerOwner(CVFSSERV& server) : m_server(server) {}
  MyServer* profileTable() override { return m_server.profileTable(); }
  void openProfileTable() override { m_server.OPENSERVER(); }
  QString tableFolder() const override { return m_server.WORKDIR(); }
  void refreshObjectList() override { ui::invokeMethod(&m_server, QStringLiteral("REFRESHOBJLIST")); }

private:
  CVFSSERV& m_server;
};

} // namespace

QObject* CVFSSERV::CV_USERLIB(const QVariant& layerKey, const QVariant& size, const QVariant& divisor,
                              const QVariant& groupCaption, const QVariant& captionSuffix) {
  ServerOwner owner(*this);
  WDLGDWGCHOICE dialog(&owner, layerKey, size, divisor, groupCaption, captionSuffix);
  dialog.run();
  return this;
}

int CVFSSERV::NEWCODE(const QVariant& startKey) {
  MyServer* table = profileTable();
  if (!table || !table->USED()) return 0;
  ServerOwner owner(*this);
  WDLGNEWSYMBOL dialog(&owner, table, startKey.toString());
  return dialog.SHOW();
}
