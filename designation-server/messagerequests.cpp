// Message boxes with the product's caption and reading a text file for the
// CAD side.
#include "designation-server/cvfsserv.h"
#include "lib/kv_class/typedmessagebox.h"
#include "platform/automation/value.h"
#include "platform/codepage/cp1252.h"
#include "platform/wholefile/wholefile.h"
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
  // A file that cannot be read gives the empty text; ERRORMESSAGE says why.
  if (const QString why = winpath::lengthRefusal(name); !why.isEmpty()) {
    m_errorMessage = QStringLiteral("Ich lese keine Datei: ") + why;
    return QString();
  }
  // Only a regular file is read, and only one whose text a reply can carry.
  QByteArray bytes;
  if (const wholefile::Result read = wholefile::read(winpath::toNative(name), automation::kLargestMessage, &bytes); !read) {
    m_errorMessage = read.error;
    return QString();
  }
  // byte 0 becomes 255, bytes 1 to 32 go; in place
  char* data = bytes.data();
  qsizetype kept = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b == 0) data[kept++] = char(0xFF);
    else if (b > 32) data[kept++] = data[i];
  }
  return QString::fromStdString(codepage::cp1252ToUtf8(std::string_view(data, size_t(kept))));
}
