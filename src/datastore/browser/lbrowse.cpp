/*
 * Drives a Browser from a grid, two lists, a search box and buttons. An action moves or changes
 * the Browser's cursor, and then refresh() or show_current() brings the grid's selection to that
 * cursor's row. In the other direction, selecting a row in the grid moves the cursor. The grid
 * model is built on the Browser's cursor, so the grid is detached and the model destroyed before
 * the table is closed or packed. Two flags keep handlers apart: filling_ mutes them while code
 * fills the lists or moves the selection, and busy_ holds the buttons back while a merge lets
 * events through.
 */
#include "datastore/browser/lbrowse.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "datastore/browser/marked_rows_model.h"

namespace velmo {
namespace {

// A 900 x 520 window in a 1920 x 1040 area at the origin goes to (959 - 450, 519 - 260) = (509,
// 259). Without a screen the window stays where it is.
void centre_on_screen(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = w->frameGeometry().size();
  w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

// Fields of other types, such as dates, are shown but get a column that is not editable.
bool editable_type(char t) { return t == 'C' || t == 'N' || t == 'F' || t == 'M'; }

QString default_choose_table(QWidget* parent, const QString& caption, const QString& dir) {
  return QFileDialog::getOpenFileName(parent, caption, dir, QStringLiteral("Tables (*.dbf *.DBF)"));
}

}  // namespace

lbrowse::lbrowse(const QString& program_dir, BrowseHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), program_dir_(program_dir), hooks_(std::move(hooks)) {
  setObjectName("lbrowse");
  setWindowTitle(QStringLiteral("Browse"));
  // Qt deletes the window once a close is accepted, so it must be created with new and not used
  // after closing.
  setAttribute(Qt::WA_DeleteOnClose);
  if (!hooks_.choose_table) {
    const QString dir = program_dir_;
    hooks_.choose_table = [dir](QWidget* p, const QString& c) { return default_choose_table(p, c, dir); };
  }

  // Opening: the minimal menu bar, every table closed, marked rows shown.
  if (hooks_.install_minimal_menu) hooks_.install_minimal_menu();
  // The hook runs before the Browser exists, because marked rows are visible to the whole process
  // from the Browser's construction on.
  if (hooks_.close_tables) hooks_.close_tables();
  browser_ = std::make_unique<Browser>(store_path(QDir(program_dir_).filePath(QStringLiteral("temp"))));

  grid_ = new QTableView;
  grid_->setObjectName("grid");
  grid_->setFont(QFont(QStringLiteral("굴림")));
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->verticalHeader()->setDefaultSectionSize(20);
  // Mouse events of a table view arrive at its viewport, so a filter on the grid itself would miss
  // the releases.
  grid_->viewport()->installEventFilter(this);
  // Cells write straight into the table: a double-click or F2 starts an
  // edit, and the editor keeps to the field.
  grid_->setEditTriggers(kDeliberateEditing);
  grid_->setItemDelegate(new GuardedDelegate(grid_));

  deleted_ = new QLabel(QStringLiteral("삭제됨"));
  deleted_->setObjectName("deleted");
  deleted_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  deleted_->setVisible(false);
  QSizePolicy keep = deleted_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);  // the controls beside it stay in place
  deleted_->setSizePolicy(keep);

  orders_ = new QComboBox;
  orders_->setObjectName("orders");
  orders_->setMinimumWidth(110);
  fields_ = new QComboBox;
  fields_->setObjectName("fields");
  fields_->setMinimumWidth(110);
  search_ = new QLineEdit;
  guard_box(search_, TextRule{254});  // what a text field can hold
  search_->setObjectName("search");
  search_->setProperty("korean_input", true);
  search_->setMinimumWidth(160);

  first_ = new QToolButton;
  first_->setObjectName("first");
  first_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  first_->setToolTip(QStringLiteral("처음"));
  last_ = new QToolButton;
  last_->setObjectName("last");
  last_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
  last_->setToolTip(QStringLiteral("끝"));
  at_ = new QToolButton;
  at_->setObjectName("filter");
  at_->setText(QStringLiteral("@"));

