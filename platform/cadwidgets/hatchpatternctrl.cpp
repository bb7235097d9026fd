/*
 * Draws one pattern of a pattern file as a widget's picture and keeps parsed files in a store
 * shared by the whole program. Setting the pattern text splits it into path and name, looks the
 * name up through storedFile and copies the pattern into the widget; metric and zoom change only
 * the scale used at the next paint. A mutex guards the store, while the readings it hands out are
 * constant and shared, so they outlive their removal from it.
 */
#include "platform/cadwidgets/hatchpatternctrl.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <cmath>
#include <sys/stat.h>

#include "platform/winpath/winpath.h"

namespace cadwidgets {

namespace {

constexpr double kPixelsPerMillimetre = 8.0;
// Pattern files are a few kilobytes; a file beyond this is no pattern file.
constexpr qint64 kMaxPatternFileSize = 16 * 1024 * 1024;
// A support path holds a few dozen pattern files; a store grown beyond this
// starts afresh.
constexpr qsizetype kMaxStoredFiles = 256;

// One pattern file as read, with what tells whether it changed since.
struct StoredFile {
  // Device and inode reveal another file moved to the same path, even when its size and
  // modification time agree.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  std::shared_ptr<const QList<HatchPattern>> patterns;
  // trimmed and case-folded name -> position of its first pattern
  QHash<QString, qsizetype> firstByName;
};

// Index and lookup must both build their keys here: " ansi31 " and "ANSI31" both give "ansi31".
QString nameKey(const QString& name) { return name.trimmed().toCaseFolded(); }

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The stored reading of `path`, read anew when the file changed; null when
// it cannot be read.
std::shared_ptr<const StoredFile> storedFile(const QString& path) {
  if (path.trimmed().isEmpty()) return nullptr;
  const QString native = winpath::toNative(path);
  // The status is taken before the content is read. A write in between leaves the older times in
  // the store, so the next call normally finds a difference and reads again.
  struct stat status {};
  if (native.isEmpty() || ::stat(QFile::encodeName(native).constData(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size > kMaxPatternFileSize)
    return nullptr;
  static QMutex mutex;
  static QHash<QString, std::shared_ptr<const StoredFile>> store;
  QMutexLocker lock(&mutex);
  if (const auto it = store.constFind(native); it != store.cend()) {
    const StoredFile& s = **it;
    if (s.device == status.st_dev && s.inode == status.st_ino && s.size == status.st_size &&
        sameTime(s.modified, status.st_mtim) && sameTime(s.changed, status.st_ctim))
      return *it;
  }
  // The outdated reading goes first, so a failed open leaves none behind for this path.
  store.remove(native);
  QFile file(native);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  auto read = std::make_shared<StoredFile>();
  read->device = status.st_dev;
  read->inode = status.st_ino;
  read->size = status.st_size;
  read->modified = status.st_mtim;
  read->changed = status.st_ctim;
  auto patterns = std::make_shared<QList<HatchPattern>>(readPatternFile(file.read(kMaxPatternFileSize)));
  for (qsizetype i = 0; i < patterns->size(); ++i) {
    const QString key = nameKey(patterns->at(i).name);
    // A later pattern of the same name stays in the list but not in the index, so the first one
    // wins.
    if (!read->firstByName.contains(key)) read->firstByName.insert(key, i);
  }
  read->patterns = std::move(patterns);
  // Clearing drops only the store's references; lists still held by callers stay valid.
  if (store.size() >= kMaxStoredFiles) store.clear();
  store.insert(native, read);
  return read;
}

} // namespace

std::shared_ptr<const QList<HatchPattern>> patternFilePatterns(const QString& path) {
  const auto stored = storedFile(path);
  return stored ? stored->patterns : nullptr;
}

std::optional<HatchPattern> patternOfFile(const QString& path, const QString& name) {
  const auto stored = storedFile(path);
  if (!stored) return std::nullopt;
  const auto it = stored->firstByName.constFind(nameKey(name));
  if (it == stored->firstByName.cend()) return std::nullopt;
  return stored->patterns->at(*it);
}

QString firstFileDefining(const QStringList& files, const QString& name) {
  if (name.trimmed().isEmpty()) return {};
  const QString key = nameKey(name);
  for (const QString& file : files)
    if (const auto stored = storedFile(file); stored && stored->firstByName.contains(key)) return file;
  return {};
}

HatchPatternCtrl::HatchPatternCtrl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(8, 8);
}

void HatchPatternCtrl::setMetric(bool on) {
  m_metric = on;
  update();
}

void HatchPatternCtrl::setZoomFactor(double zoom) {
  m_zoom = zoom;
  update();
}

// Splits at the last opening parenthesis, since folders may hold some too: "C:\A
// (B)\x.pat(ANSI31)" gives "C:\A (B)\x.pat" and "ANSI31". On false the outputs stay untouched.
bool HatchPatternCtrl::splitPattern(const QString& pattern, QString* file, QString* name) {
  const QString text = pattern.trimmed();
  const qsizetype open = text.lastIndexOf(QLatin1Char('('));
  if (open < 0 || !text.endsWith(QLatin1Char(')'))) return false;
  if (file) *file = text.left(open).trimmed();
  if (name) *name = text.mid(open + 1, text.size() - open - 2);
  return true;
}

// The lookup happens once, here; a change of the file shows only when the pattern is set again.
// The text is kept even when it names nothing.
void HatchPatternCtrl::setPattern(const QString& pattern) {
  m_pattern = pattern;
  m_shown.reset();
  QString file, name;
  if (splitPattern(pattern, &file, &name) && !name.trimmed().isEmpty())
    m_shown = patternOfFile(file, name);
  update();
}

// At zoom 1 a millimetre takes 8 pixels and an inch 8 * 25.4 = 203.2.
double HatchPatternCtrl::pixelsPerUnit() const {
  return kPixelsPerMillimetre * m_zoom * (m_metric ? 1.0 : 25.4);
}

QImage HatchPatternCtrl::rendered() const {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  if (m_shown) {
    QPainter painter(&image);
    drawHatchPattern(painter, width(), height(), *m_shown, pixelsPerUnit());
  }
  return image;
}

void HatchPatternCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, rendered());
  painter.setPen(palette().color(QPalette::Mid));
  // The outline reaches one pixel past its rectangle's width and height, so it is made one smaller
  // to stay visible.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace cadwidgets
