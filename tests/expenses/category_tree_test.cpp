// The category tree: loading, codes of new items, renaming and deleting.
#include <gtest/gtest.h>

#include "expenses/category_tree.h"
#include "expenses/fixture.h"

namespace velmo::expense {
namespace {

using testing::b;
using testing::category;
using testing::text;

// Flattens the tree to one string per node in node order, with level 2 indented by two spaces: a
// sub-item with key 2_ becomes "  급여=2_". One list comparison then checks names, levels, order and
// keys together.
QStringList node_texts(const CategoryTree& t) {
  QStringList out;
  for (const TreeNode& n : t.nodes()) out << QString(n.level == 2 ? "  " : "") + n.text + "=" + n.key();
  return out;
}

// code1 -> code2 of every row, in code order.
std::map<std::string, std::string> code2s(xbase::Cursor& c) {
  // Switches the cursor to code1 order and leaves it at the end, so a caller must position it
  // again before reading a row. Two rows with the same code1 would fall together into one entry.
  std::map<std::string, std::string> out;
  c.set_order("code1");
  for (c.first(); !c.eof(); c.next()) out[c.text("code1")] = c.text("code2");
  return out;
}

// With nothing loaded the last key given out is 0_, so the first item gets 1_. Its name is "type"
// plus that key, and code2 stores the key padded to four characters, "  1_".
TEST(expenses_CategoryTree, EmptyTableGivesEmptyTreeAndFirstMainItemIsType1) {
  testing::Folder f;
  CategoryTree tree(*f.views.expmoney);
  ASSERT_TRUE(tree.load().ok());
  EXPECT_TRUE(tree.nodes().empty());
  EXPECT_EQ(tree.cnextkey(), "0_");
  auto n = tree.add_main();
  ASSERT_TRUE(n);
  EXPECT_EQ(tree.nodes()[size_t(*n)].key(), "1_");
  xbase::Cursor& c = *f.views.expmoney;
  c.set_order("code1");
  c.first();
  EXPECT_EQ(text(c, "exp1"), "type1_");
  EXPECT_EQ(c.text("code1"), "010101");
  EXPECT_EQ(c.text("code2"), "  1_");
}

// Nodes are numbered in code order while their keys are written into code2. The detail row 010202
// makes no node and shares 2_ with its sub-item 010201. The blank-main row 015001 uses up no
// number, so 재료비 gets 3_.
TEST(expenses_CategoryTree, LoadNumbersNodesRewritesCode2AndDropsBlankMainRows) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "인건비", "", "", "010101");
  category(c, "인건비", "급여", "", "010201");
  category(c, "인건비", "급여", "보너스", "010202");
  category(c, "", "버려진", "", "015001");  // main item blanked in the grid
  category(c, "재료비", "", "", "020101");
  category(c, "재료비", "샴푸", "", "020201");
  // Record 1 is the first row added, 010101; its key must come out as "  1_" again.
  c.go(1);
  c.set_text("code2", " 99_");  // stale key from an earlier load
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  EXPECT_EQ(node_texts(tree), QStringList({"인건비=1_", "  급여=2_", "재료비=3_", "  샴푸=4_"}));
  EXPECT_EQ(tree.cnextkey(), "4_");
  EXPECT_EQ(tree.full_path(3), "재료비/샴푸");
  const auto keys = code2s(c);
  const std::map<std::string, std::string> want{
      {"010101", "  1_"}, {"010201", "  2_"}, {"010202", "  2_"}, {"020101", "  3_"}, {"020201", "  4_"}};
  EXPECT_EQ(keys, want);  // the blank-main row is gone
}

// Rows 010201 and 020101 follow each other with the same exp2, so comparing sub names alone would
// miss the change. The main item has to be compared too. B has no row of its own here: its single
// row yields both the main node 3_ and the sub node 4_.
TEST(expenses_CategoryTree, SameSubNameUnderTwoMainItemsShowsUnderBoth) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "A", "기타", "", "010201");  // last sub of A
  category(c, "B", "기타", "", "020101");  // first row of B, same sub name
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  EXPECT_EQ(node_texts(tree), QStringList({"A=1_", "  기타=2_", "B=3_", "  기타=4_"}));
  // A click on B's 기타 lands on B's row.
  ASSERT_TRUE(tree.position(3));
  EXPECT_EQ(text(c, "exp1"), "B");
  EXPECT_EQ(item_key(c), b("B").append(19, ' ') + b("기타").append(16, ' '));
}

