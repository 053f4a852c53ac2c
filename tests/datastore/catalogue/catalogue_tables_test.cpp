// The catalogue against real files: every table is created from its field
// rows, opened again, and must come back with exactly the fields and tags the
// system relies on; the tags must order and find rows as the screens expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using namespace velmo;

namespace {

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can have for bytes from 0x80 up;
  // hence the cast.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Gives each test a folder of its own on disk, made before it runs and removed after it, so that
// tables of the same name in different tests never meet.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test name make the folder easy to recognise; the random number keeps two runs at
    // the same time apart.
    dir_ = fs::temp_directory_path() / ("catalogue_" + std::string(info->test_suite_name()) + "_" + info->name() +
                                        "_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // The form with an error code does not throw. A folder that cannot be removed, for example
    // because a failed test left a table open, must not hide that test's own result.
    fs::remove_all(dir_, ec);
  }
  std::string dir() const { return dir_.string(); }
  // Reports a failed open and returns null. The check is not fatal because the fatal ones work
  // only in functions that return nothing, so a test that cannot go on without the table has to
  // check the pointer itself.
  std::shared_ptr<xbase::Table> open(const std::string& name, xbase::Share share = xbase::Share::shared) {
    auto t = xbase::open_table((dir_ / (name + ".dbf")).string(), {share, false});
    EXPECT_TRUE(t.ok()) << name << ": " << t.status().to_string();
    return t.ok() ? t.value() : nullptr;
  }

  fs::path dir_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Every table, created and opened again.

using CatalogueCreate = Scratch;

TEST_F(CatalogueCreate, EveryTableComesBackWithItsFieldsAndTags) {
  // With an empty catalogue the loop below would check nothing and still pass.
  ASSERT_FALSE(catalogue::tables().empty());
  for (const auto& def : catalogue::tables()) {
    SCOPED_TRACE(def.name);
    ASSERT_TRUE(catalogue::create(def, dir()).ok());
    // The definition itself says which files belong to the table, so an index or memo file is
    // asked for only where there are tags or a memo field.
    for (const auto& ext : def.file_extensions()) EXPECT_TRUE(fs::exists(dir_ / (def.name + ext))) << ext;
    auto table = open(def.name);
    // Fatal, and so it ends the whole loop: the tables after a failing one are not checked in that
    // run.
    ASSERT_TRUE(table);
    EXPECT_FALSE(table->read_only()) << table->read_only_reason();

    const auto& fields = table->fields();
    // The counts must agree before the loop uses one index for both lists.
    ASSERT_EQ(fields.size(), def.fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      SCOPED_TRACE(def.fields[i].name);
      // The catalogue writes names and types in small letters, while an opened table gives them
      // back in capitals, so the expected side is raised first.
      EXPECT_EQ(fields[i].name, upper(def.fields[i].name));
      EXPECT_EQ(fields[i].type, std::toupper(def.fields[i].type));
      // A memo field holds only a pointer into the memo file. Its width belongs to the table
      // format, so it is not compared with the catalogue's.
      if (def.fields[i].type != 'm') {
        EXPECT_EQ(fields[i].width, def.fields[i].width);
      }
      EXPECT_EQ(fields[i].decimals, def.fields[i].decimals);
    }

    const auto tags = table->tags();
    ASSERT_EQ(tags.size(), def.tags.size());
    // Tags are compared by position, so a tag built in another order fails even when name and key
    // are right.
    for (size_t i = 0; i < tags.size(); ++i) {
      SCOPED_TRACE(def.tags[i].name);
      EXPECT_EQ(tags[i].name, upper(def.tags[i].name));
      EXPECT_TRUE(xbase::same_name(tags[i].key, def.tags[i].key)) << tags[i].key;
      EXPECT_EQ(tags[i].descending, def.tags[i].descending);
    }
    // A new table is empty, and appending a row works on every one.
    auto count = table->record_count();
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.value(), 0u);
    // Appending goes through the tags as well, so this also shows that each key can be worked out
    // for a blank row.
    xbase::Cursor cur(table);
    EXPECT_TRUE(cur.append_blank().ok());
    EXPECT_TRUE(table->close().ok());
  }
}

