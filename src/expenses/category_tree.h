// The expense category tree over the category table `expmoney`, without a
// window: what the tree window `lexpt` shows and does.
//
// Categories have up to three levels (main item, sub-item, detail item);
// the tree shows the first two. Loading walks the table in `code1` order,
// makes a level-1 node each time the main name changes and a level-2 node
// each time a non-blank sub name changes, numbers the nodes 1, 2, 3 ... and
// writes each row's node key (number + "_", right-aligned in four
// characters) into `code2`. Rows with a blank main name are marked deleted
// on the way. Main items whose rows are not next to each other in code
// order come out as separate nodes.
//
// Codes (`code1`) are two digits per level. A new main item takes the
// smallest main number no row uses, its own row being NN0101; a new sub-item
// takes the smallest sub number its main item's rows leave free (from 02 on,
// since the main row holds 01). Numbers above 99 are never made.
//
// Renaming rewrites the name in every row of the main item (or of the main
// and sub pair); a name that a sibling already carries, or an empty name, is
// refused. Deleting marks every row of the category deleted (its sub and
// detail rows included) and loads the tree again, which renumbers the
// nodes. Ledger and plan rows keep the names they were booked with.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace velmo::expense {

struct TreeNode {
  int number = 0;     // 1, 2, 3 ... in the order of creation
  int level = 1;      // 1 main item, 2 sub-item
  int parent = -1;    // index of the main node of a sub-item
  QString text;       // the trimmed name shown
  std::string main;   // the main name as stored (20 bytes)
  std::string sub;    // the sub name as stored (20 bytes); blank on main nodes

  QString key() const { return QString::number(number) + QLatin1Char('_'); }
};

// "12_" -> " 12_": a node key as `code2` holds it.
std::string code2_of(const QString& key);

class CategoryTree {
 public:
  // The cursor is the categories' view; it must outlive the tree.
  explicit CategoryTree(xbase::Cursor& expmoney);

  // Builds the nodes from the table (see above). The table is left in
  // `code1` order, without filter, on its first row.
  xbase::Status load();

  const std::vector<TreeNode>& nodes() const { return nodes_; }
  // The key of the most recently created node ("0" before any).
  const QString& cnextkey() const { return cnextkey_; }
  // "main" or "main/sub".
  QString full_path(int node) const;

  // Appends a main item ("type" + key) and its node; the index of the new
  // node, nullopt when every main number up to 99 is in use.
  std::optional<int> add_main();
  // Appends a sub-item ("item" + key) under the main node `selected`;
  // nullopt for a sub node, a bad index or when sub numbers run out.
  std::optional<int> add_sub(int selected);

  enum class Rename { renamed, refused };
  // Renames the node's category to `text` (trimmed, cut to 20 bytes).
  // Refused, nothing changed, for an empty name or one that another
  // category of the same parent already carries.
  Rename rename(int node, const QString& text);

  // Marks every row of the node's category deleted and loads again.
  xbase::Status remove(int node);

  // A node click: the table drops its filter, takes the order `code2` and
  // stands on the node's first row (the nearest following row when none
  // carries the key). False when it is left on no row.
  bool position(int node);

 private:
  int next_number() const;
  int main_number_of(int node);

  xbase::Cursor& t_;
  std::vector<TreeNode> nodes_;
  QString cnextkey_ = QStringLiteral("0");
};

}  // namespace velmo::expense
