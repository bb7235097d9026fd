/*
 * Matches the objects of one table layer with the drawing files in AutoCAD's support folders and
 * lets the user page through, insert or delete them. The constructor reads the table into
 * m_symbols, joins it with the folders into m_found, and fills the list, scroll bar and thumbnails
 * from that. The scroll bar's value is the 1-based entry shown in thumbnail 1, and m_selected
 * holds the chosen drawing, with or without its folder. m_syncing is set while the code itself
 * moves a control, so that the handlers do not answer their own changes. run() waits in its own
 * event loop until done() quits it.
 */
#include "designation-server/symbols/wdlgdwgchoice.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <cmath>

#include "designation-server/symbols/foreground.h"
#include "designation-server/symbols/symbolcommands.h"
#include "designation-server/symbols/symboldialogowner.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "lib/cv_acad/acadwindow.h"
#include "lib/cv_acad/cv_acad.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/numbertext.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "ui_WDLGDWGCHOICE_VO.h"

namespace {

const QString kCaption = QStringLiteral("Symbolbibliothek");
const QString kProductKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");

QString afterLastBackslash(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1); }

// A value of the CAD side: NIL and the empty text count as none.
bool given(const QVariant& value) {
  // An absent size hides the size group, while a size of 0 is still given; this test keeps the two
  // apart.
  return value.isValid() && !value.isNull() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

// A number the CAD side hands over: a number, or a text that is one as a
// planner writes it ("2,5", "2.5"). Anything else counts as 0, nothing in
// it guessed: a text such as "12 Punkte", NaN or an infinity (it has no
// place in a command line).
double numberArgument(const QVariant& value) {
  // The 0 for an unreadable value is made usable by the constructor, which raises a size to at
  // least 1 and turns a divisor of 0 into 1.
  double number = 0;
  if (value.typeId() == QMetaType::QString) return parseNumber(value.toString(), &number) ? number : 0.0;
  bool ok = false;
  number = value.toDouble(&ok);
  return ok && std::isfinite(number) ? number : 0.0;
}

} // namespace

