#pragma once
// The text options of the Topobase text categories: per category a key
// below HKCU ...\Korvalis6\TOPOBASE\Texte named like the category, with the
// text style of its labels ("Textstil") and their height ("Texthoehe"),
// both texts stored as typed.
#include <QString>
#include <QStringList>

namespace textoptions {

// The categories the options dialog offers, in its order.
QStringList categories();
// The key of `category`.
QString key(const QString& category);
// "Textstil" and "Texthoehe" of `category` as stored ("" when missing).
QString style(const QString& category);
QString height(const QString& category);
// Stores both; false when the registry refused one (RegistryLastError()
// says why).
bool write(const QString& category, const QString& style, const QString& height);

} // namespace textoptions
