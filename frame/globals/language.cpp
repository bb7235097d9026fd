#include "frame/globals/language.h"

#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/resstrings.h"

QString gcLanguage;
QString gcLangDll;

QString LANGUAGELIBRARYNAME(const QString& language) {
  const QString upper = language.toUpper();
  for (const char* known : {"DEUTSCH", "ENGLISH", "ITALIANO", "FRANCAIS"})
    if (upper == QLatin1String(known)) return QStringLiteral("CV_%1.DLL").arg(upper);
  return QStringLiteral("CV_DEUTSCH.DLL");
}

bool LOADLANGUAGE() {
  gcLanguage = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("Language")).toUpper();
  gcLangDll = LANGUAGELIBRARYNAME(gcLanguage);
  SetGlobal(QStringLiteral("GCLANGDLL"), gcLangDll);
  return LoadLanguageLibrary(gcLangDll);
}

void FREELANGUAGE() {
  FreeLanguageLibrary();
  gcLanguage.clear();
  gcLangDll.clear();
}