TEST_F(CatalogueCreate, AnExistingTableIsNotReplacedUnlessAsked) {
  // Runs create three times over the same files: new, refused, and replacing. The one customer row
  // shows whether the data was touched.
  const auto& def = *catalogue::find("member1");
  ASSERT_TRUE(catalogue::create(def, dir()).ok());
  {
    // The table is closed at the end of the block, so that the next create meets files on disk and
    // not a table still in use.
    auto t = open("member1");
    xbase::Cursor cur(t);
    ASSERT_TRUE(cur.append_blank().ok());
    ASSERT_TRUE(cur.set_text("id1", "000001").ok());
    ASSERT_TRUE(t->close().ok());
  }
  // Without a third argument an existing table is left alone, and the code "exists" lets a caller
  // tell this from a real failure.
  const xbase::Status again = catalogue::create(def, dir());
  EXPECT_EQ(again.code(), xbase::Code::exists);
  {
    auto t = open("member1");
    EXPECT_EQ(t->record_count().value(), 1u) << "the customer row must survive a refused create";
    ASSERT_TRUE(t->close().ok());
  }
  // Replacing starts again from an empty table; the rows are not carried over.
  ASSERT_TRUE(catalogue::create(def, dir(), catalogue::Existing::replace).ok());
  auto t = open("member1");
  EXPECT_EQ(t->record_count().value(), 0u);
  ASSERT_TRUE(t->close().ok());
}

TEST_F(CatalogueCreate, LeftoverIndexAndMemoFilesOfALostTableAreNotTakenOver) {
  // worker's .cdx and .fpt, renamed to member2, stand where a lost member2
  // table was; member2 itself has neither.
  ASSERT_TRUE(catalogue::create(*catalogue::find("worker"), dir()).ok());
  fs::rename(dir_ / "worker.cdx", dir_ / "member2.cdx");
  fs::rename(dir_ / "worker.fpt", dir_ / "member2.fpt");
  ASSERT_TRUE(catalogue::create(*catalogue::find("member2"), dir()).ok());
  // member2 has no tags and no memo field, so its only file is the .dbf. An index file of the same
  // name left beside it would be taken for its own, with the tags code1, code2 and name of worker,
  // which is why create has to clear both leftovers away.
  EXPECT_FALSE(fs::exists(dir_ / "member2.cdx"));
  EXPECT_FALSE(fs::exists(dir_ / "member2.fpt"));
  auto t = open("member2");
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->tags().empty());
  // The fields must be the seven of member2 and not the eleven of worker.
  EXPECT_EQ(t->fields().size(), 7u);
}

TEST_F(CatalogueCreate, MakesTheFolderWhenMissing) {
  const std::string sub = (dir_ / "basedata").string();
  // SetUp makes only the outer folder; basedata does not exist until create makes it.
  ASSERT_TRUE(catalogue::create(*catalogue::find("tel"), sub).ok());
  EXPECT_TRUE(fs::exists(dir_ / "basedata" / "tel.dbf"));
  EXPECT_TRUE(fs::exists(dir_ / "basedata" / "tel.cdx"));
}

TEST_F(CatalogueCreate, AMemoTableIsUnusableWithoutItsMemoFile) {
  for (const char* name : {"worker", "daymemo"}) {
    SCOPED_TRACE(name);
    const auto& def = *catalogue::find(name);
    ASSERT_TRUE(def.has_memo());
    ASSERT_TRUE(catalogue::create(def, dir()).ok());
    ASSERT_TRUE(fs::exists(dir_ / (std::string(name) + ".fpt")));
    // The rows hold only pointers into the .fpt, so without it the memo texts are gone. The open
    // must fail instead of showing a table with empty memos.
    fs::remove(dir_ / (std::string(name) + ".fpt"));
    // Opened directly and not through the fixture's open(), which would report the expected
    // failure as an error.
    auto t = xbase::open_table((dir_ / (std::string(name) + ".dbf")).string());
    EXPECT_FALSE(t.ok()) << "opened without its memo file";
  }
}

