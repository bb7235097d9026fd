// Message boxes with the product's caption and reading a text file for the
// CAD side.
#include <QFile>

#include "designation-server/cvfsserv.h"
#include "lib/kv_class/typedmessagebox.h"
#include "platform/codepage/cp1252.h"
#include "platform/winpath/winpath.h"

void CVFSSERV::SHOWMESSAGE(const QVariant& type, const QVariant& text) {
  const QString caption = CAPTION();
  QString kind;
  ui::MessageBoxRequest box = TypedMessageBox(type.toString(), caption, text.toString(), &kind);
  if (kind == QLatin1String("CVNT_INFO")) {
    box.caption = caption + QStringLiteral("- INFO");
    box.text = caption + QStringLiteral("\r\n") + m_ownerVersion + QStringLiteral("\r\n") + m_ownerCopyright;
    box.icon = ui::BoxIcon::Information;
  }
  ui::messageBox(box);
}

QString CVFSSERV::CV_FILEREAD(const QVariant& fileName) {
  const QString name = fileName.toString();
  if (name.isEmpty()) return QString();
  QFile file(winpath::toNative(name));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return QString();
  // As many bytes as the directory entry gives, from the start.
  const QByteArray bytes = file.read(file.size());
  file.close();
  std::string cleaned;
  cleaned.reserve(size_t(bytes.size()));
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) cleaned.push_back(char(0xFF));
    else if (b > 32) cleaned.push_back(c);
  }
  return QString::fromStdString(codepage::cp1252ToUtf8(cleaned));
}