namespace symbols {

WDLGDWGCHOICE::WDLGDWGCHOICE(SymbolDialogOwner* owner, const QVariant& layerKey, const QVariant& size,
                             const QVariant& divisor, const QVariant& groupCaption, const QVariant& captionSuffix)
    : MyDialogWindow(nullptr, QStringLiteral("WDLGDWGCHOICE"), true), m_ui(new Ui::WDLGDWGCHOICE_VO),
      m_owner(owner) {
  // 1-2: the support path and the profile's name for the message.
  const QStringList supportFolders =
      AcadGetProperty(QStringLiteral("SUPPORTPATH")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
  const QString profile = RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile"));
  // The spaces belong to the text because it is put between two words of the error message: " "
  // without a profile name, " (Name) " with one.
  const QString profileText = profile.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" (") + profile + QStringLiteral(") ");

  // 3: the form.
  m_ui->setupUi(this);
  prepareForm();
  setWindowFlag(Qt::WindowStaysOnTopHint, true);

  // 4-5: the size group.
  if (!given(size)) {
    for (QWidget* w : {static_cast<QWidget*>(m_ui->GBVORGABE), static_cast<QWidget*>(m_ui->SLEVORGABE),
                       static_cast<QWidget*>(m_ui->FTMETER), static_cast<QWidget*>(m_ui->HSLVORGABE)})
      w->hide();
  } else {
    // A size below 1 or one that cannot be read starts as 1.
    const double value = std::max(numberArgument(size), 1.0);
    m_sizeGiven = true;
    m_ui->SLEVORGABE->setText(QString::number(value));
    m_ui->HSLVORGABE->setRange(0, 30);
    // The slider holds whole numbers from 0 to 30, so 2.5 puts it at 2 and 50 at 30 while the edit
    // keeps the exact size. Its signal is connected further down; connected before this, it would
    // overwrite the edit with the rounded value.
    m_ui->HSLVORGABE->setValue(int(value));
  }
  m_divisor = given(divisor) ? numberArgument(divisor) : 1.0;
  // command() divides by this value, so it must not stay 0.
  if (m_divisor == 0.0) m_divisor = 1.0;
  if (given(groupCaption)) m_ui->GBVORGABE->setTitle(groupCaption.toString());

  // 6: the profile table.
  if (!m_owner->profileTable() || !m_owner->profileTable()->USED()) m_owner->openProfileTable();

  // 7: caption and layer key.
  m_layerKey = layerKey.toString();
  // The title has to be set before buildSymbolList, which appends the layer's name to it. Layer
  // key "12" with suffix "Nord" gives "Symbolbibliothek Ebene 12 Nord".
  setWindowTitle(m_layerKey.isEmpty() ? kCaption
                                      : kCaption + QStringLiteral(" Ebene ") + m_layerKey + QLatin1Char(' ') +
                                            (given(captionSuffix) ? captionSuffix.toString() : QString()));

  // 8-11: the lists.
  buildSymbolList(profileText);
  // Looks up the drawings in m_symbols, so it has to run after buildSymbolList.
  buildFoundList(supportFolders);

  // 12: labels and list.
  for (QLabel* label : {m_ui->FTVAL, m_ui->FTMAX, m_ui->FTDWG1, m_ui->FTDWG2, m_ui->FTDWG3, m_ui->FTDWG4, m_ui->FTDWG5,
                        m_ui->FTDWG6, m_ui->FTDWG7, m_ui->FTDWG8, m_ui->FTDWG9})
    label->hide();
  BUILDLISTVIEWCOLUMNS();
  BUILDLISTVIEWITEMS();

  // 13: the scroll bar pages by nine.
  resetScrollBar();

  // 14-15: the thumbnails. The control is built in, so there is nothing to
  // register and no warning to give; a container left without one (a
  // control made unavailable) stays empty.
  for (QWidget* container : {m_ui->OCXDWG1, m_ui->OCXDWG2, m_ui->OCXDWG3, m_ui->OCXDWG4, m_ui->OCXDWG5, m_ui->OCXDWG6,
                             m_ui->OCXDWG7, m_ui->OCXDWG8, m_ui->OCXDWG9}) {
    auto* control = qobject_cast<cadwidgets::DwgThumbnail*>(
        cadwidgets::createControl(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), container));
    // Taken before the append, so the first control gets 1. The click handlers capture this number
    // by value.
    const int n = int(m_thumbnails.size()) + 1;
    if (control) {
      connect(control, &cadwidgets::DwgThumbnail::Click, this, [this, n] { OCXDWGCLICK(n); });
      connect(control, &cadwidgets::DwgThumbnail::DblClick, this, [this, n] { OCXDWGDBLCLICK(n); });
    }
    // A null control is appended as well, which keeps the positions aligned: with container 4
    // empty, thumbnail(5) is still the control in container 5.
    m_thumbnails << control;
  }
  // Needs the scroll bar's value and the complete m_thumbnails, and fills m_pageFiles, from which
  // the click on thumbnail 1 below takes its file.
  SHOWPREVIEW();
  for (int n = 1; n <= 3; ++n)
    if (auto* control = qobject_cast<cadwidgets::DwgThumbnail*>(thumbnail(n))) control->setNoMagnify(false);

  // The frame that marks the chosen thumbnail stands out as a selection does.
  for (QGroupBox* frame : {m_ui->GRB1, m_ui->GRB2, m_ui->GRB3, m_ui->GRB4, m_ui->GRB5, m_ui->GRB6, m_ui->GRB7,
                           m_ui->GRB8, m_ui->GRB9})
    frame->setStyleSheet(QStringLiteral("QGroupBox { border: 2px solid palette(highlight); margin: 0px; }"));

  // 16: frame 1 and the first drawing chosen, but nothing to insert yet.
  HIDEGROUPBOX();
  OCXDWGCLICK(1);
  // Has to follow the click, since SELECTINLISTVIEW enables the buttons as soon as thumbnail 1
  // shows a drawing.
  enableChoice(false);

