/*
 * Runs a lookup window that turns a choice in three lists, or in a grid of address rows, into a
 * postal code, an area code and an address line for a customer record. The handlers pass the
 * user's act to lookup_ and then redraw from it through fill_lists, show_boxes and update_tips.
 * The focus decides which choice counts: eventFilter switches the source of lookup_ as a list or
 * the grid gains it. Confirming stores pending box edits, hands the result to the record and
 * closes, and closing saves the last postal code.
 */
#include "customers/posddd.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/message.h"
#include "common/ui/window_place.h"
#include "customers/member1.h"
#include "customers/member11.h"
#include "common/ui/input_guard.h"
#include "common/ui/korean_input.h"
#include "customers/store_failure.h"
#include "frontdesk/cursorgrid.h"

namespace velmo {

using Level = PostalLookup::Level;

// lookup_.open() has to run before the widgets are filled, because the search text, the lists and
// the boxes all come from what it loads. Its status is kept and reported last, when the window is
// complete.
posddd::posddd(xbase::Cursor& posddds, xbase::Cursor& adposddd, QString cuser, std::function<member1*()> record,
               settings::ConfigRows& rows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      lookup_(posddds, adposddd, rows),
      cuser_(std::move(cuser)),
      record_(std::move(record)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("posddd"));
  setWindowTitle(QStringLiteral("우편번호,DDD"));
  const xbase::Status opened = lookup_.open();
  build();
  // The text goes in as unmodified, so leaving the box without typing does not run the remembered
  // search a second time.
  quick_->setText(lookup_.quick_text());
  quick_->setModified(false);
  fill_lists();
  grid_->refresh();
  show_boxes();
  update_tips();
  resize(720, 420);
  keep_window_place(this, cuser_, QStringLiteral("posddd"), true, rows);
  // The grid when the remembered search found rows, else the lists (the
  // boxes then show the selected town, which is what confirming takes).
  focus_after_search(lookup_.quick_searched() && lookup_.quick_on_row());
  report_store_failure(opened, "posddd.open", this);
}

// The object names given here are what button() searches for, so a renamed button is no longer
// found by its old name.
void posddd::build() {
  auto* lay = new QGridLayout(this);
  const char* names[] = {"provinces", "districts", "towns"};
  for (int i = 0; i < 3; ++i) {
    auto* l = new QListWidget(this);
    l->setObjectName(QString::fromLatin1(names[i]));
    l->setMinimumWidth(130);
    l->installEventFilter(this);
    lists_[i] = l;
    lay->addWidget(l, 0, i, 4, 1);
    // Levels count from 1 and the array from 0, so i = 2 gives Level::town. The lambda keeps its
    // own copy, since the loop is over when the signal comes.
    const Level level = Level(i + 1);
    connect(l, &QListWidget::currentItemChanged, this,
            [this, level](QListWidgetItem* now, QListWidgetItem*) { list_chosen(level, now); });
  }

  auto* right = new QGridLayout;
  right->addWidget(new QLabel(QStringLiteral("우편번호"), this), 0, 0);
  postal_ = new QLineEdit(this);
  postal_->setObjectName(QStringLiteral("postal"));
  guard_box(postal_, field_rule(lookup_.quick_cursor().table(), "posnum", true));  // as wide in posddds
  right->addWidget(postal_, 0, 1);
  right->addWidget(new QLabel(QStringLiteral("DDD"), this), 1, 0);
  area_ = new QLineEdit(this);
  area_->setObjectName(QStringLiteral("area"));
  guard_box(area_, field_rule(lookup_.quick_cursor().table(), "ddd", true));
  right->addWidget(area_, 1, 1);
  right->addWidget(new QLabel(QStringLiteral("간략찾기 @"), this), 2, 0);
  quick_ = new QLineEdit(this);
  quick_->setObjectName(QStringLiteral("quick"));
  keep_korean_input(quick_);
  guard_box(quick_, TextRule{20});  // remembered in a config row's 20 characters
  right->addWidget(quick_, 2, 1);
  lay->addLayout(right, 0, 3);

  grid_ = new CursorGrid(&lookup_.quick_cursor(), {{QString(), "adress", GridColumn::text, false, 360}}, this);
  grid_->setObjectName(QStringLiteral("quick_grid"));
  grid_->horizontalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  // Enter and a double-click confirm the row, so neither may open an editor in the cell.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->installEventFilter(this);
  lay->addWidget(grid_, 1, 3);

  auto* quick_buttons = new QHBoxLayout;
  copy_ = new QPushButton(QStringLiteral("복사"), this);
  copy_->setObjectName(QStringLiteral("copy"));
  delete_ = new QPushButton(QStringLiteral("삭제"), this);
  delete_->setObjectName(QStringLiteral("delete"));
  add_ = new QPushButton(QStringLiteral("간략찾기에"), this);
  add_->setObjectName(QStringLiteral("add"));
  quick_buttons->addWidget(copy_);
  quick_buttons->addWidget(delete_);
  quick_buttons->addWidget(add_);
  quick_buttons->addStretch(1);
  lay->addLayout(quick_buttons, 2, 3);

  auto* end_buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  ok->setObjectName(QStringLiteral("ok"));
  auto* cancel = new QPushButton(QStringLiteral("취소"), this);
  cancel->setObjectName(QStringLiteral("cancel"));
  end_buttons->addStretch(1);
  end_buttons->addWidget(ok);
  end_buttons->addWidget(cancel);
  lay->addLayout(end_buttons, 3, 3);
  lay->setColumnStretch(3, 1);
  lay->setRowStretch(1, 1);

  connect(copy_, &QPushButton::clicked, this, &posddd::copy_row);
  connect(delete_, &QPushButton::clicked, this, &posddd::delete_row);
  connect(add_, &QPushButton::clicked, this, &posddd::add_to_quick);
  connect(ok, &QPushButton::clicked, this, &posddd::confirm);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  // A move in the grid changes the codes in the boxes and also the address quoted in the copy and
  // delete tips.
  connect(grid_, &CursorGrid::row_changed, this, [this] {
    lookup_.quick_row_moved();
    show_boxes();
    update_tips();
  });
  connect(grid_, &CursorGrid::enter_pressed, this, [this](int) { confirm(); });
  connect(grid_, &CursorGrid::cell_double_clicked, this, [this](int) { confirm(); });
  // editingFinished also comes when the focus leaves an untouched box; the modified flag lets only
  // typed text start a search.
  connect(quick_, &QLineEdit::editingFinished, this, [this] {
    if (quick_->isModified()) run_quick_search();
  });
  // The flag is cleared before the write, so the focus leaving after Enter does not store the same
  // text twice. When the user goes straight from this box to a list or the grid, this runs before
  // the new widget's FocusIn changes the source, so the correction still reaches the row the code
  // came from.
  connect(postal_, &QLineEdit::editingFinished, this, [this] {
    if (!postal_->isModified()) return;
    postal_->setModified(false);
    report_store_failure(lookup_.correct_postal(postal_->text()), "posddd.correct_postal", this);
    grid_->refresh();
  });
  connect(area_, &QLineEdit::editingFinished, this, [this] {
    if (!area_->isModified()) return;
    area_->setModified(false);
    report_store_failure(lookup_.correct_area(area_->text()), "posddd.correct_area", this);
    grid_->refresh();
  });
}

QListWidget* posddd::list(Level level) const { return lists_[int(level) - 1]; }

// Answers nullptr for a name that no button carries.
QPushButton* posddd::button(const char* name) const { return findChild<QPushButton*>(QString::fromLatin1(name)); }

// Clearing a list and setting its row emit currentItemChanged. filling_ makes list_chosen ignore
// those signals; otherwise each refill would count as a new choice and start another refill. Items
// are added in the lookup's order, so selected_index fits as the row number.
void posddd::fill_lists() {
  filling_ = true;
  for (Level level : {Level::province, Level::district, Level::town}) {
    QListWidget* l = list(level);
    l->clear();
    for (const PostalEntry& e : lookup_.list(level)) l->addItem(e.name);
    const int i = lookup_.selected_index(level);
    if (i >= 0) l->setCurrentRow(i);
  }
  filling_ = false;
}

// Codes put in by the program are not edits. With the flag left set, the next focus change would
// write them back as a correction.
void posddd::show_boxes() {
  postal_->setText(lookup_.postal_box());
  area_->setText(lookup_.area_box());
  postal_->setModified(false);
  area_->setModified(false);
}

void posddd::update_tips() {
  copy_->setToolTip(lookup_.copy_tip());
  delete_->setToolTip(lookup_.delete_tip());
  add_->setToolTip(lookup_.add_tip());
}

// The item is null when a list loses its current row. Its text must be read before fill_lists,
// which deletes the items. All three lists are refilled because a new province or district
// replaces the levels below it.
void posddd::list_chosen(Level level, QListWidgetItem* item) {
  if (filling_ || !item) return;
  lookup_.set_source(PostalLookup::Source::lists);
  lookup_.choose(level, item->text());
  fill_lists();
  show_boxes();
  update_tips();
}

// The flag is cleared first because focus_after_search can take the focus from the box, which
// emits editingFinished again.
void posddd::run_quick_search() {
  quick_->setModified(false);
  const bool found = lookup_.quick_search(quick_->text());
  grid_->refresh();
  show_boxes();
  update_tips();
  focus_after_search(found);
}

// With no match the town list gets the focus, which makes the lists the source, so confirming
// takes the selected town and not an empty grid.
void posddd::focus_after_search(bool found) {
  if (found)
    grid_->setFocus();
  else
    list(Level::town)->setFocus();
}

// Only watches the focus and passes the event on, so the lists and the grid still handle it
// themselves.
bool posddd::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::FocusIn) {
    if (o == grid_) {
      // The quick-search rows count from now on; the boxes show the
      // grid's row, so what is confirmed belongs together.
      lookup_.set_source(PostalLookup::Source::quick);
      if (lookup_.quick_on_row()) {
        lookup_.quick_row_moved();
        show_boxes();
      }
    } else {
      for (QListWidget* l : lists_) {
        if (o != l) continue;
        // evaluate_town replaces the codes of a grid row with those of the selected town, so the
        // boxes match the list that now counts.
        lookup_.set_source(PostalLookup::Source::lists);
        lookup_.evaluate_town();
        show_boxes();
        update_tips();
      }
    }
  }
  return QWidget::eventFilter(o, e);
}

