/*
 * Parses and checks a CHM container and answers the list of its units. Control runs from
 * readChmLayout() through a Reader, which bounds each file access, into read(). That decodes the
 * headers, turns the chunks into Chunk values, hands them to a Directory for loop checks and name
 * lookup, and then tests the entries and the compression data. The steps build on one another:
 * later arithmetic relies on ranges tested before it. A failed test throws Damaged, which
 * readChmLayout() turns into the message.
 */
#include "platform/help/chmlayout.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include "platform/errortext/systemerror.h"

namespace help {

namespace {

// The sizes chmlib works with.
constexpr quint64 kItsfV2Length = 0x58, kItsfV3Length = 0x60, kItspLength = 0x54;
constexpr qsizetype kListingHeader = 0x14, kIndexHeader = 0x08;
constexpr quint64 kMaxName = 512;         // the longest name chmlib takes
constexpr quint64 kBlockSlack = 6144;     // what its buffer holds beyond a block
constexpr quint64 kMaxControlData = 256;  // what it reads of the control data
constexpr quint64 kResetTableHeader = 0x28;
constexpr quint64 kControlDataMin = 0x18;

// read() looks these three up by name; unless it finds all of them stored, the file counts as
// having no compressed section.
const QByteArray kResetTable = QByteArrayLiteral(
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable");
const QByteArray kContent = QByteArrayLiteral("::DataSpace/Storage/MSCompressed/Content");
const QByteArray kControlData = QByteArrayLiteral("::DataSpace/Storage/MSCompressed/ControlData");

// Thrown by damaged() and caught in readChmLayout(), so it does not leave this unit. The reason is
// a clause without a capital or full stop, since readChmLayout() puts words before it and a stop
// after it.
struct Damaged {
  QString reason;
};

[[noreturn]] void damaged(const QString& reason) { throw Damaged{reason}; }

// Does no bounds test: the caller must have at least 4 bytes from `at`, which the length tests in
// read() and readChunk() ensure.
quint32 u32(const QByteArray& b, qsizetype at) {
  const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
  return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint64 u64(const QByteArray& b, qsizetype at) { return quint64(u32(b, at)) | quint64(u32(b, at + 4)) << 32; }

// Whether [start, start + length) lies within [0, limit), without overflow.
bool within(quint64 start, quint64 length, quint64 limit) { return length <= limit && start <= limit - length; }

// A name as chmlib takes it: up to its first NUL.
QByteArray cut(const QByteArray& name) {
  const qsizetype nul = name.indexOf('\0');
  return nul < 0 ? name : name.left(nul);
}
// The same as chmlib compares it, ASCII letters folded.
QByteArray folded(const QByteArray& name) { return cut(name).toLower(); }

// For space 0 start counts from the file's data offset, for space 1 within the uncompressed
// content. readChunk() lets no other space through.
struct Entry {
  QByteArray name;
  int space = 0;
  quint64 start = 0, length = 0;
};

struct Chunk {
  enum Kind { Other, Listing, Index } kind = Other;
  qint32 next = -1;                                // listing: the next listing chunk
  QList<Entry> entries;                            // listing
  QList<std::pair<QByteArray, quint64>> children;  // index: the first name and its chunk
};

class Reader {
public:
  explicit Reader(QFile& file) : m_file(file), m_size(quint64(file.size())) {}
  quint64 size() const { return m_size; }
  QByteArray at(quint64 offset, quint64 length, const QString& what) {
    // Tested before the read, so a length stated in the file cannot ask for more memory than the
    // file's own size.
    if (!within(offset, length, m_size)) damaged(what + QStringLiteral(" reicht über das Dateiende hinaus"));
    if (!m_file.seek(qint64(offset))) damaged(QStringLiteral("sie kann nicht gelesen werden"));
    QByteArray bytes = m_file.read(qint64(length));
    if (quint64(bytes.size()) != length) damaged(QStringLiteral("sie kann nicht gelesen werden"));
    return bytes;
  }

private:
  QFile& m_file;
  quint64 m_size;
};

// An encoded integer (7 bits a byte, the high bit set on all but the last)
// at `pos` of `chunk`, not beyond `end`.
quint64 encint(const QByteArray& chunk, qsizetype& pos, qsizetype end) {
  quint64 value = 0;
  // 0x83 0x74 gives 3 * 128 + 116 = 500. Ten bytes are enough for 64 bits; when the tenth still
  // has its high bit set, the number is refused.
  for (int n = 0; n < 10; ++n) {
    if (pos >= end) damaged(QStringLiteral("ein Verzeichniseintrag reicht über seinen Block hinaus"));
    const uchar byte = uchar(chunk[pos++]);
    value = value << 7 | (byte & 0x7f);
    if (byte < 0x80) return value;
  }
  damaged(QStringLiteral("ein Verzeichniseintrag enthält eine ungültige Zahl"));
}

QByteArray name(const QByteArray& chunk, qsizetype& pos, qsizetype end) {
  const quint64 length = encint(chunk, pos, end);
  if (length == 0 || length > kMaxName) damaged(QStringLiteral("ein Verzeichniseintrag hat einen ungültigen Namen"));
  if (length > quint64(end - pos)) damaged(QStringLiteral("ein Verzeichniseintrag reicht über seinen Block hinaus"));
  const QByteArray out = chunk.mid(pos, qsizetype(length));
  pos += qsizetype(length);
  return out;
}

Chunk readChunk(const QByteArray& bytes, quint32 chunkCount) {
  Chunk chunk;
  const qsizetype size = bytes.size();
  const bool listing = bytes.startsWith("PMGL"), index = bytes.startsWith("PMGI");
  if (!listing && !index) return chunk;
  const qsizetype header = listing ? kListingHeader : kIndexHeader;
  const quint32 freeSpace = u32(bytes, 4);
  // The free space lies at the chunk's end. Of 4096 bytes with 1000 free, a listing's entries run
  // from 20 up to 3096. The difference is not negative, because read() refuses chunks below 20
  // bytes.
  if (freeSpace > quint64(size - header)) damaged(QStringLiteral("ein Verzeichnisblock ist beschädigt"));
  const qsizetype end = size - qsizetype(freeSpace);
  qsizetype pos = header;
  if (listing) {
    chunk.kind = Chunk::Listing;
    // Kept unchecked here; listingChain() tests the range when it follows the link.
    chunk.next = qint32(u32(bytes, 0x10));
    while (pos < end) {
      Entry entry;
      entry.name = name(bytes, pos, end);
      const quint64 space = encint(bytes, pos, end);
      if (space > 1) damaged(QStringLiteral("ein Verzeichniseintrag nennt einen unbekannten Bereich"));
      entry.space = int(space);
      entry.start = encint(bytes, pos, end);
      entry.length = encint(bytes, pos, end);
      chunk.entries.append(entry);
    }
  } else {
    chunk.kind = Chunk::Index;
    while (pos < end) {
      const QByteArray first = name(bytes, pos, end);
      const quint64 child = encint(bytes, pos, end);
      // Without this test checkIndexTree() and resolve() would index m_chunks out of range, as
      // neither tests a child against the chunk count again.
      if (child >= chunkCount) damaged(QStringLiteral("ein Indexblock verweist auf einen Block außerhalb des Verzeichnisses"));
      chunk.children.append({first, child});
    }
  }
  return chunk;
}

// root and head must be valid indexes into chunks, which read() tests first. The pointers that
// listingChain() and resolve() hand out go into m_chunks and hold as long as this object.
class Directory {
public:
  Directory(QList<Chunk> chunks, qint64 root, qint64 head) : m_chunks(std::move(chunks)), m_root(root), m_head(head) {}

  // The index tree below the root holds no loop: chmlib would walk it for
  // ever.
  void checkIndexTree() const {
    // A walk in depth with its own stack, so a long chain of chunks cannot exhaust the call stack.
    // Meeting a chunk in state 1 is a loop; state 2 means that it was reached before by another
    // link, which is allowed and not walked again.
    QList<char> state(m_chunks.size(), 0); // 0 not seen, 1 on the path, 2 done
    QList<std::pair<qint64, qsizetype>> path{{m_root, 0}};
    state[m_root] = 1;
    while (!path.isEmpty()) {
      // These refer into the last element of path. append() and removeLast() end their use, so
      // next is raised and the state set before either.
      auto& [chunk, next] = path.last();
      const Chunk& c = m_chunks[chunk];
      if (c.kind != Chunk::Index || next >= c.children.size()) {
        state[chunk] = 2;
        path.removeLast();
        continue;
      }
      const qint64 child = qint64(c.children[next++].second);
      if (state[child] == 1) damaged(QStringLiteral("die Indexblöcke des Verzeichnisses verweisen im Kreis"));
      if (state[child] == 0) {
        state[child] = 1;
        path.append({child, 0});
      }
    }
  }

  // The listing chunks from the first on, each once, as chmlib enumerates
  // them.
  QList<const Chunk*> listingChain() const {
    QList<const Chunk*> chain;
    QList<bool> seen(m_chunks.size(), false);
    // -1 ends the chain; other negative links are refused. As `seen` refuses a second visit, there
    // are at most as many steps as chunks.
    for (qint64 page = m_head; page != -1;) {
      if (page < 0 || page >= m_chunks.size())
        damaged(QStringLiteral("ein Verzeichnisblock verweist auf einen Block außerhalb des Verzeichnisses"));
      if (seen[page]) damaged(QStringLiteral("die Verzeichnisblöcke verweisen im Kreis"));
      seen[page] = true;
      const Chunk& chunk = m_chunks[page];
      if (chunk.kind != Chunk::Listing) damaged(QStringLiteral("ein Verzeichnisblock ist beschädigt"));
      chain.append(&chunk);
      page = chunk.next;
    }
    return chain;
  }

  // The entry chmlib finds for `wanted`: down the index from the root by
  // name order, then the first of that name in the listing chunk.
  const Entry* resolve(const QByteArray& wanted) const {
    const QByteArray key = folded(wanted);
    qint64 page = m_root;
    for (qsizetype steps = 0; page >= 0 && steps <= m_chunks.size(); ++steps) {
      const Chunk& chunk = m_chunks[page];
      if (chunk.kind == Chunk::Listing) {
        for (const Entry& entry : chunk.entries)
          if (folded(entry.name) == key) return &entry;
        return nullptr;
      }
      if (chunk.kind != Chunk::Index) return nullptr;
      qint64 next = -1;
      // Takes the last child whose first name is not above the key: with children starting at /a
      // and /m, /k goes to the first. A key before the first name leaves next at -1 and finds
      // nothing.
      for (const auto& [first, child] : chunk.children) {
        if (folded(first) > key) break;
        next = qint64(child);
      }
      page = next;
    }
    return nullptr;
  }

  const QList<Chunk>& chunks() const { return m_chunks; }

private:
  QList<Chunk> m_chunks;
  qint64 m_root, m_head;
};

ChmLayout read(Reader& file) {
  if (file.size() < kItsfV3Length) damaged(QStringLiteral("sie ist zu kurz für eine Hilfedatei"));
  const QByteArray itsf = file.at(0, kItsfV3Length, QStringLiteral("der Dateikopf"));
  if (!itsf.startsWith("ITSF")) damaged(QStringLiteral("sie ist keine kompilierte Hilfedatei"));
  const quint32 version = u32(itsf, 4), headerLength = u32(itsf, 8);
  if ((version != 2 && version != 3) || headerLength < (version == 2 ? kItsfV2Length : kItsfV3Length))
    damaged(QStringLiteral("ihr Dateikopf hat eine unbekannte Version"));
  const quint64 dirOffset = u64(itsf, 0x48), dirLength = u64(itsf, 0x50);
  quint64 dataOffset = 0;
  if (version == 3) {
    dataOffset = u64(itsf, 0x58);
  } else {
    if (dirLength > ~quint64(0) - dirOffset) damaged(QStringLiteral("ihr Dateikopf ist beschädigt"));
    dataOffset = dirOffset + dirLength;
  }
  if (dataOffset > file.size()) damaged(QStringLiteral("ihr Inhalt beginnt hinter dem Dateiende"));

  const QByteArray itsp = file.at(dirOffset, kItspLength, QStringLiteral("das Verzeichnis"));
  if (!itsp.startsWith("ITSP") || u32(itsp, 4) != 1 || u32(itsp, 8) != kItspLength)
    damaged(QStringLiteral("ihr Verzeichnis hat einen unbekannten Kopf"));
  const quint32 chunkLength = u32(itsp, 0x10), chunkCount = u32(itsp, 0x2C);
  const qint32 indexRoot = qint32(u32(itsp, 0x1C)), listingHead = qint32(u32(itsp, 0x20));
  // readChunk() reads a link at 0x10 and subtracts the header length, so a chunk needs at least
  // these 20 bytes.
  if (chunkLength < quint32(kListingHeader)) damaged(QStringLiteral("ihre Verzeichnisblöcke sind zu kurz"));
  if (chunkCount == 0) damaged(QStringLiteral("ihr Verzeichnis ist leer"));
  // Without an index the root is negative, and lookups begin at the first listing chunk instead.
  const qint32 root = indexRoot <= -1 ? listingHead : indexRoot;
  if (listingHead < 0 || quint32(listingHead) >= chunkCount || root < 0 || quint32(root) >= chunkCount)
    damaged(QStringLiteral("ihr Verzeichnis verweist auf einen Block außerhalb des Verzeichnisses"));
  // every chunk must lie inside the file before any is read
  if (quint64(chunkCount) > (file.size() / chunkLength)) damaged(QStringLiteral("ihr Verzeichnis reicht über das Dateiende hinaus"));
  const QByteArray blocks = file.at(dirOffset + kItspLength, quint64(chunkCount) * chunkLength,
                                    QStringLiteral("ihr Verzeichnis"));
  QList<Chunk> chunks;
  chunks.reserve(chunkCount);
  for (quint32 i = 0; i < chunkCount; ++i)
    chunks.append(readChunk(blocks.mid(qsizetype(i) * chunkLength, chunkLength), chunkCount));
  const Directory directory(std::move(chunks), root, listingHead);
  directory.checkIndexTree();
  const QList<const Chunk*> chain = directory.listingChain();

  // Every entry chmlib could be handed: a stored one inside the file.
  const quint64 stored = file.size() - dataOffset;
  // Goes over every chunk, not just the chain, since resolve() may reach a listing chunk through
  // the index that the chain leaves out.
  for (const Chunk& chunk : directory.chunks())
    for (const Entry& entry : chunk.entries)
      if (entry.space == 0 && !within(entry.start, entry.length, stored))
        damaged(QStringLiteral("der Eintrag %1 reicht über das Dateiende hinaus").arg(QString::fromUtf8(cut(entry.name))));

  // The compressed section, when chmlib takes the file for one that has it.
  ChmLayout layout;
  const Entry* resetTable = directory.resolve(kResetTable);
  const Entry* content = directory.resolve(kContent);
  const Entry* control = directory.resolve(kControlData);
  quint64 uncompressed = 0;
  // When this or the test for 2 below fails, uncompressed stays 0, and the last entry check
  // refuses any compressed entry that is not empty.
  if (resetTable && content && control && resetTable->space == 0 && content->space == 0 && control->space == 0 &&
      resetTable->length >= kResetTableHeader) {
    const QByteArray table = file.at(dataOffset + resetTable->start, kResetTableHeader, QStringLiteral("die Rücksetztabelle"));
    if (u32(table, 0) == 2) {
      layout.compressed = true;
      if (control->length > kMaxControlData || control->length < kControlDataMin)
        damaged(QStringLiteral("die Steuerdaten der Kompression haben eine ungültige Länge"));
      const QByteArray lzxc = file.at(dataOffset + control->start, control->length, QStringLiteral("die Steuerdaten"));
      const quint32 lzxVersion = u32(lzxc, 8);
      quint32 resetInterval = u32(lzxc, 12), window = u32(lzxc, 16);
      const quint32 windowsPerReset = u32(lzxc, 20);
      if (lzxc.mid(4, 4) != "LZXC") damaged(QStringLiteral("die Steuerdaten der Kompression sind beschädigt"));
      if (lzxVersion != 1 && lzxVersion != 2)
        damaged(QStringLiteral("die Kompression hat die unbekannte Version %1").arg(lzxVersion));
      if (lzxVersion == 2) { // counted in units of 32 KiB, as chmlib multiplies them (32 bits)
        // A window of 2 becomes 2 * 32768 = 65536. A product that overflows wraps, and the tests
        // below judge the wrapped value.
        resetInterval *= 0x8000u;
        window *= 0x8000u;
      }
      if (window < (1u << 15) || window > (1u << 21) || (window & (window - 1)) != 0)
        damaged(QStringLiteral("die Fenstergröße der Kompression ist ungültig (%1)").arg(window));
      // With a window and an interval of 65536, half a window is 32768, so the interval has 2 half
      // windows; times a windowsPerReset of 1 makes 2. The last test also catches a
      // windowsPerReset of 0 and a 32-bit product that wraps to 0.
      if (resetInterval == 0 || resetInterval % (window / 2) != 0 || resetInterval / (window / 2) * windowsPerReset == 0)
        damaged(QStringLiteral("der Rücksetzabstand der Kompression ist ungültig"));

      const quint32 blockCount = u32(table, 4), tableOffset = u32(table, 12);
      uncompressed = u64(table, 16);
      const quint64 compressedLength = u64(table, 24), blockLength = u64(table, 32);
      if (blockLength == 0 || blockLength > window)
        damaged(QStringLiteral("die Blocklänge der Kompression ist ungültig (%1)").arg(blockLength));
      // tableOffset counts from the start of the entry. The entry was found inside the file above,
      // so the read of the offsets below stays inside it too.
      if (!within(tableOffset, quint64(blockCount) * 8, resetTable->length))
        damaged(QStringLiteral("die Rücksetztabelle reicht über ihren Eintrag hinaus"));
      if (compressedLength > content->length)
        damaged(QStringLiteral("die komprimierten Daten reichen über ihren Eintrag hinaus"));
      // Three blocks of 32768 cover 98304 bytes, enough for 90000 but not for 100000. The product
      // fits 64 bits, as the factors are below 2^32 and at most 2^21.
      if (uncompressed > quint64(blockCount) * blockLength)
        damaged(QStringLiteral("die Rücksetztabelle hat zu wenige Blöcke"));
      const QByteArray offsets = file.at(dataOffset + resetTable->start + tableOffset, quint64(blockCount) * 8,
                                         QStringLiteral("die Rücksetztabelle"));
      for (quint32 block = 0; block < blockCount; ++block) {
        const quint64 start = u64(offsets, qsizetype(block) * 8);
        // A block ends where the next begins, the last at compressedLength. Offsets 0, 9000 and
        // 20000 with a length of 26000 give blocks of 9000, 11000 and 6000 bytes; with a block
        // length of 32768 each may have up to 38912.
        const quint64 end = block + 1 < blockCount ? u64(offsets, qsizetype(block + 1) * 8) : compressedLength;
        if (start > end || end > compressedLength || end - start > blockLength + kBlockSlack)
          damaged(QStringLiteral("die Rücksetztabelle ist beschädigt"));
      }
    }
  }
  // Has to wait until here, because uncompressed is known just now. Empty compressed entries pass
  // whatever their start.
  for (const Chunk& chunk : directory.chunks())
    for (const Entry& entry : chunk.entries)
      if (entry.space == 1 && entry.length > 0 && !within(entry.start, entry.length, uncompressed))
        damaged(layout.compressed
                    ? QStringLiteral("der Eintrag %1 reicht über die komprimierten Daten hinaus")
                          .arg(QString::fromUtf8(cut(entry.name)))
                    : QStringLiteral("sie nennt komprimierte Einträge, aber keine lesbaren komprimierten Daten"));

  // Units come from the chain alone, in its order; a name that occurs twice is listed twice, and
  // ChmFile takes the first.
  for (const Chunk* chunk : chain)
    for (const Entry& entry : chunk->entries)
      layout.units.append({QString::fromUtf8(cut(entry.name)), entry.space, entry.start, entry.length});
  return layout;
}

} // namespace

std::optional<ChmLayout> readChmLayout(const QString& path, QString* reason) {
  QFile file(path);
  // Failing to open is told apart from damage by its own prefix. reason may be null, and on
  // success it is left as it was.
  if (!file.open(QIODevice::ReadOnly)) {
    if (reason) *reason = QStringLiteral("Die Datei kann nicht gelesen werden: ") + errortext::fileErrorText(file);
    return std::nullopt;
  }
  try {
    Reader reader(file);
    return read(reader);
  } catch (const Damaged& d) {
    if (reason) *reason = QStringLiteral("Die Datei ist beschädigt: ") + d.reason + QLatin1Char('.');
    return std::nullopt;
  }
}

} // namespace help