  // The signals are connected after the controls have their first values, so none of the handlers
  // runs during the setup.
  connect(m_ui->VSCDWG, &QScrollBar::valueChanged, this, [this] { VERTICALSCROLL(); });
  connect(m_ui->HSLVORGABE, &QSlider::valueChanged, this, [this] { HORIZONTALSLIDE(); });
  connect(m_ui->SLEVORGABE, &QLineEdit::textEdited, this, [this] { EDITCHANGE(); });
  QTreeView* rows = m_ui->LVDWG->reportView();
  rows->setSelectionMode(QAbstractItemView::SingleSelection);
  rows->header()->setSectionsClickable(false);
  // The filter sits on the viewport because a Qt item view receives its mouse events there and not
  // on the view itself.
  rows->viewport()->installEventFilter(this);
  connect(m_ui->LVDWG, &MyListView::currentRowChanged, this, [this](int row) {
    if (!m_syncing && row >= 0) LISTVIEWMOUSEBUTTONDOWN(row);
  });
  CENTER();
}

WDLGDWGCHOICE::~WDLGDWGCHOICE() { delete m_ui; }

// Collects the layer's objects into m_symbols by seeking the first key with the layer's prefix and
// reading on from there. The table must be in key order for this. An empty layer key, a closed
// table and a prefix that is not found all end in the same error box.
void WDLGDWGCHOICE::buildSymbolList(const QString& profileText) {
  MyServer* table = m_owner->profileTable();
  const int n = m_layerKey.isEmpty() ? 2 : int(m_layerKey.size());
  const QString layer = dbUpper(m_layerKey);
  bool found = false;
  if (table && table->USED() && !m_layerKey.isEmpty()) {
    table->GOTOP();
    table->TURBOEIN();
    found = table->SEEK(layer);
    if (found) {
      const bool ownFlag = table->FIELDPOS(QStringLiteral("FLAECHE")) > 0;
      for (; !table->Eof(); table->SKIP(1)) {
        const QString key = table->FIELDGET(QStringLiteral("CODE_NR")).toString();
        // In key order the first key with another prefix ends the layer. Leaving by break still
        // reaches TURBOAUS below, which pairs with TURBOEIN.
        if (dbUpper(key.left(n)) != layer) break;
        const QString name = table->FieldGetTrim(QStringLiteral("TYPUS"));
        // The record whose three characters after the layer key are "000" names the layer: for
        // layer "12" that is a key starting "12000", and its TYPUS goes into the caption.
        if (key.mid(n, 3) == QLatin1String("000") && !name.isEmpty())
          setWindowTitle(windowTitle() + QStringLiteral(" [") + name + QLatin1Char(']'));
        // Only records with FLAECHE 3 become symbols. In a table without that column ownFlag is
        // false and the list stays empty, without the error box if the layer itself was found.
        if (ownFlag && table->FIELDGET(QStringLiteral("FLAECHE")).toInt() == 3)
          m_symbols.append({key, (table->FieldGetTrim(QStringLiteral("SYMB")) + QStringLiteral(".dwg")).toUpper(), name});
      }
    }
    table->TURBOAUS();
  }
  if (!found)
    ui::errorBox(this, kCaption,
                 QStringLiteral("Ich habe im aktuellen Objektprofil") + profileText + QStringLiteral("die Ebene >") +
                     m_layerKey + QStringLiteral("< nicht gefunden!"));
}