  auto* top = new QHBoxLayout;
  top->addWidget(orders_);
  top->addWidget(fields_);
  top->addWidget(search_, 1);
  top->addWidget(at_);
  top->addWidget(first_);
  top->addWidget(last_);
  top->addWidget(deleted_);
  top->addSpacing(12);

  // Builds one row of touching buttons and records them for button(). The busy_ test stands here
  // once for the whole group: a click handled during a merge must not change the table being
  // merged into.
  auto group = [this](std::initializer_list<std::pair<const char*, void (lbrowse::*)()>> list) {
    auto* box = new QHBoxLayout;
    box->setSpacing(0);
    for (const auto& [caption, action] : list) {
      auto* b = new QPushButton(QString::fromUtf8(caption));
      b->setObjectName(QString::fromUtf8(caption));
      b->setAutoDefault(false);
      // A click does not take the focus, so it stays in the grid or the search box unless the
      // action moves it.
      b->setFocusPolicy(Qt::TabFocus);
      b->setMinimumWidth(56);
      b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
      connect(b, &QPushButton::clicked, this, [this, a = action] {
        if (!busy_) (this->*a)();
      });
      box->addWidget(b);
      buttons_.push_back(b);
    }
    return box;
  };
  top->addLayout(group({{"Pack", &lbrowse::pack},
                        {"Open", &lbrowse::open_table},
                        {"retry", &lbrowse::retry},
                        {"From", &lbrowse::merge_from}}));
  top->addSpacing(12);
  top->addLayout(group({{"삭제", &lbrowse::mark},
                        {"복구", &lbrowse::recall},
                        {"복사", &lbrowse::duplicate},
                        {"추가", &lbrowse::append}}));

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(grid_, 1);

  connect(first_, &QToolButton::clicked, this, [this] {
    if (!busy_) go_first();
  });
  connect(last_, &QToolButton::clicked, this, [this] {
    if (!busy_) go_last();
  });
  connect(at_, &QToolButton::clicked, this, [this] {
    if (!busy_) filter();
  });
  // The item data carries the tag name, empty for record order. Without the filling_ test,
  // fill_orders() would trigger set_order() and send the cursor to the first row.
  connect(orders_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (filling_ || i < 0 || !browser_->browsing()) return;
    browser_->set_order(orders_->itemData(i).toString().toStdString());
    refresh();
  });
  // A text typed for one field is dropped when the user picks another. retry() refills the list
  // with filling_ set, so the text survives that.
  connect(fields_, &QComboBox::currentIndexChanged, this, [this](int) {
    if (!filling_) search_->clear();
  });
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    if (busy_ || !browser_->browsing()) return;
    const QString rest = browser_->search(search_->text(), fields_->currentIndex());
    if (rest != search_->text()) search_->setText(rest);
    refresh();
  });

  resize(900, 520);
  centre_on_screen(this);
}

// The model goes first because it reads through the Browser's cursor. The grid is a child widget
// and is deleted later; the view lets go of a destroyed model by itself.
lbrowse::~lbrowse() {
  model_.reset();
  browser_.reset();
}

QPushButton* lbrowse::button(const QString& caption) const {
  for (QPushButton* b : buttons_)
    if (b->text() == caption) return b;
  return nullptr;
}

