#include "lib/kv_std/inifilespec.h"

#include <QFile>

#include "lib/kv_std/initext.h"
#include "platform/errortext/systemerror.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"

namespace {

// An INI file beyond this size is no INI file of the suite.
constexpr qint64 kMaxIniBytes = 16 * 1024 * 1024;

} // namespace

struct IniFileSpec::State {
  QString path;
  IniText text;
  wholefile::Identity identity;
  bool known = false;
  QString unreadable; // why the file cannot be read; it is then never written
  QString lastError;

  void refresh() {
    const wholefile::Identity now = wholefile::identityOf(path);
    if (known && now == identity) return;
    known = true;
    identity = now;
    text = IniText();
    unreadable.clear();
    if (now.size < 0) return; // a missing file: every key is absent
    if (now.size > kMaxIniBytes) {
      unreadable = QStringLiteral("sie ist mit %1 Bytes zu groß für eine INI-Datei").arg(now.size);
      reportUnreadable();
      return;
    }
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
      unreadable = errortext::fileErrorText(file);
      return;
    }
    auto decoded = IniText::decode(bytes);
    if (auto* why = std::get_if<QString>(&decoded)) {
      unreadable = *why;
      reportUnreadable();
      return;
    }
    text = std::move(std::get<IniText>(decoded));
  }

  void reportUnreadable() const {
    wholefile::reportUnreadable(QStringLiteral("Ich kann die Datei %1 nicht lesen: %2.\nIch arbeite ohne ihre "
                                               "Einstellungen und schreibe nichts in sie.")
                                    .arg(path, unreadable));
  }

  bool save() {
    const auto bytes = text.encode();
    const wholefile::Result saved =
        std::holds_alternative<QByteArray>(bytes)
            ? wholefile::save(path, std::get<QByteArray>(bytes))
            : wholefile::Result::failure(QStringLiteral("Die Datei %1 kann den Wert nicht aufnehmen: %2. Sie bleibt, "
                                                        "wie sie war.")
                                             .arg(path, std::get<QString>(bytes)));
    if (!saved) {
      lastError = saved.error;
      known = false; // the text holds the refused change: read the file again
      return false;
    }
    identity = wholefile::identityOf(path);
    return true;
  }
};

IniFileSpec::IniFileSpec(const QString& fileName) : m_state(std::make_unique<State>()) {
  m_state->path = winpath::toNative(fileName);
}

IniFileSpec::~IniFileSpec() = default;

QString IniFileSpec::fileName() const { return m_state->path; }

bool IniFileSpec::exists() const { return QFile::exists(m_state->path); }

QString IniFileSpec::lastError() const { return m_state->lastError; }

QString IniFileSpec::GETSTRING(const QString& section, const QString& key) const {
  m_state->refresh();
  return m_state->text.value(section, key);
}

int IniFileSpec::GETINT(const QString& section, const QString& key) const {
  const QString value = GETSTRING(section, key);
  qsizetype end = 0;
  if (end < value.size() && (value[end] == u'-' || value[end] == u'+')) ++end;
  while (end < value.size() && value[end].isDigit()) ++end;
  return value.left(end).toInt();
}

bool IniFileSpec::WriteString(const QString& section, const QString& key, const QString& value) {
  State& s = *m_state;
  s.lastError.clear();
  if (s.path.isEmpty()) {
    s.lastError = QStringLiteral("Die INI-Datei hat keinen Namen.");
    return false;
  }
  // A line break would make lines of their own, read back as other keys.
  const auto breaks = [](const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
  };
  if (breaks(section) || breaks(key) || key.contains(QLatin1Char('=')) || breaks(value)) {
    s.lastError = QStringLiteral("Der Wert für %1 im Abschnitt [%2] kann nicht in die Datei %3 geschrieben werden: "
                                 "%4. Er wurde nicht gespeichert.")
                      .arg(key, section, s.path,
                           breaks(value) ? QStringLiteral("er enthält einen Zeilenumbruch")
                                         : QStringLiteral("der Name enthält einen Zeilenumbruch oder ein \"=\""));
    return false;
  }
  // A file that cannot be read is said before the lock is taken: the box
  // that may show it does not hold up other programs' writes.
  s.refresh();
  // Held from reading the file to replacing it: a change another program
  // made meanwhile is kept.
  const wholefile::Lock lock(s.path);
  if (!lock.held()) {
    s.lastError = QStringLiteral("Die Datei %1 kann nicht gesperrt werden (%2); der Wert für %3 wurde nicht "
                                 "gespeichert.")
                      .arg(s.path, lock.name(), key);
    return false;
  }
  s.refresh();
  if (!s.unreadable.isEmpty()) {
    s.lastError = QStringLiteral("Die Datei %1 kann nicht gelesen werden (%2); ich schreibe nichts in sie.")
                      .arg(s.path, s.unreadable);
    return false;
  }
  s.text.setValue(section, key, value);
  return s.save();
}

bool IniFileSpec::WriteInt(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}
