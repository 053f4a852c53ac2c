/*
 * Lets the user browse, add, rename and delete expense categories in a tree window that stays on
 * top. CategoryTree holds the data and the widget mirrors it: an item carries its node's index,
 * and the handlers go from item to index, change the tree first and then bring the widget in line.
 * While code rather than the user touches items, filling_ is set, so that label_edited() does not
 * take the change for typing. A click positions the tree and then tells the opener.
 */
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "common/ui/message.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "expenses/window_common.h"
#include "shell/screens.h"

namespace velmo {

namespace {
// Holds the node's index in CategoryTree::nodes(), not the item's row under its parent. It is
// valid as long as the tree keeps its numbering.
constexpr int kNodeRole = Qt::UserRole + 1;
}

lexpt::lexpt(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  setWindowTitle(QStringLiteral("내역분류"));
  setAttribute(Qt::WA_DeleteOnClose);
  expense::watch_views(this);
  view_ = new QTreeWidget(this);
  view_->setHeaderHidden(true);
  view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::SelectedClicked);
  add_main_ = new QPushButton(QStringLiteral("주 항목 등록"), this);
  add_main_->setToolTip(QStringLiteral("새로운 주 항목(분류1)을 등록합니다"));
  add_sub_ = new QPushButton(QStringLiteral("부 항목 등록"), this);
  add_sub_->setToolTip(QStringLiteral("새로운 부 항목(분류2)을 등록합니다"));
  delete_ = new QPushButton(QStringLiteral("삭제"), this);
  delete_->setToolTip(QStringLiteral("해당 분류항목을 삭제합니다"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_main_);
  buttons->addWidget(add_sub_);
  buttons->addWidget(delete_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
  layout->addLayout(buttons);
  resize(260, 420);

  // A label being edited keeps to the category name's width and is written
  // before a button adds or deletes a node.
  view_->setItemDelegate(new GuardedDelegate(TextRule{expense::kNameWidth, true}, view_));
  commit_edits_before_buttons(this);
  connect(add_main_, &QPushButton::clicked, this, &lexpt::add_main);
  connect(add_sub_, &QPushButton::clicked, this, &lexpt::add_sub);
  connect(delete_, &QPushButton::clicked, this, &lexpt::delete_node);
  // itemClicked comes from the mouse alone. Code that selects an item itself must call
  // click_node() if the opener is to hear of it.
  connect(view_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* i) { click_node(i); });
  // itemChanged also fires for setText(), setData() and setFlags() from code, hence the filling_
  // flag around those calls.
  connect(view_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* i) { label_edited(i); });

  expense::ExpenseViews& v = expense::expense_views();
  // Without the table tree_ stays null: the window still opens, but empty, and the handlers return
  // at once.
  if (v.expmoney) {
    tree_ = std::make_unique<expense::CategoryTree>(*v.expmoney);
    expense::report(tree_->load(), "lexpt.load", __LINE__);
    expense::table_changed(*v.expmoney);
  }
  fill();
}

lexpt::~lexpt() = default;

// One window serves all openers. If it is already open it moves to the new opener, and overwriting
// opener_ and who_ means that release_for() with the former opener's name no longer closes it.
lexpt* lexpt::open_for(ExpenseTreeUser* opener, const QString& who) {
  auto* t = qobject_cast<lexpt*>(screens().oexpt.data());
  if (!t) {
    t = new lexpt;
    screens().oexpt = t;
  }
  const QRect g = opener->frameGeometry();
  // An opener at x = 500 puts the window at 300; one at x = 120 has too little room on its left,
  // so the window takes 120 as well.
  const int left = g.left() > 150 ? g.left() - 200 : g.left();
  t->move(left, g.top());
  t->opener_ = opener;
  t->who_ = who;
  t->show();
  t->raise();
  return t;
}

void lexpt::release_for(const QString& who) {
  auto* t = qobject_cast<lexpt*>(screens().oexpt.data());
  if (!t) return;
  // An empty name closes the window whoever opened it.
  if (who.isEmpty() || t->who_ == who) release(screens().oexpt);
}

