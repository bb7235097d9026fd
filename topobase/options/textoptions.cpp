/*
 * Reads and writes the label style and height of each text category in the current user's
 * registry, with the category's name as the last part of the key. The category texts are therefore
 * storage names as well as display texts: changing one would leave its stored values under the old
 * key.
 */
#include "topobase/options/textoptions.h"

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"

namespace textoptions {

namespace {
const QString kStyle = QStringLiteral("Textstil");
const QString kHeight = QStringLiteral("Texthoehe");
} // namespace

QStringList categories() {
  return {QStringLiteral("Legendenüberschriften"), QStringLiteral("Legendentext"), QStringLiteral("Nutzungsschablone"),
          QStringLiteral("freie Eingabe"),         QStringLiteral("Flächengrößen"), QStringLiteral("Flächennummern")};
}

QString key(const QString& category) { return kProductKey + QStringLiteral("\\TOPOBASE\\Texte\\") + category; }

QString style(const QString& category) { return RegistryReadString(HKEY_CURRENT_USER, key(category), kStyle); }

QString height(const QString& category) { return RegistryReadString(HKEY_CURRENT_USER, key(category), kHeight); }

bool write(const QString& category, const QString& style, const QString& height) {
  RegistryBatch both; // style and height as one
  const bool taken = RegistryWrite(HKEY_CURRENT_USER, key(category), kStyle, style) &&
                     RegistryWrite(HKEY_CURRENT_USER, key(category), kHeight, height);
  // commit() stands on the left so that it runs even when a write was refused; the other way
  // round, && would skip it.
  return both.commit() && taken;
}

} // namespace textoptions