// Joins the support folders with m_symbols by drawing name. A drawing used by two objects gives
// two entries, and so does one that lies in two folders.
void WDLGDWGCHOICE::buildFoundList(const QStringList& supportFolders) {
  // the symbols by their drawing's name (upper case), those of one drawing
  // in table order
  QHash<QString, QList<qsizetype>> byDrawing;
  for (qsizetype i = 0; i < m_symbols.size(); ++i) byDrawing[m_symbols[i].drawing].append(i);
  for (const QString& folder : supportFolders) {
    const QDir dir(QDir(winpath::resolveCase(winpath::toNative(folder))).absolutePath());
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
      if (!winpath::matchesMask(file, QStringLiteral("*.DWG"))) continue;
      // m_symbols holds the drawing names in upper case, so the file name is raised for the lookup
      // while the entry keeps the folder's spelling.
      const auto symbols = byDrawing.constFind(file.toUpper());
      if (symbols == byDrawing.constEnd()) continue;
      for (const qsizetype i : *symbols) m_found.append({file, folder, m_symbols[i].key, m_symbols[i].name});
    }
  }
  // Being stable, the sort leaves entries with equal keys in the order of the support path, so the
  // match from the earlier folder comes first.
  std::stable_sort(m_found.begin(), m_found.end(), [](const Found& a, const Found& b) { return a.key < b.key; });
}

void WDLGDWGCHOICE::BUILDLISTVIEWCOLUMNS() {
  MyListView* list = m_ui->LVDWG;
  list->AddColumn(QStringLiteral("Objekt"), QStringLiteral("Objekt"), 55);
  list->AddColumn(QStringLiteral("NAME"), QStringLiteral("Name"), 25);
  list->AddColumn(QStringLiteral("Pfad"), QStringLiteral("Pfad"), 25);
  // Carries the entry's 1-based position in m_found, which LISTVIEWMOUSEBUTTONDOWN hands to the
  // scroll bar.
  list->AddColumn(QStringLiteral("Nummer"), QString(), 0, Qt::AlignLeft, true);
  list->AddColumn(QStringLiteral("Dummy"), QStringLiteral("Dummy"), 2);
}

void WDLGDWGCHOICE::BUILDLISTVIEWITEMS() {
  // Emptying and filling the list can change its current row; the flag keeps that from being taken
  // for a choice by the user.
  m_syncing = true;
  m_ui->LVDWG->DeleteAll();
  for (int i = 0; i < m_found.size(); ++i) {
    const Found& f = m_found[i];
    // SELECTINLISTVIEW finds a row again by this text, key, blank and name, so the two places must
    // build it alike.
    m_ui->LVDWG->AddItem({{QStringLiteral("Objekt"), f.key + QLatin1Char(' ') + f.name},
                          {QStringLiteral("NAME"), f.file},
                          {QStringLiteral("Pfad"), f.folder},
                          {QStringLiteral("Nummer"), i + 1}});
  }
  m_syncing = false;
}

void WDLGDWGCHOICE::resetScrollBar() {
  m_syncing = true;
  // The range stays 1 to 1 for an empty list, and SHOWPREVIEW then finds no entry and clears the
  // thumbnails.
  m_ui->VSCDWG->setRange(1, std::max(1, int(m_found.size())));
  m_ui->VSCDWG->setPageStep(9);
  m_ui->VSCDWG->setValue(1);
  m_syncing = false;
}

QWidget* WDLGDWGCHOICE::thumbnail(int n) const { return n >= 1 && n <= m_thumbnails.size() ? m_thumbnails[n - 1] : nullptr; }

QString WDLGDWGCHOICE::thumbnailFile(int n) const { return n >= 1 && n <= m_pageFiles.size() ? m_pageFiles[n - 1] : QString(); }

void WDLGDWGCHOICE::setThumbnailFile(int n, const QString& path) {
  auto* control = qobject_cast<cadwidgets::DwgThumbnail*>(thumbnail(n));
  if (!control) return;
  try {
    control->setDwgFileName(path);
  } catch (const cadwidgets::ControlError&) {
    // A drawing without a preview (or a damaged one) stays in the list with
    // an empty thumbnail: the list raises no box for any file.
    control->setDwgFileName(QString());
  }
}