void lexpt::fill() {
  filling_ = true;
  view_->clear();
  if (tree_) {
    std::vector<QTreeWidgetItem*> items;
    for (size_t i = 0; i < tree_->nodes().size(); ++i) {
      const expense::TreeNode& n = tree_->nodes()[i];
      // items runs parallel to nodes(), so n.parent indexes it directly. This needs a parent to
      // come before its children in nodes(); otherwise the lookup would run past the items built
      // so far.
      QTreeWidgetItem* item = n.level == 1 ? new QTreeWidgetItem(view_) : new QTreeWidgetItem(items[size_t(n.parent)]);
      item->setText(0, n.text);
      item->setData(0, kNodeRole, int(i));
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      items.push_back(item);
    }
    view_->expandAll();
    // Selecting here emits no itemClicked, so refilling does not notify the opener.
    if (!items.empty()) view_->setCurrentItem(items.front());
  }
  filling_ = false;
}

QTreeWidgetItem* lexpt::item_of(int node) const {
  for (QTreeWidgetItemIterator it(view_); *it; ++it)
    if ((*it)->data(0, kNodeRole).toInt() == node) return *it;
  return nullptr;
}

// Gives -1 for no item, which the callers treat as nothing selected.
int lexpt::node_of(const QTreeWidgetItem* item) const { return item ? item->data(0, kNodeRole).toInt() : -1; }

QString lexpt::selected_key() const {
  const int n = node_of(view_->currentItem());
  if (!tree_ || n < 0 || n >= int(tree_->nodes().size())) return {};
  return tree_->nodes()[size_t(n)].key();
}

void lexpt::click_node(QTreeWidgetItem* item) {
  const int n = node_of(item);
  if (!tree_ || n < 0) return;
  // The tree moves to the node before the opener is called, so the opener finds it already
  // positioned there.
  tree_->position(n);
  if (opener_) opener_->tree_clicked();
}

void lexpt::add_main() {
  if (!tree_) return;
  auto n = tree_->add_main();
  // No index means that nothing was added, so the widget stays as it is.
  if (!n) return;
  expense::table_changed(*expense::expense_views().expmoney);
  filling_ = true;
  const expense::TreeNode& node = tree_->nodes()[size_t(*n)];
  auto* item = new QTreeWidgetItem(view_);
  item->setText(0, node.text);
  item->setData(0, kNodeRole, *n);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  filling_ = false;
  view_->setCurrentItem(item);
  // Does by hand what a mouse click would do, since setCurrentItem() does not emit itemClicked.
  click_node(item);
}

void lexpt::add_sub() {
  if (!tree_) return;
  QTreeWidgetItem* parent = view_->currentItem();
  const int p = node_of(parent);
  if (p < 0) return;
  auto n = tree_->add_sub(p);
  if (!n) return;
  expense::table_changed(*expense::expense_views().expmoney);
  filling_ = true;
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, tree_->nodes()[size_t(*n)].text);
  // The other items keep their stored indexes, so this relies on an addition leaving existing
  // nodes where they are in nodes().
  item->setData(0, kNodeRole, *n);
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  parent->setExpanded(true);
  filling_ = false;
  view_->setCurrentItem(item);
  click_node(item);
}

void lexpt::label_edited(QTreeWidgetItem* item) {
  if (filling_ || !tree_) return;
  const int n = node_of(item);
  if (n < 0) return;
  // A copy taken before rename(), which may change the node's text; it is needed to put the label
  // back after a refusal.
  const QString old_text = tree_->nodes()[size_t(n)].text;
  if (item->text(0) == old_text) return;  // nothing typed
  const auto r = tree_->rename(n, item->text(0));
  filling_ = true;
  if (r == expense::CategoryTree::Rename::refused) {
    tell(QStringLiteral("이미 동일 항목이 있습니다!"), brand::krin, Icon::critical, 0, this);
    item->setText(0, old_text);
  } else {
    // A renamed main item carries its sub-items along; show what the tree holds.
    for (QTreeWidgetItemIterator it(view_); *it; ++it) {
      const int k = node_of(*it);
      if (k >= 0 && k < int(tree_->nodes().size())) (*it)->setText(0, tree_->nodes()[size_t(k)].text);
    }
    expense::table_changed(*expense::expense_views().expmoney);
  }
  filling_ = false;
}

void lexpt::delete_node() {
  if (!tree_) return;
  const int n = node_of(view_->currentItem());
  if (n < 0) return;
  const QString q = "(" + tree_->full_path(n) + QStringLiteral(") 항목을 삭제할까요?");
  if (!confirm(q, brand::quellax, Icon::question, this)) return;
  expense::report(tree_->remove(n), "lexpt.delete", __LINE__);
  expense::table_changed(*expense::expense_views().expmoney);
  // Rebuilt as a whole because a removal can shift the indexes stored in the remaining items. It
  // also runs after a failed removal, so the view shows what the tree really holds.
  fill();
}

}  // namespace velmo