// Ending in the grid makes the quick-search rows the source again, through eventFilter.
void posddd::copy_row() {
  report_store_failure(lookup_.copy_row(), "posddd.copy_row", this);
  grid_->refresh();
  update_tips();
  grid_->setFocus();
}

// The row is tested first, so the question never appears with an empty address. The question
// helper needs its namespace because the member confirm() hides it here.
void posddd::delete_row() {
  if (lookup_.quick_on_row() &&
      velmo::confirm(lookup_.delete_question(), brand::tovrin27, Icon::question, this)) {
    report_store_failure(lookup_.delete_row(), "posddd.delete_row", this);
    grid_->refresh();
    // The boxes still hold the deleted row's codes. This loads those of the row the cursor has
    // moved to, and changes nothing when no row is left.
    lookup_.quick_row_moved();
    show_boxes();
    update_tips();
  }
  grid_->setFocus();
}

void posddd::add_to_quick() {
  report_store_failure(lookup_.add_to_quick(), "posddd.add_to_quick", this);
  grid_->refresh();
  update_tips();
  grid_->setFocus();
}

// Corrections must be stored before confirmed() is called, since that reads the codes held by
// lookup_ and not the text in the boxes.
void posddd::confirm() {
  // Boxes being left by the click count first.
  if (postal_->isModified())
    report_store_failure(lookup_.correct_postal(postal_->text()), "posddd.correct_postal", this);
  if (area_->isModified())
    report_store_failure(lookup_.correct_area(area_->text()), "posddd.correct_area", this);
  const PostalLookup::Confirmed c = lookup_.confirmed();
  // With nothing chosen (no town, no quick-search row) the customer keeps
  // what the record holds.
  if (member1* r = record_ ? record_() : nullptr; r && !c.adress1.isEmpty()) r->set_address(c.post, c.ddd, c.adress1);
  close();
}

// A refused close saves nothing, and closed_ keeps a repeated close event from saving again.
void posddd::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (!e->isAccepted() || closed_) return;
  closed_ = true;
  lookup_.close();
}

void posddd::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  close_when_left(this, e, was_active_);
}

}  // namespace velmo
