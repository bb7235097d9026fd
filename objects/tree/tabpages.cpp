// The eleven tab pages of object management and the one page linked to the
// table at a time.
#include <QApplication>
#include <QProgressBar>

#include "frame/shell/myshellwindow.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/dbobjverw.h"
#include "objects/display/displaypages.h"
#include "objects/layers/layerpages.h"
#include "objects/tree/wdtaobjverw.h"
#include "objects/tree/wdtaobjverwart.h"
#include "resources/resourceimages.h"
#include "ui_WDTAOBJVERW_VO.h"

namespace {

// One row of the page table. The symbol is read as Latin-1 and must stay plain ASCII; caption and
// tip are read as UTF-8 and may hold umlauts.
struct PageDef {
  const char* symbol;
  const char* caption;
  const char* tip;
  QWidget* (*make)(WDTAOBJVERW*);
};

// Gives every page class a plain function of one signature, so that its address fits the make
// column of the table.
template <class Page>
QWidget* makePage(WDTAOBJVERW* owner) {
  return new Page(owner, 0);
}

// The row order is the tab order, and a page's position is its row counted from 1: ART is 1, LAYER
// 10, INFO 11. m_currentTab, page() and setPageMaker() all count this way, so moving a row changes
// the positions their callers must use.
const PageDef kPages[] = {
    {"ART", "Topologie", "Objektart", makePage<WDTAOBJVERWART>},
    {"DARSTELLUNG", "flächenhaft", "flächenhafte Objekte parametrisieren", makePage<WDTAOBJVERWDARSTELLUNG>},
    {"DARSTELL_LIN", "linear", "lineare Objekte parametrisieren", makePage<WDTAOBJVERWDARSTELLUNGLIN>},
    {"SBL", "Symbol", "Symbol für flächenhafte Objekte mit Symbol und punktförmige Objekte auswählen",
     makePage<WDTAOBJVERWSYMBOLE>},
    {"SCHRAFFUR", "Schraffur", "Schraffuren für flächenhafte Objekte einstellen", makePage<WDTAOBJVERWSCHRAFF>},
    {"RS", "Randsignaturen", "Randsignaturen parametrisieren", makePage<WDTAOBJVERWRS>},
    {"VP", "versetzte Polylinien", "versetzte Polyliniene parametrisieren", makePage<WDTAOBJVERWVP>},
    {"BS", "breite/schmale Darst.", "Parameter für breite und schmale Darstellung einstellen",
     makePage<WDTAOBJVERWDARSTELLUNGBS>},
    {"RSPOLY", "Randsign. mit Polylinie", "Randsignaturen mit Polylinienabschnitten parametrisieren",
     makePage<WDTAOBJVERWDARSTRSPOLY>},
    {"LAYER", "Layer", "Layereinstellungen (Farben, Linientypen,...)", makePage<WDTAOBJVERWLAYER>},
    {"INFO", "Legende/Bilanz", "Rechtsgrundlagen und Informationen zum Objekt eingeben", makePage<WDTAOBJVERWINFO>},
};
// Also bounds the loop over kTipOrder, which therefore needs one entry for each page.
constexpr int kPageCount = int(std::size(kPages));
// The order in which the tool tips are added.
const char* const kTipOrder[] = {"ART", "DARSTELLUNG", "DARSTELL_LIN", "SCHRAFFUR", "RS", "VP",
                                 "BS", "RSPOLY", "SBL", "LAYER", "INFO"};

// A local static is built on first use, so a maker can be registered even while other static
// objects are still being initialised.
QHash<int, WDTAOBJVERW::PageMaker>& pageMakers() {
  static QHash<int, WDTAOBJVERW::PageMaker> makers;
  return makers;
}

// Null for an unknown symbol. createPages uses the result unchecked, so each entry of kTipOrder
// must match a symbol in kPages.
const PageDef* pageDef(const char* symbol) {
  for (const PageDef& d : kPages)
    if (qstrcmp(d.symbol, symbol) == 0) return &d;
  return nullptr;
}

} // namespace

const QStringList& WDTAOBJVERW::tabSymbols() {
  static const QStringList symbols = [] {
    QStringList s;
    for (const PageDef& d : kPages) s << QLatin1String(d.symbol);
    return s;
  }();
  return symbols;
}

// Replaces the page built at a 1-based position; an empty maker brings back the one from kPages.
// Windows already open keep their pages, as the makers are looked up only in createPages.
void WDTAOBJVERW::setPageMaker(int position, PageMaker maker) {
  if (maker) pageMakers().insert(position, std::move(maker));
  else pageMakers().remove(position);
}

// Null for a position outside the list, and also for a page that has been deleted, since the list
// holds guarded pointers.
QWidget* WDTAOBJVERW::page(int position) const {
  return position >= 1 && position <= m_pages.size() ? m_pages[position - 1].data() : nullptr;
}

