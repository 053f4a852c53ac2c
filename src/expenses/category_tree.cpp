/*
 * Turns the rows of the category table into a two-level node list and keeps both in step as
 * categories are added, renamed or deleted. load writes a node key into code2 of the rows it
 * keeps, and main_number_of and position later find a node's rows through that key. The methods
 * share one cursor, so those that search the table first set the filter and order they need.
 * Callers name nodes by index: adding appends at the end, while load and remove rebuild the list
 * and make old indexes stale.
 */
#include "expenses/category_tree.h"

#include <set>

#include "common/cp949.h"
#include "common/numbers.h"
#include "expenses/views.h"

namespace velmo::expense {

namespace {

std::string two_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

std::string field_of(const xbase::RecordRef& r, const char* f, int width) { return cp949::pad(r.raw(f), width); }

// Record numbers of the rows that `keep` accepts, in the cursor's order.
template <typename Keep>
std::vector<uint32_t> rows_where(xbase::Cursor& c, Keep keep) {
  std::vector<uint32_t> out;
  for (c.first(); !c.eof(); c.next())
    if (keep(c.record())) out.push_back(c.recno());
  return out;
}

}  // namespace

std::string code2_of(const QString& key) {
  std::string k = key.toStdString();
  // Right alignment makes text order follow the numbers: padded, 9_ sorts before 10_, which it
  // would not do unpadded.
  if (k.size() < 4) k.insert(0, 4 - k.size(), ' ');
  return k.substr(k.size() - 4);
}

CategoryTree::CategoryTree(xbase::Cursor& expmoney) : t_(expmoney) {}

xbase::Status CategoryTree::load() {
  nodes_.clear();
  t_.clear_filter();
  xbase::Status s = t_.set_order("code1");
  if (!s.ok()) return s;
  // Record numbers are gathered before any row is touched, so that marking rows deleted cannot
  // disturb the walk.
  std::vector<uint32_t> order;
  for (s = t_.first(); s.ok() && !t_.eof(); s = t_.next()) order.push_back(t_.recno());
  if (!s.ok()) return s;

  std::optional<std::string> main_name, sub_name;
  int current = 0;
  int current_main = -1;
  for (uint32_t recno : order) {
    if (!(s = t_.go(recno)).ok()) return s;
    const std::string main = cp949::pad(t_.text("exp1"), kNameWidth);
    const std::string sub = cp949::pad(t_.text("exp2"), kNameWidth);
    if (is_blank(main)) {
      if (!(s = t_.mark_deleted()).ok()) return s;
      continue;
    }
    // Rows A/blank, A/x, A/x, B/blank give the nodes 1 (A), 2 (x) and 3 (B), and the rows get the
    // keys 1_, 2_, 2_ and 3_.
    if (!main_name || *main_name != main) {
      TreeNode n;
      n.number = ++current;
      n.level = 1;
      n.text = shown(velmo::alltrim(main));
      n.main = main;
      n.sub = std::string(kNameWidth, ' ');
      nodes_.push_back(n);
      current_main = int(nodes_.size()) - 1;
      main_name = main;
      // The same sub name under the next main item must open a node of its own.
      sub_name.reset();
    }
    if (!is_blank(sub) && (!sub_name || *sub_name != sub)) {
      TreeNode n;
      n.number = ++current;
      n.level = 2;
      n.parent = current_main;
      n.text = shown(velmo::alltrim(sub));
      n.main = main;
      n.sub = sub;
      nodes_.push_back(n);
      sub_name = sub;
    }
    const std::string code2 = code2_of(QString::number(current) + "_");
    // Written only on a difference, so loading an unchanged table again rewrites no key.
    if (cp949::pad(t_.text("code2"), 4) != code2 && !(s = t_.set_text("code2", code2)).ok()) return s;
  }
  cnextkey_ = QString::number(current) + "_";
  t_.first();
  return xbase::Status();
}

QString CategoryTree::full_path(int node) const {
  if (node < 0 || node >= int(nodes_.size())) return {};
  const TreeNode& n = nodes_[size_t(node)];
  if (n.level == 1) return n.text;
  return shown(velmo::alltrim(n.main)) + "/" + n.text;
}

// Despite its name, cnextkey_ holds the last key given out: 12_ leads to 13, and the initial 0 to
// 1.
int CategoryTree::next_number() const { return int(val(cnextkey_)) + 1; }

std::optional<int> CategoryTree::add_main() {
  std::set<int> used;
  t_.clear_filter();
  t_.set_order("code1");
  for (t_.first(); !t_.eof(); t_.next()) used.insert(int(val(t_.text("code1").substr(0, 2))));
  // Gaps are filled first: with 1, 2 and 4 in use the search stops at 3, and the new row gets
  // code1 030101.
  int main = 1;
  while (used.count(main)) ++main;
  if (main > 99) return std::nullopt;
  TreeNode n;
  n.number = next_number();
  n.level = 1;
  n.text = QStringLiteral("type") + n.key();
  n.main = stored(n.text, kNameWidth);
  n.sub = std::string(kNameWidth, ' ');
  xbase::Status s = t_.append({xbase::FieldValue::of_text("exp1", n.main),
                            xbase::FieldValue::of_text("code1", two_digits(main) + "0101"),
                            xbase::FieldValue::of_text("code2", code2_of(n.key()))});
  if (!s.ok()) return std::nullopt;
  // Moved on only after the append succeeded, so a refused append uses up no number and leaves no
  // node.
  cnextkey_ = n.key();
  nodes_.push_back(n);
  return int(nodes_.size()) - 1;
}

// Reads the main number from the first two digits of code1, finding the row by node key and,
// failing that, by main name. Gives 0 when neither finds a row, which add_sub refuses. The index
// must be valid, and the cursor is left in the order used last.
int CategoryTree::main_number_of(int node) {
  t_.clear_filter();
  t_.set_order("code2");
  t_.seek(code2_of(nodes_[size_t(node)].key()));
  if (t_.found()) return int(val(t_.text("code1").substr(0, 2)));
  // A node whose rows lost their key: the first row of its main name.
  t_.set_order("code1");
  for (t_.first(); !t_.eof(); t_.next())
    if (cp949::pad(t_.text("exp1"), kNameWidth) == nodes_[size_t(node)].main)
      return int(val(t_.text("code1").substr(0, 2)));
  return 0;
}

std::optional<int> CategoryTree::add_sub(int selected) {
  if (selected < 0 || selected >= int(nodes_.size()) || nodes_[size_t(selected)].level != 1) return std::nullopt;
  const int main = main_number_of(selected);
  if (main < 1 || main > 99) return std::nullopt;
  const std::string prefix = two_digits(main);
  std::set<int> used;
  t_.clear_filter();
  t_.set_order("code1");
  for (t_.first(); !t_.eof(); t_.next()) {
    const std::string code = t_.text("code1");
    if (code.substr(0, 2) == prefix) used.insert(int(val(code.substr(2, 2))));
  }
  // Under main number 3 with the sub numbers 1 and 2 in use, the new row gets code1 030301.
  int sub = 1;
  while (used.count(sub)) ++sub;
  if (sub > 99) return std::nullopt;
  // This reference holds only until push_back below, which may move the nodes; the index stored as
  // the new node's parent stays good.
  const TreeNode& parent = nodes_[size_t(selected)];
  TreeNode n;
  n.number = next_number();
  n.level = 2;
  n.parent = selected;
  n.text = QStringLiteral("item") + n.key();
  n.main = stored(parent.text, kNameWidth);
  n.sub = stored(n.text, kNameWidth);
  xbase::Status s = t_.append({xbase::FieldValue::of_text("exp1", stored(parent.text, kNameWidth)),
                            xbase::FieldValue::of_text("exp2", n.sub),
                            xbase::FieldValue::of_text("code1", prefix + two_digits(sub) + "01"),
                            xbase::FieldValue::of_text("code2", code2_of(n.key()))});
  if (!s.ok()) return std::nullopt;
  cnextkey_ = n.key();
  nodes_.push_back(n);
  return int(nodes_.size()) - 1;
}

CategoryTree::Rename CategoryTree::rename(int node, const QString& text) {
  if (node < 0 || node >= int(nodes_.size())) return Rename::refused;
  TreeNode& n = nodes_[size_t(node)];
  const std::string name = stored(velmo::alltrim(text), kNameWidth);
  if (is_blank(name)) return Rename::refused;
  const uint32_t was_on = t_.recno();
  const bool sub_item = n.level == 2;
  // A copy, because n refers into nodes_ and the loops at the end overwrite its name while still
  // comparing with the old one.
  const std::string old_name = sub_item ? n.sub : n.main;

  // Another category of the same parent with that name?
  t_.clear_filter();
  t_.set_order("exp");
  // A sub name is sought behind its main name, which must keep its full 20 bytes for the two parts
  // to line up.
  t_.seek(sub_item ? n.main + name : name);
  // A category given its present name finds its own row, which is no clash.
  const bool taken = t_.found() && name != old_name;
  // Returns the cursor to code1 order and to the row it stood on; record number 0 means there was
  // none.
  auto back = [&] {
    t_.set_order("code1");
    if (was_on) t_.go(was_on);
  };
  if (taken) {
    back();
    return Rename::refused;
  }

  // No tag is in force while the rows are collected and rewritten, so a changed name cannot move a
  // row within the order being used.
  t_.set_order("");
  const std::vector<uint32_t> rows = rows_where(t_, [&](const xbase::RecordRef& r) {
    if (field_of(r, "exp1", kNameWidth) != n.main) return false;
    return !sub_item || field_of(r, "exp2", kNameWidth) == n.sub;
  });
  for (uint32_t recno : rows) {
    t_.go(recno);
    t_.set_text(sub_item ? "exp2" : "exp1", name);
  }
  // The nodes follow: a renamed main item carries its sub nodes along.
  const QString shown_name = shown(velmo::alltrim(name));
  if (sub_item) {
    for (TreeNode& o : nodes_)
      if (o.level == 2 && o.main == n.main && o.sub == old_name) o.sub = name, o.text = shown_name;
  } else {
    // Main items whose rows lie apart have several nodes of one name; all of them change here,
    // since the rows were matched by name too.
    for (TreeNode& o : nodes_)
      if (o.main == old_name) {
        o.main = name;
        if (o.level == 1) o.text = shown_name;
      }
  }
  back();
  return Rename::renamed;
}

// An index outside the list changes nothing and gives an ok status. The first row that fails ends
// the work before the reload, so the nodes then stay as they were.
xbase::Status CategoryTree::remove(int node) {
  if (node < 0 || node >= int(nodes_.size())) return xbase::Status();
  const TreeNode n = nodes_[size_t(node)];
  t_.clear_filter();
  t_.set_order("");
  const std::vector<uint32_t> rows = rows_where(t_, [&](const xbase::RecordRef& r) {
    if (field_of(r, "exp1", kNameWidth) != n.main) return false;
    return n.level == 1 || field_of(r, "exp2", kNameWidth) == n.sub;
  });
  for (uint32_t recno : rows) {
    xbase::Status s = t_.go(recno);
    if (s.ok()) s = t_.mark_deleted();
    if (!s.ok()) return s;
  }
  cnextkey_ = QStringLiteral("0");
  return load();
}

bool CategoryTree::position(int node) {
  if (node < 0 || node >= int(nodes_.size())) return false;
  t_.clear_filter();
  t_.set_order("code2");
  const std::string key = code2_of(nodes_[size_t(node)].key());
  t_.seek(key);
  if (!t_.found()) t_.seek_nearest(key);
  // The nearest row is missing when the key sorts after every code2 in the table.
  return !t_.eof() && t_.recno() != 0;
}

}  // namespace velmo::expense
