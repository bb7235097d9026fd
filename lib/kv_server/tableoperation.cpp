#include "lib/kv_server/tableoperation.h"

#include <exception>

#include "platform/errortext/engineerror.h"

QString TableOperation::finish() {
  try {
    m_operation.finish();
  } catch (const std::exception& e) {
    return errortext::exceptionText(e);
  }
  return {};
}