// A new main node starts whenever exp1 differs from the row before, not once per distinct name. A,
// B, A therefore gives three main nodes, and the last row adds x below the second A.
TEST(expenses_CategoryTree, MainItemsApartInCodeOrderAreSeparateNodes) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "B", "", "", "020101");
  category(c, "A", "x", "", "030101");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  EXPECT_EQ(node_texts(tree), QStringList({"A=1_", "B=2_", "A=3_", "  x=4_"}));
}

struct CodeCase {
  const char* name;
  std::vector<const char*> codes;  // rows of main item "M" (main numbers vary)
  const char* want;                // the new row's code1, "" for none
};

// Carries no state of its own; the test body builds a new folder for each case.
class expenses_NewMainCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(expenses_NewMainCode, SmallestFreeMainNumber) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  int k = 0;
  // The names M0, M1 and so on differ, so each row is a main item of its own.
  for (const char* code : GetParam().codes) category(c, "M" + QString::number(k++), "", "", code);
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  auto n = tree.add_main();
  // Looks at the first character: an empty want means that no number is free and add_main must
  // return nothing.
  if (!*GetParam().want) {
    EXPECT_FALSE(n);
    return;
  }
  ASSERT_TRUE(n);
  // Read without moving the cursor, so add_main must leave it on the new row.
  EXPECT_EQ(c.text("code1"), GetParam().want);
}

// The returned pointers point into the static strings, which must outlive the test registration.
// They are collected in a second loop because a growing vector moves its strings. A second call
// would clear the strings and invalidate the pointers from the first.
std::vector<const char*> all_mains() {
  static std::vector<std::string> codes;
  codes.clear();
  for (int i = 1; i <= 99; ++i) codes.push_back((i < 10 ? "0" : "") + std::to_string(i) + "0101");
  std::vector<const char*> out;
  for (auto& s : codes) out.push_back(s.c_str());
  return out;
}

// The first two digits of code1 are the main number. In gap, 01, 02 and 04 are taken, so 03 is
// next. In subrows_count, 010201 occupies 01 although no 010101 row exists, so the result is again
// 03. In full, 01 to 99 are used up. The case names become part of the test names, so they may
// hold letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Codes, expenses_NewMainCode,
                         ::testing::Values(CodeCase{"empty", {}, "010101"},
                                           CodeCase{"gap", {"010101", "020101", "040101"}, "030101"},
                                           CodeCase{"subrows_count", {"010201", "020101"}, "030101"},
                                           CodeCase{"full", all_mains(), ""}),
                         [](const auto& i) { return std::string(i.param.name); });

// The middle two digits number the sub-items, and 01 belongs to the main row. A has no sub-item
// and gets 02; B has 02 and 04 and gets the gap 03.
TEST(expenses_CategoryTree, SubItemsNumberFrom02AndOnlyUnderMainNodes) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "B", "", "", "020101");
  category(c, "B", "s1", "", "020201");
  category(c, "B", "s3", "", "020401");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  auto a_sub = tree.add_sub(0);
  ASSERT_TRUE(a_sub);
  EXPECT_EQ(c.text("code1"), "010201");
  EXPECT_EQ(text(c, "exp1"), "A");
  EXPECT_EQ(text(c, "exp2"), "item" + tree.nodes()[size_t(*a_sub)].key());
  EXPECT_EQ(tree.nodes()[size_t(*a_sub)].key(), "5_");  // after the four loaded nodes
  EXPECT_EQ(c.text("code2"), "  5_");
  // Index 1 must still mean B after the first add, so the new node may not be inserted between A
  // and B.
  auto b_sub = tree.add_sub(1);
  ASSERT_TRUE(b_sub);
  EXPECT_EQ(c.text("code1"), "020301");
  EXPECT_FALSE(tree.add_sub(2));  // a sub node
  EXPECT_FALSE(tree.add_sub(-1));
}

// node is an index into the freshly loaded nodes, and renamed tells whether the new name should be
// accepted.
struct RenameCase {
  const char* name;
  int node;
  QString to;
  bool renamed;
};

class expenses_Renaming : public ::testing::TestWithParam<RenameCase> {};

TEST_P(expenses_Renaming, DuplicatesAmongSiblingsOnly) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "A", "s1", "", "010201");
  category(c, "A", "s1", "d", "010202");
  category(c, "A", "s2", "", "010301");
  category(c, "B", "", "", "020101");
  category(c, "B", "t", "", "020201");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());  // A=1 s1=2 s2=3 B=4 t=5
  const auto& p = GetParam();
  const QString before = tree.nodes()[size_t(p.node)].text;
  const auto r = tree.rename(p.node, p.to);
  // Folds the different ways of refusing into one, so a case does not tell which reason applied.
  EXPECT_EQ(r == CategoryTree::Rename::renamed, p.renamed);
  EXPECT_EQ(tree.nodes()[size_t(p.node)].text, p.renamed ? p.to.trimmed() : before);
  // Loading again takes the names from the table, which shows that the rows changed and not just
  // the node in memory.
  ASSERT_TRUE(tree.load().ok());
  QStringList names;
  for (const TreeNode& n : tree.nodes()) names << n.text;
  if (p.renamed)
    EXPECT_TRUE(names.contains(p.to.trimmed()));
  else
    EXPECT_TRUE(names.contains(before));
  EXPECT_EQ(c.order(), "CODE1");
}