// ---------------------------------------------------------------------------
// Spot values of the field lists.

struct FieldCase {
  // One expected field: its table, its place in the row, and its name, type and size written in
  // small letters as the catalogue has them.
  const char* table;
  int position;  // from 1
  const char* name;
  char type;
  int width;
  int decimals;
};

// Needs no folder, since these tests read only the definitions in memory.
class CatalogueFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CatalogueFields, FieldStandsWhereTheSystemExpectsIt) {
  const FieldCase& c = GetParam();
  const catalogue::TableDef* def = catalogue::find(c.table);
  ASSERT_TRUE(def);
  // Guards the index below: a list that has become too short must fail here and not be read past
  // its end.
  ASSERT_GE(int(def->fields.size()), c.position);
  // Positions count from 1 and the list from 0, so position 13 of member1, "bounus", is element
  // 12.
  const xbase::FieldSpec& f = def->fields[size_t(c.position - 1)];
  EXPECT_EQ(f.name, c.name);
  EXPECT_EQ(f.type, c.type);
  if (c.type != 'm') {
    EXPECT_EQ(f.width, c.width);
  }
  EXPECT_EQ(f.decimals, c.decimals);
  // The addresses are compared, not the contents: the lookup must return the entry in the
  // definition's own list. Raising the name first shows that case plays no part.
  EXPECT_EQ(def->field(upper(c.name)), &f) << "field lookup ignores case";
}

// In a numeric field the width includes the decimal point and the decimals. The quantity of
// order2, with width 4 and one decimal, therefore holds at most 99.9 when positive, not 9999.9.
INSTANTIATE_TEST_SUITE_P(
    Spots, CatalogueFields,
    ::testing::Values(FieldCase{"config", 1, "id1", 'c', 2, 0}, FieldCase{"config", 5, "itemid", 'c', 20, 0},
                      FieldCase{"member1", 3, "name", 'c', 10, 0}, FieldCase{"member1", 6, "post", 'c', 7, 0},
                      FieldCase{"member1", 13, "bounus", 'n', 7, 0}, FieldCase{"member1", 14, "remake", 'n', 2, 0},
                      FieldCase{"tel", 3, "ddd", 'c', 3, 0}, FieldCase{"member2", 7, "photo", 'c', 20, 0},
                      FieldCase{"menulist", 1, "sort", 'c', 1, 0}, FieldCase{"menulist", 6, "point", 'n', 3, 0},
                      FieldCase{"order2", 3, "quantity", 'n', 4, 1}, FieldCase{"inout", 6, "user", 'n', 9, 1},
                      FieldCase{"iodetail", 4, "used", 'n', 8, 1}, FieldCase{"posddds", 4, "id", 'c', 7, 0},
                      FieldCase{"posddds", 2, "posnum", 'c', 9, 0}, FieldCase{"adposddd", 3, "adress", 'c', 60, 0},
                      FieldCase{"hancode", 2, "code", 'c', 16, 0}, FieldCase{"work", 1, "id1", 'c', 6, 0},
                      FieldCase{"work", 5, "service", 'n', 1, 0}, FieldCase{"work", 11, "done", 'n', 1, 0},
                      FieldCase{"card", 8, "use", 'n', 7, 0}, FieldCase{"card", 10, "check", 'n', 1, 0},
                      FieldCase{"worker", 6, "adress", 'c', 71, 0}, FieldCase{"worker", 11, "memo", 'm', 4, 0},
                      FieldCase{"worktime", 3, "time2", 'c', 19, 0}, FieldCase{"preport", 4, "time3", 'c', 10, 0},
                      FieldCase{"preport", 6, "money", 'n', 8, 0}, FieldCase{"daymemo", 2, "memo", 'm', 4, 0},
                      FieldCase{"expdmoney", 7, "code", 'c', 6, 0}, FieldCase{"exppmoney", 5, "money", 'n', 8, 0},
                      FieldCase{"expmoney", 6, "code2", 'c', 4, 0}, FieldCase{"expmoney", 7, "id", 'n', 1, 0},
                      FieldCase{"expmoney", 8, "ymd", 'c', 10, 0}, FieldCase{"posddd2", 1, "adress", 'c', 20, 0}));