// Deleted pages stay in the list as null, so that index i still stands for position i + 1.
QList<QObject*> WDTAOBJVERW::atabsObjects() const {
  QList<QObject*> out;
  for (const QPointer<QWidget>& p : m_pages) out << p.data();
  return out;
}

void WDTAOBJVERW::createPages(const QString& firstPage) {
  MYSHELLWINDOW* s = shell();
  QProgressBar* bar = s ? s->SHELLPROGBAR() : nullptr;
  if (bar) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->show();
  }
  // Lets the progress bar paint, but holds back clicks and keys while the pages do not exist yet.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // 33 steps: 11 pages, 11 tabs and 11 tips. The last tip is not reported, so the bar ends at step
  // 32, which is 96 percent, and is then hidden.
  const int steps = 3 * kPageCount;
  int k = 0;
  for (const PageDef& d : kPages) {
    // k still counts the finished pages here, so k + 1 is the position of the page being made.
    const PageMaker& maker = pageMakers().value(k + 1);
    m_pages.append(maker ? maker(this) : d.make(this));
    showProgress(++k, steps);
  }
  MYTABCONTROL* tabs = m_ui->TABOBJVERW;
  tabs->setImageList({ResourceIcon(QStringLiteral("ICOOVRED")), ResourceIcon(QStringLiteral("ICOOVGREEN"))});
  tabs->setIconSize(QSize(8, 8));
  {
    const QSignalBlocker quiet(tabs); // no tab change reaches TABSELECT while the tabs come
    for (int i = 0; i < kPageCount; ++i) {
      tabs->APPENDTAB(QLatin1String(kPages[i].symbol), QString::fromUtf8(kPages[i].caption), m_pages[i], 2);
      showProgress(++k, steps);
    }
    for (int i = 0; i < kPageCount; ++i) {
      const PageDef* d = pageDef(kTipOrder[i]);
      tabs->ADDTIPTEXT(QLatin1String(d->symbol), QString::fromUtf8(d->tip));
      if (i + 1 < kPageCount) showProgress(++k, steps);
    }
    if (bar) bar->hide();
    // A page name that matches no tab selects the first.
    m_currentTab = uint(tabSymbols().indexOf(firstPage) + 1);
    if (m_currentTab == 0) m_currentTab = 1;
    tabs->setCurrentIndex(int(m_currentTab) - 1);
  }
  // Leaves the table to the current page alone. A page that is not a MyDataWindow has no table
  // link and is passed over.
  for (int i = 1; i <= kPageCount; ++i)
    if (uint(i) != m_currentTab)
      if (auto* p = qobject_cast<MyDataWindow*>(page(i))) p->Use(nullptr);
  LINKCURRENTTAB();
  m_pagesReady = true;
}

// Moves the table link from the page left to the page entered. The new page is notified after it
// has the table, as it has nothing to show before. Until createPages has finished, tab changes are
// ignored.
void WDTAOBJVERW::TABSELECT() {
  if (!m_pagesReady) return;
  const uint now = uint(m_ui->TABOBJVERW->currentIndex() + 1);
  if (auto* old = qobject_cast<MyDataWindow*>(page(int(m_currentTab)))) old->Use(nullptr);
  if (auto* p = qobject_cast<MyDataWindow*>(page(int(now)))) {
    p->Use(m_table);
    p->NOTIFY(3);
  }
  m_currentTab = now;
}

// m_currentTab is kept, so LINKCURRENTTAB can link the same page again afterwards; asStore puts
// this pair around its work.
void WDTAOBJVERW::UNLINKALLTABS() {
  for (const QPointer<QWidget>& p : std::as_const(m_pages))
    if (auto* w = qobject_cast<MyDataWindow*>(p.data())) w->Use(nullptr);
}

void WDTAOBJVERW::LINKCURRENTTAB() {
  if (m_pages.isEmpty() || m_currentTab == 0 || m_currentTab > uint(m_pages.size())) return;
  if (auto* p = qobject_cast<MyDataWindow*>(page(int(m_currentTab)))) {
    p->Use(m_table);
    p->NOTIFY(3);
  }
}

// Reaches the pages without a table too, unlike NOTIFYCURRENTPAGE.
void WDTAOBJVERW::NOTIFYALLTABS(int code) {
  for (const QPointer<QWidget>& p : std::as_const(m_pages))
    if (auto* w = qobject_cast<MyDataWindow*>(p.data())) w->NOTIFY(code);
}

// Goes by the page the tab control shows, not by m_currentTab, which PBNEU sets only after this
// call.
void WDTAOBJVERW::NOTIFYCURRENTPAGE() {
  if (auto* w = qobject_cast<MyDataWindow*>(m_ui->TABOBJVERW->CURRENTPAGE())) w->NOTIFY(3);
}