// Closing comes before the dialog, so a cancelled choice or a failed open leaves an empty window
// titled "Browse" and not the former table.
void lbrowse::open_table() {
  // 1. What was browsed is closed first.
  grid_->setModel(nullptr);
  model_.reset();
  browser_->close();
  setWindowTitle(QStringLiteral("Browse"));
  fill_orders();
  fields_->clear();
  // 2. The file dialog.
  const QString chosen = hooks_.choose_table(this, QStringLiteral("Open"));
  if (chosen.isEmpty()) return;
  // 3. and 4.: every table closed, the chosen one opened exclusively.
  if (hooks_.close_tables) hooks_.close_tables();
  if (!browser_->open(store_path(chosen)).ok()) return;
  setWindowTitle(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
  // 5. and 6.
  retry();
  // retry() fills only the field list, so the order list is filled here, showing the order
  // Browser::open() has set.
  fill_orders();
}

// Entry 0 is record order, so tags start at 1: with two tags and the second in force, findData()
// gives 2. An order not found in the list selects entry 0. With nothing browsed the list is just
// emptied.
void lbrowse::fill_orders() {
  filling_ = true;
  orders_->clear();
  if (browser_->browsing()) {
    orders_->addItem(QString(), QString());
    for (const xbase::TagInfo& t : browser_->tags()) {
      orders_->addItem(cp949::decode(t.name), QString::fromStdString(t.name));
      orders_->setItemData(orders_->count() - 1, cp949::decode(t.key), Qt::ToolTipRole);
    }
    const int at = orders_->findData(QString::fromStdString(browser_->order()));
    orders_->setCurrentIndex(at < 0 ? 0 : at);
  }
  filling_ = false;
}

// Builds a new model and field list from the table as it is now; the cursor keeps its row and
// order. The old model is detached from the grid before it is destroyed.
void lbrowse::retry() {
  if (!browser_->browsing()) return;
  grid_->setModel(nullptr);
  model_.reset();
  std::vector<Column> columns;
  const std::vector<xbase::Field> fields = browser_->fields();
  for (const xbase::Field& f : fields) {
    Column c;
    c.field = f.name;
    c.header = cp949::decode(f.name);
    c.editable = editable_type(f.type);
    c.korean_input = f.type == 'C' || f.type == 'M';
    columns.push_back(c);
  }
  model_ = std::make_unique<MarkedRowsModel>(browser_->cursor(), columns);
  grid_->setModel(model_.get());
  grid_->setColumnWidth(0, 24);
  // Column 0 holds the deleted mark, so field i sits in column i + 1. A field of width 10 gets 80
  // pixels.
  for (size_t i = 0; i < fields.size(); ++i) grid_->setColumnWidth(int(i) + 1, fields[i].width * 7 + 10);
  // setModel() gives the grid a new selection model, so this connection has to be made again for
  // each model. Changes made by show_current() are skipped, as the cursor is already on that row.
  connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& now) {
            if (filling_ || !model_ || !now.isValid()) return;
            model_->fields().make_current(now.row());
            sync_deleted_label();
          });
  filling_ = true;
  fields_->clear();
  for (const xbase::Field& f : fields) fields_->addItem(cp949::decode(f.name));
  fields_->setCurrentIndex(fields.empty() ? -1 : 0);
  filling_ = false;
  show_current();
}

// Needed after anything that may change the rows, their order or their marks; when only the cursor
// has moved, show_current() is enough.
void lbrowse::refresh() {
  if (!model_) return;
  model_->refresh();
  show_current();
}

void lbrowse::show_current() {
  if (!model_) return;
  filling_ = true;
  const int row = model_->fields().current_row();
  if (row >= 0) {
    // Keeps the user's column; with no current cell it takes column 1, the first field, and not
    // the mark column.
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : 1;
    grid_->setCurrentIndex(model_->index(row, column));
    grid_->scrollTo(model_->index(row, column));
  } else {
    grid_->clearSelection();
  }
  filling_ = false;
  sync_deleted_label();
}

// The order of the tests matters: cursor() requires an open table, and deleted() is asked only
// when the record number is not 0.
void lbrowse::sync_deleted_label() {
  deleted_->setVisible(browser_->browsing() && browser_->cursor().recno() != 0 && browser_->cursor().deleted());
}

// Packing removes rows, so the model is dropped beforehand and retry() builds a fresh one on the
// cursor afterwards.
void lbrowse::pack() {
  if (!browser_->browsing()) return;
  grid_->setModel(nullptr);
  model_.reset();
  browser_->pack();
  retry();
}