// Names are compared after trimming and within the same parent: s1 may become t because t belongs
// to B, but not s2, its neighbour under A. An item is not its own duplicate, so s1 to s1 passes.
// Three spaces trim to nothing and are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, expenses_Renaming,
    ::testing::Values(RenameCase{"sub_to_sibling_refused", 1, "s2", false},
                      RenameCase{"sub_to_other_mains_sub_accepted", 1, "t", true},
                      RenameCase{"sub_to_itself_accepted", 1, "s1", true},
                      RenameCase{"sub_new_name_trimmed", 1, "  급여  ", true},
                      RenameCase{"main_to_other_main_refused", 0, "B", false},
                      RenameCase{"main_new_name", 0, "인건비", true},
                      RenameCase{"empty_refused", 0, "   ", false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(expenses_CategoryTree, RenamingASubItemRenamesItsDetailRowsToo) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "A", "s1", "", "010201");
  category(c, "A", "s1", "d", "010202");
  category(c, "B", "s1", "", "020101");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  ASSERT_EQ(tree.rename(1, "급여"), CategoryTree::Rename::renamed);
  std::map<std::string, QString> sub;
  // The map is keyed by code1, so the order in which rename leaves the cursor does not matter.
  for (c.first(); !c.eof(); c.next()) sub[c.text("code1")] = text(c, "exp2");
  EXPECT_EQ(sub["010201"], "급여");
  EXPECT_EQ(sub["010202"], "급여");
  EXPECT_EQ(sub["020101"], "s1");  // another main item's sub-item keeps its name
}

// Before the removal B is 3_ and t is 4_; afterwards they are 1_ and 2_, both in the tree and in
// code2. Bookings under the removed item stay in their two tables, although their code 010202 no
// longer exists among the categories.
TEST(expenses_CategoryTree, DeletingAMainItemTakesItsRowsAndRenumbers) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "A", "s1", "", "010201");
  category(c, "A", "s1", "d", "010202");
  category(c, "B", "", "", "020101");
  category(c, "B", "t", "", "020201");
  testing::booking(*f.views.expdmoney, "2026.01.05", "A", "s1", "d", 1000, "010202");
  testing::booking(*f.views.exppmoney, "2026.01.05", "A", "s1", "d", 1000, "010202");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  ASSERT_TRUE(tree.remove(0).ok());
  EXPECT_EQ(node_texts(tree), QStringList({"B=1_", "  t=2_"}));
  const auto keys = code2s(c);
  const std::map<std::string, std::string> want{{"020101", "  1_"}, {"020201", "  2_"}};
  EXPECT_EQ(keys, want);
  f.views.expdmoney->first();
  EXPECT_FALSE(f.views.expdmoney->eof());
  f.views.exppmoney->first();
  EXPECT_FALSE(f.views.exppmoney->eof());
}

// The detail row 010202 goes along with s1; if it stayed, s1 would still show as a node. s2 moves
// up from 3_ to 2_.
TEST(expenses_CategoryTree, DeletingASubItemKeepsItsMainItem) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "A", "s1", "", "010201");
  category(c, "A", "s1", "d", "010202");
  category(c, "A", "s2", "", "010301");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  ASSERT_TRUE(tree.remove(1).ok());
  EXPECT_EQ(node_texts(tree), QStringList({"A=1_", "  s2=2_"}));
}

TEST(expenses_CategoryTree, ClickOnANodeWithoutRowsLandsOnTheNextRow) {
  testing::Folder f;
  xbase::Cursor& c = *f.views.expmoney;
  category(c, "A", "", "", "010101");
  category(c, "B", "", "", "020101");
  CategoryTree tree(c);
  ASSERT_TRUE(tree.load().ok());
  // Record 1 is A's row. The padding makes text order match number order: "  1_", "  2_", " 50_".
  // With A's row moved to the end, the search for "  1_" finds no match and stops at B.
  c.go(1);
  c.set_text("code2", " 50_");  // the row lost its node's key
  ASSERT_TRUE(tree.position(0));
  EXPECT_EQ(text(c, "exp1"), "B");  // "  2_" follows "  1_"
}

}  // namespace
}  // namespace velmo::expense
