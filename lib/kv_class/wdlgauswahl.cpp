#include "lib/kv_class/wdlgauswahl.h"

#include <QHeaderView>
#include <QStandardItemModel>

#include "lib/kv_class/datasource.h"
#include "lib/kv_class/mydatawindow.h"
#include "ui_WDLGAUSWAHL_VO.h"

wdlgAuswahl::wdlgAuswahl(QWidget* owner, const QString& title, const QStringList& entries)
    : MyDialogWindow(owner, QStringLiteral("wdlgAuswahl"), true), m_ui(new Ui::WDLGAUSWAHL_VO) {
  init(title);
  m_ui->BRAUSWAHL->hide();
  m_ui->LBAUSWAHL->addItems(entries);
  if (!entries.isEmpty()) m_ui->LBAUSWAHL->setCurrentRow(0);
  connect(m_ui->LBAUSWAHL, &QListWidget::itemDoubleClicked, this, &wdlgAuswahl::PB_OK);
}

wdlgAuswahl::wdlgAuswahl(QWidget* owner, const QString& title, DataSource* server, const QStringList& fields,
                         const QString& language)
    : MyDialogWindow(owner, QStringLiteral("wdlgAuswahl"), true), m_ui(new Ui::WDLGAUSWAHL_VO),
      m_server(server), m_language(language) {
  init(title);
  m_ui->LBAUSWAHL->hide();
  auto* model = new QStandardItemModel(this);
  model->setHorizontalHeaderLabels(fields);
  int currentRow = -1;
  if (server) {
    m_rows = server->recordNumbers();
    for (int recno : m_rows) {
      QList<QStandardItem*> row;
      for (const QString& field : fields) {
        auto* item = new QStandardItem(textOfValue(server->valueAt(recno, server->FIELDPOS(field))).trimmed());
        row << item;
      }
      if (recno == server->RECNO()) currentRow = model->rowCount();
      model->appendRow(row);
    }
  }
  m_ui->BRAUSWAHL->setModel(model);
  m_ui->BRAUSWAHL->verticalHeader()->hide();
  m_ui->BRAUSWAHL->horizontalHeader()->setStretchLastSection(true);
  m_ui->BRAUSWAHL->resizeColumnsToContents();
  if (model->rowCount() > 0) m_ui->BRAUSWAHL->selectRow(qMax(0, currentRow));
  connect(m_ui->BRAUSWAHL, &QTableView::doubleClicked, this, &wdlgAuswahl::PB_OK);
  resize(width() * 3 / 2, height());
}

wdlgAuswahl::~wdlgAuswahl() { delete m_ui; }

void wdlgAuswahl::init(const QString& title) {
  m_ui->setupUi(this);
  prepareForm();
  setWindowTitle(title);
}

int wdlgAuswahl::Show() {
  m_auswahl.clear();
  m_recno = 0;
  if (m_server) m_server->SUSPENDNOTIFICATION();
  const int result = SHOW();
  if (m_server) m_server->RESETNOTIFICATION();
  return result;
}

void wdlgAuswahl::PB_OK() {
  if (m_ui->LBAUSWAHL->isVisibleTo(this)) {
    if (QListWidgetItem* item = m_ui->LBAUSWAHL->currentItem()) m_auswahl = item->text();
  } else {
    const QModelIndex current = m_ui->BRAUSWAHL->currentIndex();
    if (current.isValid() && current.row() < m_rows.size()) m_recno = m_rows[current.row()];
  }
  ENDDIALOG(m_auswahl.isEmpty() && m_recno == 0 ? 0 : 1);
}

void wdlgAuswahl::PB_ABBRUCH() {
  m_auswahl.clear();
  m_recno = 0;
  ENDDIALOG(0);
}
