#include "platform/report/reportpages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

// How the pages come out as QTextDocument's. A report's HTML was laid out
// by Qt's document layout with the page size of the printer, 2 cm margins
// (in the resolution text is laid out for without a device, scaled to the
// printer's) and its page number at the bottom right, as
// QTextDocument::print lays out and paints a document. Here the same rules
// are followed for the few elements a report has, in the same arithmetic
// (lengths in 1/64 pixel, truncated and rounded where Qt's are), and each
// text is laid out by a QTextLayout as Qt lays out a block:
// - a block (the title, a group's heading) is laid out line by line; a line
//   that would reach below the page's bottom margin goes to the next page,
//   below its top margin; margins between blocks as Layout::run says;
// - a table lays out its rows one under the other; a row that begins below
//   the page's bottom margin, or whose cells' first lines all do, goes to
//   the next page, and a table whose first row does not begin on the page
//   goes there whole; within a cell, a line that would reach below the
//   bottom margin goes to the next page as a block's does;
// - a table's columns are as wide as QTextDocument makes them: a document
//   of the table's header and of the cell of each column that needs the
//   most room gives exactly the widths the whole table gets (a cell's line
//   may break anywhere, so what it needs is its widest character or
//   ligature, kerning aside: ColumnWidths).
// The report's tests compare the printout with the one QTextDocument made.

namespace report {

namespace {

// A length in 1/64 of a device pixel, the unit of Qt's text layout.
struct Fixed {
  qint64 v = 0;
  static Fixed raw(qint64 v) {
    Fixed f;
    f.v = v;
    return f;
  }
  static Fixed of(qint64 pixels) { return raw(pixels * 64); }
  // As Qt takes a real number: truncated.
  static Fixed fromReal(qreal r) { return raw(qint64(r * 64)); }
  // An exact length Qt handed out as a real number.
  static Fixed exact(qreal r) { return raw(std::llround(r * 64)); }
  qreal toReal() const { return qreal(v) / 64; }
  Fixed round() const { return raw((v + 32) & ~qint64(63)); }
  Fixed operator+(Fixed o) const { return raw(v + o.v); }
  Fixed operator-(Fixed o) const { return raw(v - o.v); }
  Fixed operator*(qint64 i) const { return raw(v * i); }
  Fixed& operator+=(Fixed o) {
    v += o.v;
    return *this;
  }
  auto operator<=>(const Fixed&) const = default;
};

// The resolution QTextDocument lays text out for when it has no device of
// its own: the primary screen's.
int sourceDpi(Qt::Orientation direction) {
  if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    return qRound(direction == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY());
  return 100;
}

// The page of a document and its margins, in device pixels.
struct Geometry {
  qreal width = 0, height = 0;
  Fixed pageHeight, left, top, bottom, contentWidth;
  int marginX = 0, marginY = 0; // the margins in the source resolution
  qreal scale = 1;              // device pixels per source pixel
  QPointF pageNumberAt;
};

// How a block of the report's HTML lays its text out.
struct Style {
  QFont font;
  QTextOption option;
  qreal topMargin = 0, bottomMargin = 0; // in source pixels
};

// The alignment a text of `direction` takes in a line (as Qt's visual
// alignment turns a leading alignment for a text written right to left).
Qt::Alignment visualAlignment(Qt::LayoutDirection direction, Qt::Alignment alignment) {
  if (!(alignment & Qt::AlignHorizontal_Mask)) alignment |= Qt::AlignLeft;
  if (!(alignment & Qt::AlignAbsolute) && (alignment & (Qt::AlignLeft | Qt::AlignRight))) {
    if (direction == Qt::RightToLeft) alignment ^= (Qt::AlignLeft | Qt::AlignRight);
    alignment |= Qt::AlignAbsolute;
  }
  return alignment;
}

// The font a document gives a text of `format`: the format's own, the rest
// of the document's, its size scaled as HTML's font sizes are.
QFont documentFont(const QTextCharFormat& format, const QFont& documentDefault) {
  QFont font = format.font().resolve(documentDefault);
  if (format.hasProperty(QTextFormat::FontSizeAdjustment)) {
    static const qreal factors[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2, 2.4};
    const qreal factor = factors[qBound(0, format.intProperty(QTextFormat::FontSizeAdjustment) + 2, 6)];
    if (documentDefault.pointSize() <= 0) font.setPixelSize(qRound(factor * documentDefault.pixelSize()));
    else font.setPointSizeF(factor * documentDefault.pointSizeF());
  }
  return font;
}

QString htmlText(const QString& text) {
  QString html = text.toHtmlEscaped();
  html.replace(QChar(QChar::Nbsp), QStringLiteral("&nbsp;"));
  return html;
}

const QString kTableOpen = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">");

QString alignOf(bool right) { return right ? QStringLiteral("right") : QStringLiteral("left"); }

// A row as the report's HTML has it.
QString rowHtml(const QList<ReportColumn>& columns, ReportRow::Kind kind, const QStringList& cells) {
  QString html = QStringLiteral("<tr>");
  for (qsizetype k = 0; k < columns.size(); ++k) {
    const QString text = htmlText(cells.value(k));
    switch (kind) {
    case ReportRow::Kind::Header:
      html += QStringLiteral("<th align=\"%1\" width=\"%2%\" style=\"white-space: nowrap\">%3</th>")
                  .arg(alignOf(columns[k].right))
                  .arg(columns[k].width)
                  .arg(text);
      break;
    case ReportRow::Kind::Data:
      html += QStringLiteral("<td align=\"%1\">%2</td>").arg(alignOf(columns[k].right), text);
      break;
    case ReportRow::Kind::Sum:
      html += QStringLiteral("<td align=\"%1\"><b>%2</b></td>").arg(alignOf(columns[k].right), text);
      break;
    }
  }
  return html + QStringLiteral("</tr>");
}

// A document laid out as QTextDocument::print lays out the one it prints.
void layOutForPrint(QTextDocument& document, QPagedPaintDevice* device, const Geometry& g) {
  document.documentLayout()->setPaintDevice(device);
  QTextFrameFormat root = document.rootFrame()->frameFormat();
  root.setLeftMargin(g.marginX);
  root.setRightMargin(g.marginX);
  root.setTopMargin(g.marginY);
  root.setBottomMargin(g.marginY);
  document.rootFrame()->setFrameFormat(root);
  document.setPageSize(QSizeF(g.width, g.height));
}

// The styles of the report's HTML as Qt's HTML import makes them.
struct Styles {
  Style title, heading;
  Style header[2], data[2], sum[2]; // [right]
  Fixed padding;                    // of a cell, in device pixels
  QFont documentDefault;

