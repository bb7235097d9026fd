#include "frame/globals/optionallibrary.h"

#include <QFile>
#include <QHash>
#include <dlfcn.h>

#include "frame/globals/globals.h"
#include "frame/globals/services.h"
#include "platform/winpath/winpath.h"

void* LOADOPTIONALLIBRARY(const QString& fileName, const QString& caption) {
  static QHash<QString, void*> loaded;
  const QString path = winpath::toNative(gcDBKPath + fileName);
  if (void* handle = loaded.value(path)) return handle;
  void* handle = QFile::exists(path) ? dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_GLOBAL) : nullptr;
  if (!handle) {
    MISSINGFILEWARNING(caption, path);
    return nullptr;
  }
  loaded.insert(path, handle);
  return handle;
}

void* OPTIONALLIBRARYFUNCTION(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }
