// An installation made before tag id existed: work and card with only their
// old tags get it at the next start, built over their rows; a table another
// process holds is left for a later start.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "datastore/catalogue/catalogue.h"
#include "datastore/upgrade/added_tags.h"
#include "xbase/table.h"

namespace velmo {
namespace {

namespace fs = std::filesystem;

struct Folder {
  fs::path dir = fs::temp_directory_path() / ("upgrade-" + std::to_string(std::random_device{}()));
  Folder() { fs::create_directories(dir); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// work and card as an older installation has them: the catalogue's fields,
// the old tags only, a few rows.
void make_old(const std::string& program_dir) {
  for (const char* name : {"work", "card"}) {
    catalogue::TableDef def = *catalogue::find(name);
    def.tags.resize(1);
    ASSERT_TRUE(catalogue::create(def, catalogue::folder_path(def.folder, program_dir)).ok());
    auto t = xbase::open_table(catalogue::table_path(def, program_dir));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(*t);
    for (int i = 0; i < 50; ++i)
      ASSERT_TRUE(c.append({xbase::FieldValue::of_text("id1", "000001"),
                            xbase::FieldValue::of_text("id2", "00000" + std::to_string(i % 7)),
                            xbase::FieldValue::of_text("ymd", "2024.01." + std::to_string(10 + i % 13)),
                            xbase::FieldValue::of_text("workno", "   " + std::to_string(1 + i % 9))})
                      .ok());
  }
}

std::vector<std::string> names(const std::vector<upgrade::MissingTag>& m) {
  std::vector<std::string> out;
  for (auto& x : m) out.push_back(x.table + "." + x.tag);
  return out;
}

TEST(upgrade_added_tags, AnOlderInstallationGetsTheNewTagsBuiltOverItsRows) {
  Folder f;
  const std::string dir = f.dir.string();
  make_old(dir);
  EXPECT_EQ(names(upgrade::missing_tags(dir)), (std::vector<std::string>{"work.id", "card.id"}));
  std::vector<int> progress;
  ASSERT_TRUE(upgrade::add_tags(dir, upgrade::missing_tags(dir), [&](int done, int) { progress.push_back(done); }).ok());
  EXPECT_EQ(progress, (std::vector<int>{1, 2}));
  EXPECT_TRUE(upgrade::missing_tags(dir).empty());
  // The new tag holds every row, in its order.
  auto t = xbase::open_table(dir + "/workdata/work.dbf");
  ASSERT_TRUE(t.ok());
  xbase::Cursor c(*t);
  ASSERT_TRUE(c.set_order("id").ok());
  int n = 0;
  std::string before = "\xff";
  for (c.first(); !c.eof(); c.next(), ++n) {
    EXPECT_LE(c.key(), before);  // descending
    before = c.key();
  }
  EXPECT_EQ(n, 50);
}

TEST(upgrade_added_tags, ATableInUseIsLeftForALaterStart) {
  Folder f;
  const std::string dir = f.dir.string();
  make_old(dir);
  // Held open shared, so the step's exclusive open fails as it does while
  // another workstation has the table open.
  {
    auto held = xbase::open_table(dir + "/workdata/card.dbf");
    ASSERT_TRUE(held.ok());
    EXPECT_EQ(upgrade::add_tags(dir, {{"card", "id"}, {"work", "id"}}).code(), xbase::Code::locked);
    (*held)->close();
  }
  EXPECT_EQ(names(upgrade::missing_tags(dir)), (std::vector<std::string>{"card.id"}));
}

}  // namespace
}  // namespace velmo