  explicit Styles(const Geometry& g) {
    QTextDocument document;
    const QList<ReportColumn> columns{{QStringLiteral("X"), 50, false}, {QStringLiteral("X"), 50, true}};
    document.setHtml(QStringLiteral("<h2>X</h2><h4>X</h4>") + kTableOpen +
                     rowHtml(columns, ReportRow::Kind::Header, {QStringLiteral("X"), QStringLiteral("X")}) +
                     rowHtml(columns, ReportRow::Kind::Data, {QStringLiteral("X"), QStringLiteral("X")}) +
                     rowHtml(columns, ReportRow::Kind::Sum, {QStringLiteral("X"), QStringLiteral("X")}) +
                     QStringLiteral("</table>"));
    documentDefault = document.defaultFont();
    Style* styles[] = {&title, &heading, &header[0], &header[1], &data[0], &data[1], &sum[0], &sum[1]};
    QTextBlock block = document.begin();
    for (Style* style : styles) {
      const QTextBlockFormat format = block.blockFormat();
      style->font = documentFont(block.begin().fragment().charFormat(), documentDefault);
      style->option = document.defaultTextOption();
      style->option.setTabs(format.tabPositions());
      if (format.hasProperty(QTextFormat::BlockAlignment)) style->option.setAlignment(format.alignment());
      if (format.nonBreakableLines()) style->option.setWrapMode(QTextOption::ManualWrap);
      style->topMargin = format.topMargin();
      style->bottomMargin = format.bottomMargin();
      block = block.next();
    }
    const auto* table = qobject_cast<QTextTable*>(document.rootFrame()->childFrames().value(0));
    padding = Fixed::fromReal((table ? table->format().cellPadding() : 2) * g.scale);
  }

