/*
 * Finds customers by a search word and passes the chosen one on when the window closes. Enter in a
 * box leads to run_search(), which has search_ do the search and show_rows() put a new model on
 * the grid. Moving through the grid moves the cursor behind the model, and search_.follow() then
 * takes over the new position. closeEvent() reads the choice from search_ before ending the search
 * and gives it to hand_off_. Two free functions decide when a window that lost the activation
 * should close.
 */
#include "customers/member11.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "common/file_write.h"
#include "common/ui/cell_editing.h"
#include "common/ui/csv_save.h"
#include "common/ui/input_guard.h"
#include "common/ui/korean_input.h"
#include "common/ui/message.h"
#include "customers/store_failure.h"

namespace velmo {

// Climbs from the active window through its parents, so a message box with w as parent or
// grandparent counts as owned, and so does w itself. Another modal widget also counts, whatever
// its parent. When another application is in front activeWindow() is null, and only the modal test
// decides.
bool owns_active_window(const QWidget* w) {
  for (const QWidget* a = QApplication::activeWindow(); a; a = a->parentWidget())
    if (a == w) return true;
  return QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget() != w;
}

// The caller keeps was_active between calls, one flag for each window. Until it is set, activation
// changes are ignored, so a window that is still opening does not close itself.
void close_when_left(QWidget* w, const QEvent* e, bool& was_active) {
  if (e->type() != QEvent::ActivationChange) return;
  if (w->isActiveWindow()) {
    was_active = true;
  } else if (was_active && w->isVisible()) {
    // Having w as context drops the check if w is destroyed first. Visibility is tested again
    // because w may have been closed or hidden since the event.
    QTimer::singleShot(0, w, [w] {
      if (w->isVisible() && !owns_active_window(w)) w->close();
    });
  }
}

member11::member11(xbase::Cursor& member1_cursor, xbase::Cursor& tel, HandOff hand_off, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      member1_(member1_cursor),
      search_(member1_cursor, tel),
      hand_off_(std::move(hand_off)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("member11"));
  setWindowTitle(QStringLiteral("고객ID찾기"));

  auto* lay = new QGridLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("검색어"), this), 0, 0, 1, 2);
  // One line of the search form. The box member points to the window's own pointer, so the loop
  // below fills name_, mobile_, tel_ and address_, which box() later returns.
  struct Row {
    const char* label;
    CustomerSearch::Kind kind;
    QLineEdit** box;
    const char* name;
    bool korean;
    int width;  // bytes: no search word is longer than the text it looks in
  };
  const auto width_of = [](const xbase::Cursor& c, const char* field) { return field_rule(c.table(), field).width; };
  // An address is looked for in two fields, so its limit is the sum of both: two fields of 50
  // bytes allow a search word of 100.
  const Row rows[] = {
      {"성명:", CustomerSearch::Kind::name, &name_, "name", true, width_of(member1_cursor, "name")},
      {"H.P:", CustomerSearch::Kind::mobile, &mobile_, "mobile", false, width_of(member1_cursor, "mobile")},
      {"Tel:", CustomerSearch::Kind::telephone, &tel_, "tel", false, width_of(tel, "tel")},
      {"주소:", CustomerSearch::Kind::address, &address_, "address", true,
       width_of(member1_cursor, "adress1") + width_of(member1_cursor, "adress2")}};
  int r = 1;
  for (const Row& row : rows) {
    lay->addWidget(new QLabel(QString::fromUtf8(row.label), this), r, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(row.name));
    if (row.korean) keep_korean_input(e);
    guard_box(e, TextRule{row.width});
    *row.box = e;
    lay->addWidget(e, r, 1);
    // Copied out of the row because the lambda outlives this local table.
    const CustomerSearch::Kind kind = row.kind;
    connect(e, &QLineEdit::returnPressed, this, [this, kind] { run_search(kind); });
    ++r;
  }
  auto* back = new QPushButton(QStringLiteral("<<"), this);
  back->setObjectName(QStringLiteral("back"));
  lay->addWidget(back, r, 0, 1, 2, Qt::AlignLeft);
  auto* csv = new QPushButton(QStringLiteral("CSV로 저장"), this);
  csv->setObjectName(QStringLiteral("save_csv"));
  csv->setToolTip(QStringLiteral("찾은 고객 목록을 CSV 파일로 저장합니다"));
  lay->addWidget(csv, r, 0, 1, 2, Qt::AlignRight);
  connect(csv, &QPushButton::clicked, this, [this] { save_csv(); });
  lay->setRowStretch(r + 1, 1);

  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("grid"));
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // A double-click picks the customer, so a cell is edited on F2 only: the
  // next search word typed while the grid has the focus renames nobody.
  grid_->setEditTriggers(kEditOnF2);
  grid_->setItemDelegate(new GuardedDelegate(grid_));
  grid_->setWordWrap(false);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setMinimumSize(360, 280);
  // After the four boxes r is 5, the row of the buttons. The grid spans r + 2 = 7 rows, 0 to 6,
  // and so takes in the stretching row 6 below them.
  lay->addWidget(grid_, 0, 2, r + 2, 1);
  lay->setColumnStretch(2, 1);

  connect(back, &QPushButton::clicked, this, &QWidget::close);
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    if (i.isValid() && model_) {
      // The clicked row has to be current before close(), since closeEvent() hands over whatever
      // search_.choice() gives then.
      model_->make_current(i.row());
      search_.follow();
    }
    close();
  });

  const xbase::Status opened = search_.open();
  show_rows();
  resize(640, 360);
  // Centred on the screen each time.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  grid_->setFocus();
  report_store_failure(opened, "member11.open", this);
}