// The dialog runs before busy_ is set, so cancelling has nothing to undo. escape_ is cleared here,
// or an Esc from an earlier merge would stop this one at its first row.
void lbrowse::merge_from() {
  if (!browser_->browsing()) return;
  const QString chosen = hooks_.choose_table(this, QStringLiteral("From"));
  if (chosen.isEmpty()) return;
  busy_ = true;
  escape_ = false;
  int asked = 0;
  // Esc stops the reading, wherever the focus is; the keyboard is looked at
  // now and then.
  qApp->installEventFilter(this);
  browser_->merge_from(store_path(chosen), [this, &asked] {
    // Events are handled at source rows 50, 100, 150 and so on. An Esc seen there sets escape_,
    // and the same call already returns true.
    if (++asked % 50 == 0) QCoreApplication::processEvents();
    return escape_;
  });
  qApp->removeEventFilter(this);
  busy_ = false;
  refresh();
}

// Browser::mark() steps on to the next row, so repeated clicks mark consecutive rows.
void lbrowse::mark() {
  if (!browser_->browsing()) return;
  browser_->mark();
  refresh();
  grid_->setFocus();
}

void lbrowse::recall() {
  if (!browser_->browsing()) return;
  browser_->recall();
  refresh();
  grid_->setFocus();
}

// The new row is current afterwards, so refresh() selects it.
void lbrowse::duplicate() {
  if (!browser_->browsing()) return;
  browser_->duplicate();
  refresh();
}

// With the focus in the grid, F2 can start an edit in the new row at once.
void lbrowse::append() {
  if (!browser_->browsing()) return;
  browser_->append_blank();
  refresh();
  grid_->setFocus();
}

// The list index is valid for Browser because retry() fills the list in the order of
// Browser::fields().
void lbrowse::filter() {
  if (!browser_->browsing()) return;
  browser_->add_contains(fields_->currentIndex(), search_->text());
  refresh();
}

void lbrowse::go_first() {
  if (!browser_->browsing()) return;
  browser_->cursor().first();
  show_current();
}

void lbrowse::go_last() {
  if (!browser_->browsing()) return;
  browser_->cursor().last();
  show_current();
}

// Serves two installations: on the application during a merge, where it swallows Esc for any
// widget, and on the grid's viewport for mouse releases.
bool lbrowse::eventFilter(QObject* watched, QEvent* event) {
  if (busy_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    escape_ = true;
    return true;
  }
  if (watched == grid_->viewport() && event->type() == QEvent::MouseButtonRelease && model_ && !busy_) {
    const auto* e = static_cast<QMouseEvent*>(event);
    // Other modifiers, such as the keypad flag, are ignored. Shift together with Ctrl or Alt
    // matches neither case below, so it neither sets the anchor nor toggles marks.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The row under the mouse is current by now (the press made it so).
    const QModelIndex at = grid_->indexAt(e->position().toPoint());
    if (at.isValid() && model_->fields().current_row() != at.row()) model_->fields().make_current(at.row());
    if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
      // With the anchor on the third row shown, a Shift-release on the seventh toggles rows four
      // to six, and the grid must reread them.
      if (browser_->release(mods == Qt::ShiftModifier) > 0) {
        const bool r = QWidget::eventFilter(watched, event);
        refresh();
        return r;
      }
    }
    sync_deleted_label();
  }
  return QWidget::eventFilter(watched, event);
}

// Outside a merge Esc goes to the base class, which closes only popups, so this window stays open.
void lbrowse::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && busy_) {
    escape_ = true;
    return;
  }
  QWidget::keyPressEvent(event);
}

// A close can arrive while a merge handles events. It is refused, since the tables are in use, and
// asks the merge to stop; the user then closes again.
void lbrowse::closeEvent(QCloseEvent* event) {
  if (busy_) {
    escape_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
  grid_->setModel(nullptr);
  model_.reset();
  browser_->close();
  // Marked rows are hidden again before the run's tables come back.
  xbase::set_deleted_visible(false);
  // A further close event must not run the caller's reopening twice.
  if (!reopened_) {
    reopened_ = true;
    if (hooks_.reopen) hooks_.reopen();
  }
}

}  // namespace velmo