  const Style& cell(ReportRow::Kind kind, bool right) const {
    switch (kind) {
    case ReportRow::Kind::Header: return header[right];
    case ReportRow::Kind::Sum: return sum[right];
    default: return data[right];
    }
  }
};

// The flow a text is laid out in: the page's height, where its pages end
// and begin again, and the current position (relative to `frameY`).
struct Flow {
  Fixed frameY, y, pageHeight, pageBottom, pageTopMargin, pageBottomMargin;

  Fixed contentHeight() const { return pageHeight - pageBottomMargin - pageTopMargin; }
  void newPage() {
    pageBottom += pageHeight;
    y = std::max(y, pageBottom - pageHeight + pageBottomMargin + pageTopMargin - frameY);
  }
};

// The page (from 0) a position is on.
qint64 pageOf(Fixed y, Fixed pageHeight) { return y.v * 64 / pageHeight.v >> 6; }

// A text laid out: its lines, and where its first line begins (relative to
// its flow).
struct Laid {
  std::shared_ptr<QTextLayout> layout;
  Fixed firstLine;
};

// Lays `text` out as a block of `style`, `width` wide, in `flow` from its
// position on, as Qt's document layout lays out a block: line by line, a
// line that would reach below the page's bottom margin on the next page.
Laid layBlock(const QString& text, const Style& style, Fixed width, Flow& flow, QPaintDevice* device) {
  auto layout = std::make_shared<QTextLayout>(text, style.font, device);
  QTextOption option = style.option;
  const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  option.setTextDirection(direction);
  option.setAlignment(visualAlignment(direction, option.alignment()));
  layout->setTextOption(option);
  const bool wordOrAnywhere = option.wrapMode() == QTextOption::WrapAtWordBoundaryOrAnywhere;
  const Fixed top = flow.y;
  layout->setPosition(QPointF(0, top.toReal()));
  Fixed bottom;
  bool first = true;
  Laid laid{layout, top};
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    line.setLeadingIncluded(true);
    line.setLineWidth(width.toReal());
    if (Fixed::fromReal(line.naturalTextWidth()) > width) {
      // a piece no line can break: as wide as it is
      line.setLineWidth(width.toReal());
      if (Fixed::fromReal(line.naturalTextWidth()) > width) {
        if (wordOrAnywhere) {
          option.setWrapMode(QTextOption::WrapAnywhere);
          layout->setTextOption(option);
        }
        line.setLineWidth(std::max(line.naturalTextWidth(), width.toReal()));
        if (wordOrAnywhere) {
          option.setWrapMode(QTextOption::WordWrap);
          layout->setTextOption(option);
        }
      }
    }
    const Fixed breakHeight = Fixed::fromReal(line.height());
    const Fixed lineHeight = Fixed::fromReal(std::ceil(line.ascent() + line.descent() + line.leading()));
    while (flow.frameY + flow.y + breakHeight > flow.pageBottom && flow.contentHeight() >= breakHeight) flow.newPage();
    line.setPosition(QPointF(0, (flow.y - top).toReal()));
    if (first) laid.firstLine = flow.y;
    first = false;
    bottom = flow.y + breakHeight;
    flow.y += lineHeight;
  }
  layout->endLayout();
  flow.y = std::max(flow.y, bottom);
  return laid;
}

// The report's pages as they are painted: a page is painted once nothing
// more can fall on it, with the texts laid out on it and its number.
class Pages {
public:
  Pages(QPagedPaintDevice* device, QPainter& painter, const Geometry& g, const QFont& numberFont)
      : m_device(device), m_painter(painter), m_g(g), m_numberFont(numberFont), m_ranges(device->pageRanges()) {
    m_from = std::max(1, m_ranges.firstPage());
    m_to = m_ranges.isEmpty() ? INT_MAX : m_ranges.lastPage();
  }

