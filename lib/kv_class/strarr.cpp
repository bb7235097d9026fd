#include "lib/kv_class/strarr.h"

StrArr::StrArr(const QString& text, const QString& separator) {
  if (!text.isEmpty()) m_pieces = separator.isEmpty() ? QStringList{text} : text.split(separator);
}