QLineEdit* member11::box(CustomerSearch::Kind kind) const {
  switch (kind) {
    case CustomerSearch::Kind::name: return name_;
    case CustomerSearch::Kind::mobile: return mobile_;
    case CustomerSearch::Kind::telephone: return tel_;
    case CustomerSearch::Kind::address: return address_;
    case CustomerSearch::Kind::all: return nullptr;
  }
  return nullptr;
}

void member11::show_rows() {
  SearchModel* old = model_;
  model_ = new SearchModel(search_, member1_, this);
  // The view moves to the new model before the old one is deleted. setModel() also creates a new
  // selection model, so the row connection below has to be made again for each search.
  grid_->setModel(model_);
  delete old;
  grid_->setColumnWidth(0, 110);
  const int r = model_->current_row();
  // Done before currentRowChanged is connected, so marking the row the cursor already stands on
  // does not move the cursor. A negative row means there is none to mark.
  if (r >= 0) grid_->setCurrentIndex(model_->index(r, 0));
  connect(model_, &CursorModel::write_failed, this, [this](const QString& why) {
    const xbase::Status st = model_->last_status();
    // If the model's last status is Ok although a write failed, the signal's text is wrapped as an
    // io_error, so the failure is not passed on as a success.
    report_store_failure(st.ok() ? xbase::Status(xbase::Code::io_error, why.toStdString()) : st, "member11.grid", this);
  });
  // Moving through the grid moves the shown cursor (and, for telephone
  // rows, member1 to the row's customer).
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now, const QModelIndex&) {
            if (!now.isValid() || !model_) return;
            model_->make_current(now.row());
            search_.follow();
          });
}

// Without a model the result is empty; with a model that lists no rows it is the title line alone.
std::vector<QStringList> member11::listed_cells() const {
  std::vector<QStringList> rows;
  if (!model_) return rows;
  QStringList header;
  for (int c = 0; c < model_->columnCount(); ++c) header << model_->headerData(c, Qt::Horizontal).toString();
  rows.push_back(header);
  for (int r = 0; r < model_->rowCount(); ++r) {
    QStringList line;
    for (int c = 0; c < model_->columnCount(); ++c) line << model_->data(model_->index(r, c)).toString().trimmed();
    rows.push_back(line);
  }
  return rows;
}

void member11::save_csv(QString path) {
  save_csv_file(this, std::move(path), QStringLiteral("고객목록.csv"), csv_bytes(listed_cells()));
}

void member11::run_search(CustomerSearch::Kind kind) {
  QLineEdit* e = box(kind);
  // box() has no box for Kind::all, so that search runs with an empty word.
  const xbase::Status st = search_.search(kind, e ? e->text() : QString());
  // The list is rebuilt after a failed search too, so the grid follows the state search_ is in
  // now.
  show_rows();
  grid_->setFocus();
  report_store_failure(st, "member11.search", this);
}

void member11::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  close_when_left(this, e, was_active_);
}

void member11::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (!e->isAccepted() || closed_) return;
  closed_ = true;
  // Read before search_.close(), which takes away the filters and order the choice was made under.
  // The grid lets go of its model in between, so it does not draw rows while the cursors change.
  const CustomerSearch::Choice choice = search_.choice();
  if (grid_->model() == model_) grid_->setModel(nullptr);
  const xbase::Status st = search_.close();
  report_store_failure(st, "member11.close", this);
  // Comes last, when the search has ended, and is called even if ending it failed.
  if (hand_off_) hand_off_(choice.shop, choice.number);
}

}  // namespace velmo
