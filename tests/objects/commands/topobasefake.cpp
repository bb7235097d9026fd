// A Topobase exchange library for the tests: it makes a plain widget for the
// class wdlgTBDA that keeps the arguments it was given.
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <cstring>

extern "C" __attribute__((visibility("default"))) QWidget* CV_TB26_CreateDialog(const char* className, QWidget* owner,
                                                                                const QVariantList* arguments) {
  if (std::strcmp(className, "wdlgTBDA") != 0) return nullptr;
  auto* dialog = new QWidget(owner, Qt::Dialog);
  dialog->setObjectName(QStringLiteral("wdlgTBDA"));
  QStringList texts;
  for (const QVariant& v : *arguments) texts << v.toString();
  dialog->setProperty("arguments", texts);
  return dialog;
}