// Loads nine entries of m_found, beginning with the one the scroll bar stands on, into the
// thumbnails and m_pageFiles. It must run after every change of the scroll value made under
// m_syncing, because VERTICALSCROLL does nothing then.
void WDLGDWGCHOICE::SHOWPREVIEW() {
  const int s = m_ui->VSCDWG->value();
  QLabel* labels[] = {m_ui->FTDWG1, m_ui->FTDWG2, m_ui->FTDWG3, m_ui->FTDWG4, m_ui->FTDWG5,
                      m_ui->FTDWG6, m_ui->FTDWG7, m_ui->FTDWG8, m_ui->FTDWG9};
  m_pageFiles.clear();
  for (int k = 1; k <= 9; ++k) {
    // With the bar at 10, thumbnail 1 gets index 9, the tenth entry. Places past the end of the
    // list get an empty path, so m_pageFiles holds nine texts afterwards.
    const int i = s + k - 2; // 0-based entry of the found list
    QString page;
    if (i >= 0 && i < m_found.size()) {
      const Found& f = m_found[i];
      const bool closed = f.folder.endsWith(QLatin1Char('\\')) || f.folder.endsWith(QLatin1Char('/'));
      page = f.folder + (closed ? QString() : QStringLiteral("\\")) + f.file;
    }
    if (page == QLatin1String("\\")) page.clear();
    m_pageFiles << page;
    setThumbnailFile(k, page);
    labels[k - 1]->setText(page);
  }
}

void WDLGDWGCHOICE::HIDEGROUPBOX() {
  for (QGroupBox* frame : {m_ui->GRB1, m_ui->GRB2, m_ui->GRB3, m_ui->GRB4, m_ui->GRB5, m_ui->GRB6, m_ui->GRB7,
                           m_ui->GRB8, m_ui->GRB9})
    frame->hide();
}

// Chooses the drawing in thumbnail n, moves the frame there and lets the list follow. n must be 1
// to 9, since it indexes the frames unchecked. An empty thumbnail can be clicked too: it clears
// the choice and disables the buttons.
void WDLGDWGCHOICE::OCXDWGCLICK(int n) {
  QGroupBox* frames[] = {m_ui->GRB1, m_ui->GRB2, m_ui->GRB3, m_ui->GRB4, m_ui->GRB5,
                         m_ui->GRB6, m_ui->GRB7, m_ui->GRB8, m_ui->GRB9};
  HIDEGROUPBOX();
  frames[n - 1]->show();
  m_selected = thumbnailFile(n);
  SELECTINLISTVIEW();
}

void WDLGDWGCHOICE::OCXDWGDBLCLICK(int n) {
  OCXDWGCLICK(n);
  PBOK();
}

// Chooses a list row and scrolls so that its drawing becomes thumbnail 1, which is why frame 1 is
// the one shown. A row outside the list only disables the buttons; m_selected and the page stay as
// they are.
void WDLGDWGCHOICE::LISTVIEWMOUSEBUTTONDOWN(int row) {
  if (row < 0 || row >= m_ui->LVDWG->ItemCount()) {
    enableChoice(false);
    return;
  }
  HIDEGROUPBOX();
  m_ui->GRB1->show();
  // Here m_selected is the bare file name, whereas a thumbnail click stores the full path;
  // selectedFile() reduces both to the same name.
  m_selected = m_ui->LVDWG->value(row, QStringLiteral("NAME")).toString();
  m_syncing = true;
  m_ui->VSCDWG->setValue(m_ui->LVDWG->value(row, QStringLiteral("Nummer")).toInt());
  m_syncing = false;
  SHOWPREVIEW();
  enableChoice(true);
}

QString WDLGDWGCHOICE::selectedFile() const { return afterLastBackslash(m_selected); }

// Brings the list in line with m_selected without triggering the row handler, which would
// otherwise scroll the page and move the frame to thumbnail 1. Entries are compared by file name
// alone, so the folder of the chosen path plays no part.
void WDLGDWGCHOICE::SELECTINLISTVIEW() {
  const QString file = selectedFile();
  MyListView* list = m_ui->LVDWG;
  m_syncing = true;
  list->reportView()->selectionModel()->clear();
  const auto entry = std::find_if(m_found.begin(), m_found.end(), [&](const Found& f) { return f.file == file; });
  if (entry != m_found.end() && !file.isEmpty()) {
    const QString objekt = entry->key + QLatin1Char(' ') + entry->name;
    for (int row = 0; row < list->ItemCount(); ++row) {
      if (list->value(row, QStringLiteral("Objekt")).toString() != objekt) continue;
      list->setCurrentRow(row);
      list->reportView()->scrollTo(list->model()->index(row, 0));
      break;
    }
  }
  m_syncing = false;
  enableChoice(!m_selected.isEmpty());
}