// The number of fields is checked for the whole table, so a field added at the end is noticed even
// when the spot values above still hold.
struct CountCase {
  const char* table;
  size_t fields;
  catalogue::Folder folder;
};

class CatalogueShape : public ::testing::TestWithParam<CountCase> {};

TEST_P(CatalogueShape, FieldCountAndFolder) {
  const catalogue::TableDef* def = catalogue::find(GetParam().table);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->fields.size(), GetParam().fields);
  EXPECT_EQ(def->folder, GetParam().folder);
}

using F = catalogue::Folder;
// A table that moves to another folder changes its path, and files already on disk would no longer
// be found there. The deletion log is not listed here; its folder is checked with the name lookup.
INSTANTIATE_TEST_SUITE_P(
    All, CatalogueShape,
    ::testing::Values(CountCase{"config", 5, F::program}, CountCase{"member1", 14, F::basedata},
                      CountCase{"tel", 5, F::basedata}, CountCase{"member2", 7, F::basedata},
                      CountCase{"menulist", 7, F::basedata}, CountCase{"order2", 3, F::basedata},
                      CountCase{"inout", 6, F::basedata}, CountCase{"iodetail", 4, F::basedata},
                      CountCase{"posddds", 4, F::basedata}, CountCase{"adposddd", 3, F::basedata},
                      CountCase{"hancode", 2, F::basedata}, CountCase{"work", 11, F::workdata},
                      CountCase{"card", 10, F::workdata}, CountCase{"worker", 11, F::basedata},
                      CountCase{"worktime", 5, F::workdata}, CountCase{"preport", 7, F::workdata},
                      CountCase{"daymemo", 2, F::workdata}, CountCase{"expdmoney", 7, F::workdata},
                      CountCase{"exppmoney", 7, F::workdata}, CountCase{"expmoney", 8, F::basedata},
                      CountCase{"posddd1", 4, F::program}, CountCase{"posddd2", 4, F::program},
                      CountCase{"posddd3", 4, F::program}));

// ---------------------------------------------------------------------------
// Tags, first contents, lookup, paths.

