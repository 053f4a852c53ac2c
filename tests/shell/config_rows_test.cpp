// Window positions and the postal memory as rows of the real `config` table.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"
#include "shell/config_rows_table.h"

namespace {

// Each test works on its own empty config table, built from the catalogue in a temporary folder.
// The tests write through rows, which uses the cursor opened here, and stored() looks at the same
// table through a second cursor.
class shell_config_rows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(velmo::catalogue::create(*velmo::catalogue::find("config"), tmp.path().toStdString()).ok());
    auto t = xbase::open_table(tmp.path().toStdString() + "/config.dbf");
    ASSERT_TRUE(t.ok());
    table = t.value();
    cursor.emplace(table);
    ASSERT_TRUE(cursor->set_order("config").ok());
    rows = std::make_unique<velmo::TableConfigRows>(*cursor);
  }
  void TearDown() override {
    // Taken down in reverse of set-up, since rows was built on the cursor and the cursor on the
    // table. The table is null when an assertion in SetUp stopped it early, because TearDown still
    // runs then.
    rows.reset();
    cursor.reset();
    if (table) table->close();
  }
  std::vector<std::string> stored() {
    std::vector<std::string> out;
    xbase::Cursor c(table);
    for (c.first(); !c.eof(); c.next())
      out.push_back(c.text("id1") + "|" + c.text("item1") + "|" + c.text("item2") + "|" + c.text("itemdct") + "|" +
                    c.text("itemid"));
    return out;
  }

  QTemporaryDir tmp;
  std::shared_ptr<xbase::Table> table;
  std::optional<xbase::Cursor> cursor;
  std::unique_ptr<velmo::TableConfigRows> rows;
};

// Needs s no longer than w: the subtraction is unsigned and would wrap to a huge count. "desk1"
// gets 15 blanks.
std::string pad(const std::string& s, size_t w = 20) { return s + std::string(w - s.size(), ' '); }

TEST_F(shell_config_rows, window_rows_are_kept_per_workstation_and_rewritten) {
  EXPECT_FALSE(rows->window_position("desk1", "member1"));
  ASSERT_TRUE(rows->set_window_position("desk1", "member1", {120, 45}));
  ASSERT_TRUE(rows->set_window_position("desk2", "member1", {7, 8}));
  ASSERT_TRUE(rows->set_window_position("desk1", "member1", {300, 200}));  // rewritten, not added
  EXPECT_EQ(rows->window_position("desk1", "member1"), (velmo::settings::WindowPosition{300, 200}));
  EXPECT_EQ(rows->window_position("desk2", "member1"), (velmo::settings::WindowPosition{7, 8}));
  const auto s = stored();
  ASSERT_EQ(s.size(), 2u);
  // Numbers are stored as text with a leading blank, so 300 is " 300" plus 16 blanks.
  EXPECT_EQ(s[0], "y |" + pad("desk1") + "|" + pad("member1") + "|" + pad(" 300") + "|" + pad(" 200"));
}

TEST_F(shell_config_rows, a_longer_window_key_is_not_taken_for_a_shorter_one) {
  // The longer key goes in first, so a lookup matching only the start of the key would wrongly
  // find it for member1.
  ASSERT_TRUE(rows->set_window_position("desk1", "member11", {1, 2}));
  EXPECT_FALSE(rows->window_position("desk1", "member1"));
  ASSERT_TRUE(rows->set_window_position("desk1", "member1", {3, 4}));
  EXPECT_EQ(rows->window_position("desk1", "member11"), (velmo::settings::WindowPosition{1, 2}));
  EXPECT_EQ(rows->window_position("desk1", "member1"), (velmo::settings::WindowPosition{3, 4}));
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(shell_config_rows, postal_rows_keep_leading_blanks_and_korean_text) {
  EXPECT_FALSE(rows->postal_row(1));
  ASSERT_TRUE(rows->set_postal_row(1, {" 3", "", ""}));
  ASSERT_TRUE(rows->set_postal_row(4, {"", QString::fromUtf8("청운동"), "    03047"}));
  EXPECT_EQ(rows->postal_row(1)->item2, " 3");
  EXPECT_EQ(rows->postal_row(4)->itemdct, QString::fromUtf8("청운동"));
  // The leading blanks written to itemid are gone on reading, while item2 above keeps its own.
  EXPECT_EQ(rows->postal_row(4)->itemid, "03047");
  ASSERT_TRUE(rows->set_postal_row(1, {" 4", "", ""}));
  EXPECT_EQ(rows->postal_row(1)->item2, " 4");
  const auto s = stored();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].substr(0, 3), "p |");
  // Compared as CP949 bytes: four Korean syllables of two bytes and one digit make 9, leaving 11
  // to fill.
  EXPECT_EQ(s[0].substr(3, 20), velmo::cp949::pad(velmo::cp949::to_std(QString::fromUtf8("우편번호1")), 20));
}

}  // namespace