  // `layout` (in document coordinates from `origin`) falls on the pages of
  // the lines it has; a table's cell only where its rectangle meets the
  // page (Qt paints no cell that lies beside it).
  void add(const std::shared_ptr<QTextLayout>& layout, QPointF origin, const QRectF& cell = QRectF()) {
    if (layout->lineCount() == 0) return;
    const qreal top = origin.y() + layout->position().y();
    const QTextLine first = layout->lineAt(0), last = layout->lineAt(layout->lineCount() - 1);
    const int from = int(std::floor((top + first.y()) / m_g.height)) + 1;
    const int to = std::max(from, int(std::ceil((top + last.y() + last.height()) / m_g.height)));
    for (int page = std::max(from, m_next); page <= to; ++page) {
      if (!wanted(page)) continue;
      if (cell.isValid() && !cell.intersects(QRectF(0, (page - 1) * m_g.height, m_g.width, m_g.height))) continue;
      m_pending[page].append({layout, origin});
    }
  }

  // Paints every page that ends above `y`: nothing more falls on it.
  void completeAbove(Fixed y) {
    while (m_next <= m_to && Fixed::of(qint64(m_next) * qint64(m_g.height)) <= y) paintNext();
  }

  // Paints the pages left of the `count` the report has.
  void finish(int count) {
    while (m_next <= std::min(count, m_to)) paintNext();
  }

  // Nothing more is painted: every page wanted is.
  bool done() const { return m_next > m_to || m_failed; }

private:
  struct Placed {
    std::shared_ptr<QTextLayout> layout;
    QPointF origin;
  };

  bool wanted(int page) const { return page >= m_from && page <= m_to && (m_ranges.isEmpty() || m_ranges.contains(page)); }

  void paintNext() {
    const int page = m_next++;
    const QList<Placed> placed = m_pending.take(page);
    if (!wanted(page) || m_failed) return;
    if (m_painted && !m_device->newPage()) {
      m_failed = true;
      return;
    }
    m_painted = true;
    m_painter.save();
    m_painter.translate(0, -(page - 1) * m_g.height);
    const QRectF view(0, (page - 1) * m_g.height, m_g.width, m_g.height);
    m_painter.setClipRect(view);
    m_painter.setPen(Qt::black);
    for (const Placed& p : placed) p.layout->draw(&m_painter, p.origin, {}, view);
    m_painter.setClipping(false);
    m_painter.setFont(m_numberFont);
    const QString number = QString::number(page);
    m_painter.drawText(qRound(m_g.pageNumberAt.x() - m_painter.fontMetrics().horizontalAdvance(number)),
                       qRound(m_g.pageNumberAt.y() + view.top()), number);
    m_painter.restore();
  }

  QPagedPaintDevice* m_device;
  QPainter& m_painter;
  const Geometry& m_g;
  QFont m_numberFont;
  QPageRanges m_ranges;
  int m_from = 1, m_to = INT_MAX;
  int m_next = 1; // the first page not painted yet
  bool m_painted = false, m_failed = false;
  QHash<int, QList<Placed>> m_pending;
};

// The widths QTextDocument gives the columns of a report's tables.
class ColumnWidths {
public:
  ColumnWidths(const QList<ReportColumn>& columns, const Styles& styles, const Geometry& g, QPagedPaintDevice* device)
      : m_columns(columns), m_styles(styles), m_g(g), m_device(device) {}

  QList<Fixed> of(const ReportBlock& table) {
    const QString html = probeHtml(table);
    auto found = m_known.constFind(html);
    if (found == m_known.constEnd()) found = m_known.insert(html, layOut(html));
    return *found;
  }

private:
  struct Cell {
    qreal bound = 0;
    QString text;
    bool bold = false;
  };

  const Style& styleOf(bool bold) const { return m_styles.cell(bold ? ReportRow::Kind::Sum : ReportRow::Kind::Data, false); }

  // The advance of `c` in a cell's font.
  qreal advance(QChar c, bool bold) {
    QHash<QChar, qreal>& known = m_advances[bold];
    auto found = known.constFind(c);
    if (found != known.constEnd()) return *found;
    return *known.insert(c, QFontMetricsF(styleOf(bold).font, m_device).horizontalAdvance(c));
  }