void WDLGDWGCHOICE::enableChoice(bool enable) {
  m_ui->PBOK->setEnabled(enable);
  m_ui->PBDELETE->setEnabled(enable);
}

void WDLGDWGCHOICE::VERTICALSCROLL() {
  if (m_syncing) return;
  m_ui->FTVAL->setText(QString::number(m_ui->VSCDWG->value()));
  m_ui->FTMAX->setText(QString::number(m_ui->VSCDWG->maximum()));
  SHOWPREVIEW();
}

// Copies the slider's whole number into the edit. setText does not emit textEdited, so EDITCHANGE
// is not called back.
void WDLGDWGCHOICE::HORIZONTALSLIDE() {
  if (m_syncing) return;
  m_ui->SLEVORGABE->setText(QString::number(m_ui->HSLVORGABE->value()));
}

void WDLGDWGCHOICE::EDITCHANGE() {
  m_syncing = true;
  // The clamp comes before the cast, as converting a double beyond the range of int is undefined.
  // The slider then limits the value to its own 0 to 30. Without m_syncing, HORIZONTALSLIDE would
  // replace a typed "2,5" with the slider's whole number.
  m_ui->HSLVORGABE->setValue(int(std::clamp(leadingNumber(m_ui->SLEVORGABE->text()), -1.0, 1e6)));
  m_syncing = false;
}

// Finds the chosen drawing's object in m_symbols and builds its line: the object's own draw
// command if the table gives it one, else the general insert with key, scale and repeat flag. An
// empty result without either refusal means that no object matches, and PBOK then closes without
// sending.
QString WDLGDWGCHOICE::command(bool* sizeRefused, QString* refusal) {
  const QString file = selectedFile().toUpper();
  const auto symbol = std::find_if(m_symbols.begin(), m_symbols.end(), [&](const Symbol& s) { return s.drawing == file; });
  if (symbol == m_symbols.end()) return QString();
  const QString key = symbol->key.trimmed();
  const bool repeatedly = m_ui->CHKMULTI->isChecked();
  MyServer* table = m_owner->profileTable();
  // SEEKEXACT places the table on the object's record, which the field reads and objectDrawLine
  // rely on, so it must stay ahead of them. The column OBJBEF may be missing, hence the FIELDPOS
  // test before the read.
  if (table && table->USED() && table->SEEKEXACT(dbKey(key)) && table->FIELDPOS(QStringLiteral("OBJBEF")) > 0 &&
      table->FIELDGET(QStringLiteral("OBJBEF")).toString() == QLatin1String("1")) {
    const ObjectDrawLine draw = objectDrawLine(*table);
    *refusal = draw.refusal;
    // Returns before the size is looked at, so an unreadable size does not hold up an object that
    // has its own draw command.
    return draw.line;
  }
  // Stands when the CAD side gave no size. Otherwise an entered 2,5 with divisor 1 becomes "2.50".
  QString scale = QStringLiteral("1.0");
  if (m_sizeGiven) {
    double size = 0;
    // a size so large for its divisor that it is no finite number is none
    if (!parseNumber(m_ui->SLEVORGABE->text(), &size) || !std::isfinite(size / m_divisor)) {
      *sizeRefused = true;
      return QString();
    }
    scale = symbols::scaleText(size, m_divisor);
  }
  QString why;
  const std::optional<QString> line = symbols::insertCommand(key, scale, repeatedly, &why);
  if (!line) *refusal = QStringLiteral("Ich kann das Symbol nicht einfügen:\r\n") + why;
  return line.value_or(QString());
}