TEST(CatalogueTags, KeysAndBuildOrder) {
  struct Case {
    const char* table;
    // Kept as a list and not as a map, because the order of the tags is part of what is tested.
    std::vector<std::pair<std::string, std::string>> tags;  // name, key
  };
  // A key of several fields sorts by the first one and then by the next, and can be sought by its
  // beginning. "id1+id2+ymd+workno" of card thus finds all rows of one customer, in order of date
  // and visit number. An empty list states that the table has no index.
  const Case cases[] = {
      {"config", {{"config", "id1+item1+item2"}}},
      {"member1", {{"id", "id1+id2"}, {"name", "name"}}},
      {"tel", {{"id", "id1+id2"}}},
      {"member2", {}},
      {"menulist", {{"code", "sort+code1+code2"}}},
      {"card", {{"workno", "ymd+workno"}, {"id", "id1+id2+ymd+workno"}}},
      {"work", {{"ymd", "ymd"}, {"id", "id1+id2+ymd"}}},
      {"posddds", {{"pds", "id"}}},
      {"adposddd", {{"adpd", "posnum"}}},
      {"hancode", {{"hancode", "han"}}},
      {"worker", {{"code1", "code1"}, {"code2", "code2"}, {"name", "name"}}},
      {"worktime", {{"worktime", "time1"}}},
      {"preport", {{"preport", "time1"}}},
      {"daymemo", {{"daymemo", "date"}}},
      {"expdmoney", {{"expdmoney", "ymd+code+note"}}},
      {"exppmoney", {{"exppmoney", "ymd+code+note"}}},
      {"expmoney", {{"code1", "code1"}, {"code2", "code2"}, {"exp", "exp1+exp2+exp3"}}},
      {"order2", {}},
      {"inout", {}},
      {"iodetail", {}},
      {"posddd1", {{"pd1", "adress"}}},
      {"posddd3", {{"pd3", "adress"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const auto* def = catalogue::find(c.table);
    ASSERT_TRUE(def);
    // Fatal, since the loop below uses the same index for the expected tags and for the real ones.
    ASSERT_EQ(def->tags.size(), c.tags.size());
    for (size_t i = 0; i < c.tags.size(); ++i) {
      EXPECT_EQ(def->tags[i].name, c.tags[i].first);
      EXPECT_EQ(def->tags[i].key, c.tags[i].second);
      EXPECT_EQ(def->tags[i].descending, std::string(c.table) == "work") << "only work's tags run downwards";
    }
  }
}

TEST(CatalogueFirstContents, AlternativesInOrder) {
  using O = catalogue::Origin;
  struct Case {
    const char* table;
    // The sources are alternatives in order of preference, and the whole list is compared, so a
    // changed order fails as well as a missing entry.
    std::vector<O> first;
  };
  // menulist comes from a backup, else from the installed seed, else it starts empty. worker has
  // no installed seed between the two. adposddd, posddd2 and hancode name a single source and no
  // empty start, so an empty table is not an accepted substitute for them.
  const Case cases[] = {
      {"config", {O::empty}},
      {"member1", {O::backup, O::empty}},
      {"menulist", {O::backup, O::install, O::empty}},
      {"posddds", {O::backup, O::install, O::empty}},
      {"expmoney", {O::backup, O::install, O::empty}},
      {"adposddd", {O::address_build}},
      {"hancode", {O::shipped}},
      {"worker", {O::backup, O::empty}},
      {"daymemo", {O::backup, O::empty}},
      {"iodetail", {O::backup, O::empty}},
      {"posddd2", {O::address_build}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(catalogue::find(c.table)->first_contents, c.first);
  }
  // The memo file travels with exactly the two memo tables.
  std::set<std::string> with_memo;
  // Collected from the whole catalogue, so a memo field added to any other table shows up here
  // too.
  for (const auto& t : catalogue::tables())
    if (t.has_memo()) with_memo.insert(t.name);
  EXPECT_EQ(with_memo, (std::set<std::string>{"worker", "daymemo"}));
  // The .dbf is there in both cases; the .cdx comes with tags and the .fpt with a memo field.
  // worker has both and member2 neither.
  EXPECT_EQ(catalogue::find("worker")->file_extensions(), (std::vector<std::string>{".dbf", ".cdx", ".fpt"}));
  EXPECT_EQ(catalogue::find("member2")->file_extensions(), (std::vector<std::string>{".dbf"}));
}

TEST(CatalogueLookup, ByNameWithoutRegardToCase) {
  // Both spellings must lead to the same entry, which the equal addresses show.
  EXPECT_EQ(catalogue::find("MENULIST"), catalogue::find("menulist"));
  EXPECT_EQ(catalogue::find("Work")->name, "work");
  EXPECT_EQ(catalogue::find("posDDD3")->name, "posddd3");
  // A name must match in full: "member" is only the beginning of member1, and "works" is longer
  // than work. "ltemp" is the name of the scratch table that browse_scratch defines when needed,
  // so it does not stand in the catalogue.
  for (const char* not_there : {"", "ltemp", "pdcuser", "tcuser", "menu", "member", "works"})
    EXPECT_EQ(catalogue::find(not_there), nullptr) << not_there;
  std::set<std::string> names;
  // insert reports false for a name already in the set, which is how a second definition of the
  // same table would be noticed.
  for (const auto& t : catalogue::tables()) EXPECT_TRUE(names.insert(t.name).second) << t.name << " twice";
  EXPECT_EQ(names.size(), 24u);  // the deletion log among them
  EXPECT_EQ(catalogue::find("delete")->folder, catalogue::Folder::workdata);
}

TEST(CataloguePaths, TablesLiveInTheirFolders) {
  const fs::path pd = fs::path("pd");
  // Compared as paths and not as strings, so the kind of separator makes no difference. The
  // program folder is the root itself, so config and posddd1 get no folder in between.
  EXPECT_EQ(fs::path(catalogue::table_path(*catalogue::find("config"), "pd")), pd / "config.dbf");
  EXPECT_EQ(fs::path(catalogue::table_path(*catalogue::find("member1"), "pd")), pd / "basedata" / "member1.dbf");
  EXPECT_EQ(fs::path(catalogue::table_path(*catalogue::find("card"), "pd")), pd / "workdata" / "card.dbf");
  EXPECT_EQ(fs::path(catalogue::table_path(*catalogue::find("posddd1"), "pd")), pd / "posddd1.dbf");
  EXPECT_EQ(fs::path(catalogue::folder_path(catalogue::Folder::temp, "pd")), pd / "temp");
}

// ---------------------------------------------------------------------------
// mkdbf

TEST(CatalogueMkdbf, FillsTheNamedRowAndGrowsTheList) {
  std::vector<xbase::FieldSpec> list;
  // Rows count from 1. Filling row 2 of an empty list makes it two long and leaves row 1 unfilled
  // until the call for "menu". Name and type are stored in small letters, whatever the caller
  // wrote.
  ASSERT_TRUE(catalogue::mkdbf(list, 2, "PRICE", 'N', 7).ok());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "price");
  EXPECT_EQ(list[1].type, 'n');
  EXPECT_EQ(list[1].width, 7);
  ASSERT_TRUE(catalogue::mkdbf(list, 1, "menu", 'c', 20).ok());
  EXPECT_EQ(list[0].name, "menu");
  ASSERT_TRUE(catalogue::mkdbf(list, 1, "stuffs", 'c', 20).ok()) << "a row can be filled again";
  EXPECT_EQ(list[0].name, "stuffs");
  // Filling row 1 again replaced it; it did not add a third row.
  EXPECT_EQ(list.size(), 2u);
}

TEST(CatalogueMkdbf, RefusesRowsNoTableCanHold) {
  struct Case {
    int row;
    const char* name;
    char type;
    int width;
    int decimals;
  };
  // Most cases lie just beyond a limit: row 0, a name of 11 letters where a DBF field name has at
  // most 10, a text width of 0 or 255, a numeric width of 0 or 21. A width of 4 with 3 decimals
  // leaves no place before the point: 4 - 3 - 1 = 0. Type 'd' is refused as well; the catalogue
  // keeps its dates as text.
  const Case cases[] = {
      {0, "id1", 'c', 6, 0},          {1, "", 'c', 6, 0},       {1, "toolongname", 'c', 6, 0},
      {1, "bad name", 'c', 6, 0},     {1, "ymd", 'd', 8, 0},    {1, "note", 'c', 0, 0},
      {1, "note", 'c', 255, 0},       {1, "note", 'c', 10, 1},  {1, "price", 'n', 0, 0},
      {1, "price", 'n', 21, 0},       {1, "qty", 'n', 4, 3},    {1, "qty", 'n', 4, -1},
      {1, "memo", 'm', 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.type + std::to_string(c.width) + "." + std::to_string(c.decimals));
    std::vector<xbase::FieldSpec> list(1);
    // A marked row shows that a refused call changes nothing: the list must neither grow nor lose
    // what row 1 held.
    list[0].name = "keep";
    const xbase::Status s = catalogue::mkdbf(list, c.row, c.name, c.type, c.width, c.decimals);
    EXPECT_EQ(s.code(), xbase::Code::invalid_argument);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "keep");
  }
}

// ---------------------------------------------------------------------------
// The per-workstation tables.

TEST(CatalogueTemporary, NamedAfterTheWorkstation) {
  // The letter before the workstation's name tells the two tables apart, "t" for the copy of work
  // and "w" for the expense report, so one workstation can have both and two workstations do not
  // share either.
  const auto t = catalogue::work_copy("kim");
  EXPECT_EQ(t.name, "tkim");
  EXPECT_EQ(t.folder, catalogue::Folder::program);
  EXPECT_TRUE(t.tags.empty());
  // The copy is compared with the catalogue's own work entry, so a field added there must appear
  // here too, in the same place.
  const auto& work = catalogue::find("work")->fields;
  ASSERT_EQ(t.fields.size(), work.size());
  for (size_t i = 0; i < work.size(); ++i) EXPECT_EQ(t.fields[i].name, work[i].name);

  const auto w = catalogue::expense_report("kim");
  EXPECT_EQ(w.name, "wkim");
  ASSERT_EQ(w.fields.size(), 10u);
  EXPECT_EQ(w.fields[0].name, "id");
  EXPECT_EQ(w.fields[5].name, "money1");
  // Wider than the money field of preport and exppmoney, which has 8 places.
  EXPECT_EQ(w.fields[5].width, 10);
  EXPECT_EQ(w.fields[8].name, "code");
  EXPECT_EQ(w.fields[9].name, "place");  // the row's place in the category tree
  ASSERT_EQ(w.tags.size(), 3u);
  EXPECT_EQ(w.tags[2].key, "place");
  EXPECT_EQ(w.tags[0].key, "exp1+exp2+exp3");
  EXPECT_EQ(w.tags[1].name, "code");
}

TEST_F(CatalogueCreate, ScratchCopyOfABrowsedTableHasItsFields) {
  ASSERT_TRUE(catalogue::create(*catalogue::find("inout"), dir()).ok());
  auto browsed = open("inout");
  // Built from the fields of the opened table and not from its catalogue entry, so it follows the
  // table as it is on disk.
  const auto scratch = catalogue::browse_scratch(browsed->fields());
  EXPECT_EQ(scratch.name, "ltemp");
  EXPECT_EQ(scratch.folder, catalogue::Folder::temp);
  const std::string temp = (dir_ / "temp").string();
  // The temp folder does not exist yet, and create makes it. Replacing is asked for because the
  // scratch table has one fixed name and an earlier one may still be there.
  ASSERT_TRUE(catalogue::create(scratch, temp, catalogue::Existing::replace).ok());
  auto t = xbase::open_table((dir_ / "temp" / "ltemp.dbf").string());
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.value()->fields().size(), browsed->fields().size());
  for (size_t i = 0; i < browsed->fields().size(); ++i) {
    // Both sides come from opened tables and are in capitals already, so neither is raised first.
    EXPECT_EQ(t.value()->fields()[i].name, browsed->fields()[i].name);
    EXPECT_EQ(t.value()->fields()[i].width, browsed->fields()[i].width);
    EXPECT_EQ(t.value()->fields()[i].decimals, browsed->fields()[i].decimals);
  }
  // Made again over the old one, once closed, each time a table is opened.
  ASSERT_TRUE(t.value()->close().ok());
  const xbase::Status again = catalogue::create(scratch, temp, catalogue::Existing::replace);
  EXPECT_TRUE(again.ok()) << again.to_string();
}

// ---------------------------------------------------------------------------
// The tags at work, as the screens use them.

TEST_F(CatalogueCreate, CustomerKeySeeksTheWholeKeyOrTheShop) {
  ASSERT_TRUE(catalogue::create(*catalogue::find("member1"), dir()).ok());
  auto t = open("member1");
  xbase::Cursor cur(t);
  // Appended out of key order on purpose: the record numbers 1 to 4 follow this list, so a result
  // in key order can be told from one in the order of entry.
  const std::pair<const char*, const char*> rows[] = {
      {"000777", "000010"}, {"000123", "000002"}, {"000123", "000001"}, {"000999", "000001"}};
  for (const auto& [id1, id2] : rows) {
    ASSERT_TRUE(cur.append_blank().ok());
    ASSERT_TRUE(cur.set_text("id1", id1).ok());
    ASSERT_TRUE(cur.set_text("id2", id2).ok());
  }
  // The tag was built with the table and has taken in each row as it was written; choosing it here
  // only sets the order that seek and the moves follow.
  ASSERT_TRUE(cur.set_order("id").ok());
  // The fields fill their places, so the key is simply both numbers joined: 000123 and 000002,
  // which is the second row appended.
  ASSERT_TRUE(cur.seek("000123000002").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(cur.recno(), 2u);
  // A key shorter than the tag's matches by its beginning. Records 2 and 3 both begin with 000123,
  // and the one that comes first by key is record 3, with 000001.
  ASSERT_TRUE(cur.seek("000123").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(cur.text("id2"), "000001") << "the shop's first customer in key order";
  // A key that is not there leaves the cursor at the end and not on the next larger one,
  // 000777000010, so a screen must check found() before it reads a field.
  ASSERT_TRUE(cur.seek("000123000003").ok());
  EXPECT_FALSE(cur.found());
  EXPECT_TRUE(cur.eof());
}

TEST_F(CatalogueCreate, WorkRunsFromTheNewestDate) {
  ASSERT_TRUE(catalogue::create(*catalogue::find("work"), dir()).ok());
  auto t = open("work");
  xbase::Cursor cur(t);
  for (const char* ymd : {"2024.03.01", "2025.01.15", "2023.12.31", "2024.11.30"}) {
    ASSERT_TRUE(cur.append_blank().ok());
    ASSERT_TRUE(cur.set_text("id1", "000001").ok());
    ASSERT_TRUE(cur.set_text("ymd", ymd).ok());
  }
  // The dates are text, but with the year first and leading zeros they sort as dates do. The tag
  // runs downwards, so first() stands on the newest one; without an order the rows would come as
  // they were appended.
  ASSERT_TRUE(cur.set_order("ymd").ok());
  std::vector<std::string> seen;
  for (cur.first(); !cur.eof(); cur.next()) seen.push_back(cur.text("ymd"));
  EXPECT_EQ(seen, (std::vector<std::string>{"2025.01.15", "2024.11.30", "2024.03.01", "2023.12.31"}));
}

TEST_F(CatalogueCreate, VisitKeyJoinsCardAndWork) {
  ASSERT_TRUE(catalogue::create(*catalogue::find("card"), dir()).ok());
  auto t = open("card");
  xbase::Cursor cur(t);
  // Appended as 10, 2, 1, so that neither the order of entry nor its reverse could be mistaken for
  // the order of the key without the record number below.
  for (const char* no : {"  10", "   2", "   1"}) {
    ASSERT_TRUE(cur.append_blank().ok());
    ASSERT_TRUE(cur.set_text("ymd", "2025.02.03").ok());
    ASSERT_TRUE(cur.set_text("workno", no).ok());
  }
  ASSERT_TRUE(cur.set_order("workno").ok());
  // The key is the date in ten places and the number right-aligned in four. The blanks before the
  // 2 are part of it; "2025.02.03" followed directly by "2" would not match.
  ASSERT_TRUE(cur.seek("2025.02.03   2").ok());
  ASSERT_TRUE(cur.found());
  EXPECT_EQ(cur.recno(), 2u);
  cur.first();
  // A blank sorts before any digit, so "   2" comes before "  10". Left-aligned, "10" would come
  // before "2".
  EXPECT_EQ(cur.text("workno"), "   1") << "right-aligned numbers sort as numbers";
  cur.last();
  EXPECT_EQ(cur.text("workno"), "  10");
}