  // What `text` needs at most of a line that may break anywhere: its widest
  // character, or a ligature of "f" with "f", "i", "l" (kerning only takes
  // from a character's advance).
  qreal bound(const QString& text, bool bold) {
    qreal widest = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      qreal unit = advance(text[i], bold);
      if (text[i] == u'f' && i + 1 < text.size() && QStringView(u"fil").contains(text[i + 1])) {
        unit += advance(text[i + 1], bold);
        if (text[i + 1] == u'f' && i + 2 < text.size() && QStringView(u"il").contains(text[i + 2])) unit += advance(text[i + 2], bold);
      }
      widest = std::max(widest, unit);
    }
    return widest;
  }

  // What `text` needs of a line: as Qt's layout of a cell computes it (at
  // an unbounded width, its text broken at word boundaries or anywhere).
  qreal needed(const QString& text, bool bold) {
    QHash<QString, qreal>& known = m_needed[bold];
    auto found = known.constFind(text);
    if (found != known.constEnd()) return *found;
    QTextLayout layout(text, styleOf(bold).font, m_device);
    QTextOption option = styleOf(bold).option;
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) line.setLineWidth(1e7);
    layout.endLayout();
    return *known.insert(text, layout.minimumWidth());
  }

  // The table's header and, for each column, the cell that needs the most
  // room (a line of a cell may break anywhere, so that is its widest
  // character or ligature, less its kerning); the table of the total whole.
  // A cell that needs no more than its widest character's advance stands
  // as that character alone, so that tables alike share their widths.
  QString probeHtml(const ReportBlock& table) {
    const qsizetype columns = m_columns.size();
    QString html = kTableOpen;
    if (!table.fitted) {
      for (const ReportRow& row : table.rows) html += rowHtml(m_columns, row.kind, row.cells);
      return html + QStringLiteral("</table>");
    }
    QList<QList<Cell>> cells(columns);
    for (const ReportRow& row : table.rows) {
      if (row.kind == ReportRow::Kind::Header) {
        html += rowHtml(m_columns, row.kind, row.cells);
        continue;
      }
      const bool bold = row.kind == ReportRow::Kind::Sum;
      for (qsizetype k = 0; k < columns; ++k) {
        const QString text = row.cells.value(k);
        if (!text.isEmpty()) cells[k].append({bound(text, bold), text, bold});
      }
    }
    html += QStringLiteral("<tr>");
    for (qsizetype k = 0; k < columns; ++k) {
      QList<Cell>& column = cells[k];
      std::stable_sort(column.begin(), column.end(), [](const Cell& a, const Cell& b) { return a.bound > b.bound; });
      Cell widest;
      qreal best = -1;
      for (const Cell& c : column) {
        if (c.bound <= best) break;
        const qreal need = needed(c.text, c.bold);
        if (need > best) {
          best = need;
          widest = c;
        }
      }
      QString text = widest.text;
      if (best >= 0 && best == widest.bound)
        for (QChar ch : widest.text)
          if (advance(ch, widest.bold) == best) text = QString(ch);
      html += widest.bold ? QStringLiteral("<td align=\"%1\"><b>%2</b></td>").arg(alignOf(m_columns[k].right), htmlText(text))
                          : QStringLiteral("<td align=\"%1\">%2</td>").arg(alignOf(m_columns[k].right), htmlText(text));
    }
    return html + QStringLiteral("</tr></table>");
  }

  // The columns' widths in the document of `html`.
  QList<Fixed> layOut(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    layOutForPrint(document, m_device, m_g);
    const auto* table = qobject_cast<QTextTable*>(document.rootFrame()->childFrames().value(0));
    QList<Fixed> widths;
    if (!table) return widths;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QList<Fixed> positions;
    for (int k = 0; k < table->columns(); ++k)
      positions.append(Fixed::exact(layout->blockBoundingRect(table->cellAt(0, k).firstCursorPosition().block()).x()) -
                       m_g.left - m_styles.padding);
    const Fixed tableWidth = Fixed::exact(layout->frameBoundingRect(const_cast<QTextTable*>(table)).width());
    for (int k = 0; k < table->columns(); ++k)
      widths.append((k + 1 < table->columns() ? positions[k + 1] : tableWidth) - positions[k]);
    return widths;
  }

  const QList<ReportColumn>& m_columns;
  const Styles& m_styles;
  const Geometry& m_g;
  QPagedPaintDevice* m_device;
  QHash<QChar, qreal> m_advances[2];
  QHash<QString, qreal> m_needed[2];
  QHash<QString, QList<Fixed>> m_known;
};