// Builds the line first and closes only when neither refusal was set, so the user can correct the
// input in the open dialog. After that the dialog ends with 1, whether or not AcadCMD succeeded.
void WDLGDWGCHOICE::PBOK() {
  bool sizeRefused = false;
  QString refusal;
  const QString line = command(&sizeRefused, &refusal);
  if (!refusal.isEmpty()) {
    // what the table holds cannot be sent; the dialog stays for another choice
    ui::warningBox(this, kCaption, refusal + QStringLiteral("\r\n\r\nEs wurde nichts eingefügt."));
    return;
  }
  if (sizeRefused) {
    // a size that is no number sends nothing; the dialog stays for it
    ui::warningBox(this, kCaption,
                   QStringLiteral("Die Größe \"%1\" kann ich nicht als Zahl lesen. Bitte geben Sie die Größe in Metern "
                                  "als Zahl ein, etwa 2,5.\n\nEs wurde nichts eingefügt.")
                       .arg(m_ui->SLEVORGABE->text().trimmed()));
    m_ui->SLEVORGABE->setFocus();
    return;
  }
  hide();
  if (!line.isEmpty() && AcadCMD(line)) {
    const QVariant caption = AcadGetProperty(QStringLiteral("CAPTION"));
    // AutoCAD's window is looked up by its caption, so this step is left out when the property
    // does not come back as text.
    if (caption.typeId() == QMetaType::QString) setAcadForegroundWindow(findAcadWindow(caption.toString()));
  }
  ENDDIALOG(1);
}

void WDLGDWGCHOICE::PBABBRUCH() {
  // With the choice cleared, DWG() returns an empty text after a cancel.
  m_selected.clear();
  ENDDIALOG(2);
}

// Offers each object that uses the chosen drawing for deletion, one question at a time. A refusal,
// a lock held elsewhere or a failed delete skips to the next object; a table that has gone ends
// the whole run.
void WDLGDWGCHOICE::PBDELETE() {
  const QString file = selectedFile().toUpper();
  QPointer<MyServer> table = m_owner->profileTable();
  if (!table || !table->USED()) return;
  // The server goes on serving while a box is open: a profile made current
  // opens the table anew, and this one is gone.
  const auto tableGone = [&] {
    if (table) return false;
    ui::errorBox(this, QStringLiteral("Symbol löschen"),
                 QStringLiteral("Ich konnte das Symbol nicht löschen!\r\n") + WDLGNEWSYMBOL::tableGoneHint());
    return true;
  };
  // A copy, because a successful delete removes entries from m_symbols inside the loop.
  const QList<Symbol> candidates = m_symbols;
  for (const Symbol& symbol : candidates) {
    // The selection is compared again on each pass: it moves to thumbnail 1 after a delete, and
    // further objects are offered only if that still shows the same drawing.
    if (symbol.drawing != file || selectedFile().toUpper() != file) continue;
    if (tableGone()) return;
    if (!table->SEEKEXACT(dbKey(symbol.key))) continue;
    const QString key = table->FieldGetTrim(QStringLiteral("CODE_NR"));
    if (ui::yesNoBox(this, QStringLiteral("Symbol löschen"),
                     QStringLiteral("Soll ich das Symbol mit der Schlüsselnummer ") + key + QStringLiteral("\r\n für ") +
                         table->FieldGetTrim(QStringLiteral("TYPUS")) + QStringLiteral(" wirklich löschen?")) != ui::IDYES)
      continue;
    // The question box ran an event loop, so the table has to be checked again before it is used.
    if (tableGone()) return;
    if (!table->RLOCK()) {
      ui::infoBox(this, QStringLiteral("Symbol löschen"),
                  QStringLiteral("Ich konnte das Symbol nicht löschen!\r\nDer Datensatz ist von einem anderen Benutzer gesperrt!"));
      continue;
    }
    const bool deleted = table->DELETE() && table->COMMIT();
    // The lock is released after a failed delete as well, before the error box waits for the user.
    table->UNLOCK();
    if (!deleted) {
      ui::errorBox(this, QStringLiteral("Symbol löschen"),
                   QStringLiteral("Ich konnte das Symbol nicht löschen!\r\n") + table->lastError());
      continue;
    }
    // The deleted object leaves both lists: a later insert of the same
    // drawing must not send its key.
    const QString deletedKey = dbKey(key);
    const auto sameKey = [&](const QString& k) { return dbKey(k) == deletedKey; };
    m_found.removeIf([&](const Found& f) { return sameKey(f.key); });
    m_symbols.removeIf([&](const Symbol& s) { return sameKey(s.key); });
    BUILDLISTVIEWITEMS();
    // m_found has become shorter, so the bar's range and the nine thumbnails have to be renewed
    // before thumbnail 1 is chosen.
    resetScrollBar();
    SHOWPREVIEW();
    OCXDWGCLICK(1);
    // Thumbnail 1 now shows another entry that the user did not pick, so OK and delete wait for a
    // new choice.
    enableChoice(false);
  }
}