// The cells laid out already, to be painted again where a text comes back in
// a column (a key number, a designation, a sum): a text laid out as a block
// from the top of its flow is laid out alike wherever no line of it goes to
// the next page.
class CellLayouts {
public:
  Laid lay(const QString& text, const Style& style, Fixed width, Flow& flow, QPaintDevice* device) {
    if (flow.y != Fixed()) return layBlock(text, style, width, flow, device);
    const Key key{&style, width.v, text};
    auto found = m_known.constFind(key);
    if (found == m_known.constEnd()) {
      if (m_known.size() >= 4096) m_known.clear();
      Flow unbroken;
      unbroken.pageHeight = unbroken.pageBottom = Fixed::raw(std::numeric_limits<qint32>::max());
      Known known{layBlock(text, style, width, unbroken, device).layout, {}};
      for (int i = 0; i < known.layout->lineCount(); ++i) {
        const QTextLine line = known.layout->lineAt(i);
        known.lines.append({Fixed::fromReal(line.height()),
                            Fixed::fromReal(std::ceil(line.ascent() + line.descent() + line.leading()))});
      }
      found = m_known.insert(key, known);
    }
    // the flow as layBlock moves it, unless a line goes to the next page
    Fixed y, bottom;
    for (const auto& [breakHeight, lineHeight] : found->lines) {
      if (flow.frameY + y + breakHeight > flow.pageBottom && flow.contentHeight() >= breakHeight)
        return layBlock(text, style, width, flow, device);
      bottom = y + breakHeight;
      y += lineHeight;
    }
    flow.y = std::max(y, bottom);
    return {found->layout, Fixed()};
  }

private:
  struct Key {
    const Style* style;
    qint64 width;
    QString text;
    bool operator==(const Key&) const = default;
  };
  friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.style, key.width, key.text); }
  struct Known {
    std::shared_ptr<QTextLayout> layout;
    QList<std::pair<Fixed, Fixed>> lines; // the height each line needs, and takes
  };
  QHash<Key, Known> m_known;
};

class Layout {
public:
  Layout(const ReportContent& content, QPagedPaintDevice* device, QPainter& painter, const Geometry& g, const Styles& styles)
      : m_content(content), m_device(device), m_g(g), m_styles(styles),
        m_pages(device, painter, g, QFont(styles.documentDefault)), m_widths(content.columns, styles, g, device) {
    m_root.frameY = Fixed();
    m_root.y = g.top;
    m_root.pageHeight = g.pageHeight;
    m_root.pageTopMargin = g.top;
    m_root.pageBottomMargin = g.bottom;
    m_root.pageBottom = g.pageHeight - g.bottom;
  }

  void run() {
    // What went before a block decides the margin above it, as in the
    // document the report's HTML makes:
    // - between two blocks the larger of the one's bottom and the other's
    //   top margin; none above the first block;
    // - after a table none, unless its last cell holds a text: then Qt's HTML
    //   import puts an empty block after the table, and the block gets its
    //   top margin;
    // - an empty heading before its table takes no room but that margin,
    //   unscaled (Qt's layout of an empty block before a table); an empty
    //   title is no block of its own.
    struct Previous {
      enum class Kind { None, Block, Table } kind = Kind::None;
      qreal bottomMargin = 0;   // Block
      bool lastCellText = false; // Table
    } previous;
    for (qsizetype i = 0; i < m_content.blocks.size() && !m_pages.done(); ++i) {
      const ReportBlock& block = m_content.blocks[i];
      if (block.kind == ReportBlock::Kind::Table) {
        layTable(block);
        previous = {Previous::Kind::Table, 0,
                    !block.rows.isEmpty() && !block.rows.last().cells.value(m_content.columns.size() - 1).isEmpty()};
        continue;
      }
      const bool first = previous.kind == Previous::Kind::None;
      if (block.text.isEmpty() && (first || block.kind == ReportBlock::Kind::Title)) continue;
      const Style& style = block.kind == ReportBlock::Kind::Title ? m_styles.title : m_styles.heading;
      const qreal above = previous.kind == Previous::Kind::Block ? previous.bottomMargin : 0;
      if (block.text.isEmpty()) {
        m_root.y += Fixed::fromReal(std::max(above, style.topMargin));
        previous = {Previous::Kind::Block, style.bottomMargin, false};
        continue;
      }
      const bool blockAbove =
          previous.kind == Previous::Kind::Block || (previous.kind == Previous::Kind::Table && previous.lastCellText);
      if (blockAbove) {
        const qreal margin = std::max(style.topMargin, above);
        if (margin > 0) m_root.y += Fixed::fromReal(margin * m_g.scale);
      }
      const Laid laid = layBlock(block.text, style, m_g.contentWidth, m_root, m_device);
      m_pages.add(laid.layout, QPointF(m_g.left.toReal(), 0));
      previous = {Previous::Kind::Block, style.bottomMargin, false};
      m_pages.completeAbove(m_root.y);
    }
    // the document is as high as its content and its bottom margin
    const int pages = int(std::ceil((m_root.y + m_g.bottom).toReal() / m_g.height));
    m_pages.finish(std::max(1, pages));
  }

private:
  struct Cell {
    Laid laid;
    Fixed x, width; // in the table
  };

  // Lays the row out at `rowPosition` of the table at `tableY`: its cells,
  // its height, and whether any of its cells' first lines begins above
  // `pageBottom`.
  QList<Cell> layRow(const ReportRow& row, const QList<Fixed>& widths, const QList<Fixed>& positions, Fixed tableY,
                     Fixed rowPosition, Fixed pageBottom, Fixed* height, bool* begins) {
    QList<Cell> cells;
    *height = Fixed();
    *begins = false;
    const Fixed pad = m_styles.padding;
    for (qsizetype k = 0; k < widths.size(); ++k) {
      Flow flow;
      flow.frameY = tableY + rowPosition + pad;
      flow.pageHeight = m_g.pageHeight;
      flow.pageTopMargin = m_g.top + pad;
      flow.pageBottomMargin = m_g.bottom + pad;
      const qint64 page = pageOf(flow.frameY, m_g.pageHeight);
      flow.pageBottom = m_g.pageHeight * (page + 1) - flow.pageBottomMargin;
      flow.y = std::max(Fixed(), m_g.pageHeight * page + flow.pageTopMargin - flow.frameY);
      const Style& style = m_styles.cell(row.kind, m_content.columns.value(k).right);
      const Laid laid = m_cells.lay(row.cells.value(k), style, widths[k] - pad - pad, flow, m_device);
      *height = std::max(*height, (flow.y + pad + pad).round());
      if (rowPosition + pad + laid.firstLine < pageBottom) *begins = true;
      cells.append({laid, positions[k], widths[k]});
    }
    return cells;
  }