void WDLGDWGCHOICE::PBNEU() {
  WDLGNEWSYMBOL dialog(m_owner, m_owner->profileTable(), m_layerKey);
  hide();
  dialog.SHOW();
  // However the new-symbol dialog ended, the library comes back: hidden, it
  // would keep the CAD side waiting for its answer.
  show();
}

// Turns "C:\SYM\baum.dwg" into "BAUM". The call also shortens m_selected to the bare file name.
QString WDLGDWGCHOICE::DWG() {
  m_selected = selectedFile();
  QString name = m_selected.toUpper();
  if (name.endsWith(QLatin1String(".DWG"))) name.chop(4);
  return name;
}

// Uses its own event loop because QDialog::exec() would return as soon as the dialog is hidden,
// which PBNEU does in the middle of a run.
int WDLGDWGCHOICE::run() {
  prepareForm();
  setWindowModality(Qt::ApplicationModal);
  show();
  // If the dialog has already ended by now, done() has run and nothing would quit a loop started
  // here.
  if (!isEnded()) {
    QEventLoop loop;
    // The loop is local to run(). As a QPointer, m_loop turns null when the loop is destroyed, so
    // a later done() does not touch it.
    m_loop = &loop;
    loop.exec(QEventLoop::DialogExec);
  }
  return RESULT();
}

void WDLGDWGCHOICE::done(int result) {
  // The base class deals with the result first; run() reads it through RESULT() once the loop has
  // quit.
  MyDialogWindow::done(result);
  if (m_loop) m_loop->quit();
}

void WDLGDWGCHOICE::showEvent(QShowEvent* event) {
  MyDialogWindow::showEvent(event);
  // Applies to each showing, so the library also comes to the front when PBNEU shows it again.
  if (!isMinimized()) symbols::bringToForeground(this);
}

// Supplies the list presses that currentRowChanged does not report, as no row changes: pressing
// the current row again, for instance after scrolling away from it, and pressing beside the rows.
bool WDLGDWGCHOICE::eventFilter(QObject* watched, QEvent* event) {
  const bool press = event->type() == QEvent::MouseButtonPress;
  const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
  if (!press && !doubleClick) return MyDialogWindow::eventFilter(watched, event);
  if (watched == m_ui->LVDWG->reportView()->viewport()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex at = m_ui->LVDWG->reportView()->indexAt(mouse->position().toPoint());
    // A press on another row chooses it as the row changes; one beside the
    // rows or on the row chosen already is handled here.
    if (press && !at.isValid()) LISTVIEWMOUSEBUTTONDOWN(-1);
    else if (press && at.row() == m_ui->LVDWG->reportView()->currentIndex().row()) LISTVIEWMOUSEBUTTONDOWN(at.row());
    // Passes the event on, so the view still does its own selecting; a press on a different row
    // then arrives through currentRowChanged.
    return false;
  }
  return MyDialogWindow::eventFilter(watched, event);
}

} // namespace symbols