  void layTable(const ReportBlock& table) {
    const QList<Fixed> widths = m_widths.of(table);
    if (widths.size() != m_content.columns.size() || table.rows.isEmpty()) return;
    QList<Fixed> positions;
    Fixed x;
    for (const Fixed w : widths) {
      positions.append(x);
      x += w;
    }
    const Fixed H = m_g.pageHeight;
    Fixed tableY = m_root.y;
    Fixed rowPosition, rowHeight;
    for (qsizetype r = 0; r < table.rows.size() && !m_pages.done(); ++r) {
      rowPosition = r == 0 ? Fixed() : rowPosition + rowHeight;
      QList<Cell> cells;
      bool tableDropped = false;
      for (;;) { // the first row may begin again: on the next page, or with the whole table there
        const qint64 tableStartPage = pageOf(tableY, H);
        const qint64 page = pageOf(rowPosition + tableY, H);
        const Fixed pageBottom = H * (page + 1) - m_g.bottom - tableY;
        const Fixed pageTop = H * page + m_g.top - tableY;
        const Fixed nextPageTop = pageTop + H;
        if (rowPosition > pageBottom) rowPosition = nextPageTop;
        else if (rowPosition < pageTop) rowPosition = pageTop;
        bool again = false, mayDrop = true;
        for (;;) {
          if (r == 0 && pageOf(rowPosition + tableY, H) > tableStartPage && !tableDropped) {
            // the first row begins on the next page: so does the table
            rowPosition = nextPageTop;
            tableDropped = again = true;
            break;
          }
          bool begins = false;
          cells = layRow(table.rows[r], widths, positions, tableY, rowPosition, pageBottom, &rowHeight, &begins);
          if (!mayDrop || begins) break;
          // no cell's first line begins on this page: the row goes to the next
          rowPosition = nextPageTop;
          mayDrop = false;
        }
        if (again) continue;
        if (r == 0 && tableY + rowPosition > m_root.pageBottom) {
          // the table does not begin on this page: all of it goes to the next
          m_root.newPage();
          tableY = m_root.y;
          rowPosition = Fixed();
          tableDropped = false;
          continue;
        }
        break;
      }
      // Qt paints a table from its position in whole pixels
      const QPointF origin = QPointF(m_g.left.toReal(), tableY.toReal()).toPoint();
      for (const Cell& cell : cells) {
        const QRectF rect(origin.x() + cell.x.toReal(), origin.y() + rowPosition.toReal(), cell.width.toReal(),
                          rowHeight.toReal());
        m_pages.add(cell.laid.layout, rect.topLeft() + QPointF(m_styles.padding.toReal(), m_styles.padding.toReal()), rect);
      }
      m_pages.completeAbove(tableY + rowPosition + rowHeight);
    }
    m_root.y = tableY + rowPosition + rowHeight;
    m_root.pageBottom = H * (pageOf(m_root.y, H) + 1) - m_g.bottom;
  }

  const ReportContent& m_content;
  QPagedPaintDevice* m_device;
  const Geometry& m_g;
  const Styles& m_styles;
  Flow m_root;
  Pages m_pages;
  ColumnWidths m_widths;
  CellLayouts m_cells;
};

} // namespace

QString collapsedText(const QString& text, bool unbroken) {
  // as Qt's HTML parser: white space (but a no-break space) at the start is
  // dropped, every run of it is one blank (a no-break space where the text
  // is not broken), also at the end
  const QChar blank = unbroken ? QChar(QChar::Nbsp) : QChar(u' ');
  QString out;
  out.reserve(text.size());
  bool run = false;
  for (const QChar c : text) {
    if (c.isSpace() && c != QChar(QChar::Nbsp)) {
      run = !out.isEmpty();
      continue;
    }
    if (run) out += blank;
    run = false;
    out += c;
  }
  if (run) out += blank;
  return out;
}

void paintReport(const ReportContent& content, QPagedPaintDevice* printer) {
  // as QTextDocument::print: a printer without margins gets 2 mm
  const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Millimeter);
  if (margins.left() == 0 && margins.right() == 0 && margins.top() == 0 && margins.bottom() == 0)
    printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
  QPainter painter(printer);
  if (!painter.isActive()) return;

  Geometry g;
  g.width = printer->width();
  g.height = printer->height();
  const int dpiY = printer->logicalDpiY();
  g.scale = qreal(dpiY) / sourceDpi(Qt::Vertical);
  g.marginX = int((2 / 2.54) * sourceDpi(Qt::Horizontal));
  g.marginY = int((2 / 2.54) * sourceDpi(Qt::Vertical));
  g.pageHeight = Fixed::fromReal(g.height);
  g.left = Fixed::fromReal(g.marginX * g.scale).round();
  g.top = g.bottom = Fixed::fromReal(g.marginY * g.scale).round();
  g.contentWidth = Fixed::fromReal(g.width) - g.left - g.left;
  const Styles styles(g);
  g.pageNumberAt = QPointF(g.width - g.marginX * (qreal(printer->logicalDpiX()) / sourceDpi(Qt::Horizontal)),
                           g.height - g.marginY * g.scale + QFontMetrics(styles.documentDefault, printer).ascent() +
                               5 * dpiY / 72.0);
  Layout(content, printer, painter, g, styles).run();
}

} // namespace report
