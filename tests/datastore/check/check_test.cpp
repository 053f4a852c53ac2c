// The database check over real tables in a scratch program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "datastore/catalogue/catalogue.h"
#include "datastore/check/backup.h"
#include "datastore/check/check.h"
#include "folder.h"
#include "xbase/fault_fs.h"
#include "xbase/table_tools.h"

#include <unistd.h>

namespace {

using namespace velmo::testing;
namespace catalogue = velmo::catalogue;
using Row = std::map<std::string, std::string>;

void append(const std::string& dbf, const std::vector<Row>& rows, bool deleted = false) {
  auto t = xbase::open_table(dbf);
  ASSERT_TRUE(t.ok()) << dbf << ": " << t.status().to_string();
  xbase::Cursor c(t.value());
  for (const Row& row : rows) {
    ASSERT_TRUE(c.append_blank().ok());
    for (const auto& [field, value] : row) {
      const int at = t.value()->field_index(field);
      ASSERT_GE(at, 0) << field;
      const char type = t.value()->fields()[size_t(at)].type;
      const xbase::Status st = type == 'N' ? c.set_number(field, std::stod(value)) : c.set_text(field, value);
      ASSERT_TRUE(st.ok()) << field << ": " << st.to_string();
    }
    if (deleted) ASSERT_TRUE(c.mark_deleted().ok());
  }
  t.value()->close();
}

class dbcheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    dir = tmp.path().toStdString();
    lay_out_fresh_folder(tmp.path());
  }
  std::string at(const std::string& rel) const { return dir + "/" + rel; }
  bool has(const std::string& rel) const { return QFile::exists(QString::fromStdString(at(rel))); }
  // One whole run as the window makes it; returns the progress it ended at.
  int run_check() {
    velmo::dbcheck::Hooks hooks;
    hooks.report = [this](const velmo::dbcheck::Problem& p) { reports.push_back(p); };
    velmo::dbcheck::Check check(dir, "desk1", hooks);
    check.open();
    check.run();
    const int progress = check.progress();
    passed_over = check.passed_over();
    set_aside = check.set_aside();
    check.close();
    return progress;
  }

  QTemporaryDir tmp;
  std::string dir;
  std::vector<velmo::dbcheck::Problem> reports;
  int passed_over = 0;
  std::vector<std::string> set_aside;
};

TEST_F(dbcheck, first_start_creates_folders_tables_seeds_and_addresses) {
  ASSERT_TRUE(has("install/menulist.dbf")) << "the build lays out the seeds";
  EXPECT_EQ(run_check(), 264);
  EXPECT_TRUE(reports.empty()) << reports.front().place << " " << reports.front().message;

  for (const char* sub : {"basedata", "workdata", "image", "backup", "backup/basedata", "backup/workdata", "temp"})
    EXPECT_TRUE(QDir(QString::fromStdString(at(sub))).exists()) << sub;
  EXPECT_TRUE(has("config.ini"));

  // Every table of the catalogue is there, opens, and carries its tags.
  for (const catalogue::TableDef& def : catalogue::tables()) {
    const std::string dbf = catalogue::table_path(def, dir);
    auto t = xbase::open_table(dbf);
    ASSERT_TRUE(t.ok()) << def.name << ": " << t.status().to_string();
    std::vector<std::string> want, got;
    for (const auto& tag : def.tags) {
      std::string n = tag.name;
      std::transform(n.begin(), n.end(), n.begin(), ::toupper);
      want.push_back(n);
    }
    for (const auto& tag : t.value()->tags()) got.push_back(tag.name);
    if (def.name != "order2" && def.name != "inout" && def.name != "iodetail") EXPECT_EQ(got, want) << def.name;
    t.value()->close();
  }
  // The descending tag of work runs from the newest date down.
  {
    auto t = xbase::open_table(at("workdata/work.dbf"));
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.value()->tags().size(), 2u);  // ymd, and the customer tag id
    EXPECT_TRUE(t.value()->tags()[0].descending);
    t.value()->close();
  }

  // The seeds came from install/, row for row.
  EXPECT_EQ(column(at("basedata/menulist.dbf"), "menu"), column(at("install/menulist.dbf"), "menu"));
  EXPECT_EQ(column(at("basedata/posddds.dbf"), "id"), column(at("install/posddds.dbf"), "id", true));
  EXPECT_EQ(column(at("basedata/expmoney.dbf"), "code1"), column(at("install/expmoney.dbf"), "code1"));
  EXPECT_FALSE(column(at("basedata/menulist.dbf"), "menu").empty());

  // The address table: one row per town, names of the three levels joined.
  const auto addresses = column(at("basedata/adposddd.dbf"), "adress");
  ASSERT_FALSE(addresses.empty());
  const std::string seoul = k("서울특별시 ");
  EXPECT_TRUE(std::any_of(addresses.begin(), addresses.end(),
                          [&](const std::string& a) { return a.rfind(seoul, 0) == 0; }));
  for (int n = 1; n <= 3; ++n) {
    const std::string p = "posddd" + std::to_string(n) + ".dbf";
    EXPECT_TRUE(has(p));
    EXPECT_EQ(physical_rows(at(p)), 0u);
  }
  EXPECT_FALSE(has("tdesk1.dbf"));
}

TEST_F(dbcheck, blank_keys_and_marked_rows_are_gone_for_good) {
  run_check();
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"name", k("홍길동")}},
                                      {{"id1", "      "}, {"id2", "000002"}, {"name", k("빈가게")}}});
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000003"}, {"name", k("지운손님")}}}, true);
  append(at("basedata/tel.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"tel", "010-1234"}}, {{"tel", "x"}}});
  append(at("basedata/member2.dbf"), {{{"name", k("김디자")}}, {{"note1", k("이름없음")}}});
  const size_t menu_before = column(at("basedata/menulist.dbf"), "menu").size();
  append(at("basedata/menulist.dbf"), {{{"sort", " "}, {"menu", k("분류없음")}}});
  append(at("workdata/card.dbf"), {{{"ymd", "2026.12.01"}, {"workno", "   1"}, {"id1", "000001"}, {"id2", "000001"}},
                                   {{"ymd", "2026.12.01"}, {"workno", "   2"}}});
  append(at("workdata/work.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"ymd", "2026.12.01"}, {"workno", "   1"}},
                                   {{"ymd", "2026.12.01"}, {"workno", "   2"}}});
  // A row any screen marked deleted, in a table without a blank-key rule.
  append(at("basedata/worker.dbf"), {{{"code1", "0000001"}, {"name", k("직원")}}});
  append(at("basedata/worker.dbf"), {{{"code1", "0000002"}, {"name", k("퇴사")}}}, true);

  EXPECT_EQ(run_check(), 264);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(column(at("basedata/member1.dbf"), "id2"), (std::vector<std::string>{"000001"}));
  EXPECT_EQ(physical_rows(at("basedata/member1.dbf")), 1u);
  EXPECT_EQ(column(at("basedata/tel.dbf"), "tel"), (std::vector<std::string>{"010-1234"}));
  EXPECT_EQ(column(at("basedata/member2.dbf"), "name"), (std::vector<std::string>{k("김디자")}));
  EXPECT_EQ(column(at("basedata/menulist.dbf"), "menu").size(), menu_before);
  EXPECT_EQ(column(at("workdata/card.dbf"), "workno"), (std::vector<std::string>{"   1"}));
  EXPECT_EQ(column(at("workdata/work.dbf"), "workno"), (std::vector<std::string>{"   1"}));
  EXPECT_EQ(column(at("basedata/worker.dbf"), "code1"), (std::vector<std::string>{"0000001"}));
  EXPECT_EQ(physical_rows(at("basedata/worker.dbf")), 1u);
}

TEST_F(dbcheck, old_layout_work_is_converted_and_rows_without_a_visit_removed) {
  run_check();
  append(at("workdata/card.dbf"), {{{"ymd", "2026.11.30"}, {"workno", "   1"}, {"id1", "000001"}, {"id2", "000007"}},
                                   {{"ymd", "2026.11.30"}, {"workno", "   3"}, {"id1", "000001"}, {"id2", "000009"}}});
  // The old layout: the visit line without a customer key of its own.
  std::vector<xbase::FieldSpec> old;
  for (auto [n, t, w] : std::vector<std::tuple<const char*, char, int>>{
           {"ymd", 'c', 10}, {"workno", 'c', 4}, {"service", 'n', 1}, {"menu", 'c', 20}, {"price", 'n', 7},
           {"time", 'n', 3}, {"bounus", 'n', 7}, {"worker", 'c', 20}, {"done", 'n', 1}})
    ASSERT_TRUE(catalogue::mkdbf(old, int(old.size()) + 1, n, t, w).ok());
  QFile::remove(QString::fromStdString(at("workdata/work.cdx")));
  ASSERT_TRUE(xbase::create_table(at("workdata/work.dbf"), old).ok());
  append(at("workdata/work.dbf"),
         {{{"ymd", "2026.11.30"}, {"workno", "   1"}, {"menu", k("커트")}, {"price", "15000"}, {"time", "30"},
           {"bounus", "750"}, {"worker", k("김디자")}, {"done", "1"}},
          {{"ymd", "2026.11.29"}, {"workno", "   5"}, {"menu", k("펌")}, {"price", "60000"}}});
  // Deleted in the old table, but its visit exists: it comes back.
  append(at("workdata/work.dbf"), {{{"ymd", "2026.11.30"}, {"workno", "   3"}, {"menu", k("염색")}}}, true);

  run_check();
  EXPECT_TRUE(reports.empty()) << reports.front().place << " " << reports.front().message;
  auto t = xbase::open_table(at("workdata/work.dbf"));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t.value()->fields().front().name, "ID1");
  EXPECT_EQ(t.value()->fields().size(), 11u);
  xbase::Cursor c(t.value());
  std::vector<std::string> got;
  for (c.first(); !c.eof(); c.next())
    got.push_back(c.text("id2") + "|" + c.text("ymd") + c.text("workno") + "|" + std::to_string(int(c.number("price"))) +
                  "|" + std::to_string(int(c.number("bounus"))));
  EXPECT_EQ(got, (std::vector<std::string>{"000007|2026.11.30   1|15000|750", "000009|2026.11.30   3|0|0"}));
  t.value()->close();
  EXPECT_EQ(tag_names(at("workdata/work.dbf")), (std::vector<std::string>{"YMD", "ID"}));
  EXPECT_FALSE(has("tdesk1.dbf"));
}

TEST_F(dbcheck, an_existing_address_table_is_only_packed) {
  run_check();
  const std::string ad = at("basedata/adposddd.dbf");
  const auto before = column(ad, "adress");
  ASSERT_GE(before.size(), 2u);
  // The quick search added one address and deleted another.
  append(ad, {{{"posnum", "    99999"}, {"adress", k("우리동네 새주소")}}});
  {
    auto t = xbase::open_table(ad);
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    ASSERT_TRUE(c.first().ok());
    ASSERT_TRUE(c.mark_deleted().ok());
    t.value()->close();
  }
  run_check();
  const auto after = column(ad, "adress");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(after.back(), k("우리동네 새주소"));
  EXPECT_EQ(std::find(after.begin(), after.end(), before.front()), after.end());
  EXPECT_EQ(physical_rows(ad), after.size());
  EXPECT_EQ(tag_names(ad), (std::vector<std::string>{"ADPD"}));
}

TEST_F(dbcheck, address_build_visits_levels_1_to_20_and_1_to_40_only) {
  QDir(tmp.path()).remove("install/posddds.dbf");
  QDir(tmp.path()).remove("install/posddds.cdx");
  QDir().mkpath(tmp.path() + "/basedata");
  ASSERT_TRUE(catalogue::create(*catalogue::find("posddds"), at("basedata")).ok());
  const std::string long_name = k("아주아주긴이름의동네");  // 20 bytes
  append(at("basedata/posddds.dbf"),
         {{{"id", "   1   "}, {"adress", k("서울특별시")}, {"ddd", "02"}},
          {{"id", " 1   1 "}, {"adress", k("종로구")}},
          {{"id", " 1 1  1"}, {"adress", k("청운동")}, {"posnum", "    03047"}, {"ddd", "02"}},
          {{"id", " 1 1  2"}, {"adress", k("효자동")}, {"posnum", "    03042"}, {"ddd", "02"}},
          {{"id", " 1  40 "}, {"adress", k("사십구")}},
          {{"id", " 140  1"}, {"adress", long_name}, {"posnum", "    04000"}},
          {{"id", " 1  41 "}, {"adress", k("사십일구")}},
          {{"id", " 141  1"}, {"adress", k("안보임동")}, {"posnum", "    04100"}},
          {{"id", "  21   "}, {"adress", k("이십일도")}},
          {{"id", "21   1 "}, {"adress", k("어느군")}},
          {{"id", "21 1  1"}, {"adress", k("안보임면")}, {"posnum", "    99001"}}});
  run_check();
  const auto rows = column(at("basedata/adposddd.dbf"), "adress");
  EXPECT_EQ(rows, (std::vector<std::string>{k("서울특별시 종로구 청운동"), k("서울특별시 종로구 효자동"),
                                             k("서울특별시 사십구 ") + long_name}));
  EXPECT_EQ(column(at("basedata/adposddd.dbf"), "posnum", false).front(), "    03047");
  EXPECT_EQ(column(at("basedata/adposddd.dbf"), "ddd").front(), "02");
}

TEST_F(dbcheck, empty_postal_areas_give_an_empty_address_table) {
  QDir(tmp.path()).remove("install/posddds.dbf");
  QDir(tmp.path()).remove("install/posddds.cdx");
  EXPECT_EQ(run_check(), 264);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(physical_rows(at("basedata/posddds.dbf")), 0u);
  EXPECT_EQ(physical_rows(at("basedata/adposddd.dbf")), 0u);
}

TEST_F(dbcheck, first_contents_prefer_the_backup_and_never_replace_a_table) {
  run_check();
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000042"}, {"name", k("백업손님")}}});
  append(at("basedata/menulist.dbf"), {{{"sort", "9"}, {"code1", "01"}, {"code2", "01"}, {"menu", k("백업메뉴")}}});
  append(at("basedata/worker.dbf"), {{{"code1", "0000001"}, {"name", k("직원")}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  // Lost tables come back from the backup; a table that is there stays as it is.
  for (const char* f : {"basedata/member1.dbf", "basedata/member1.cdx", "basedata/menulist.dbf",
                        "basedata/menulist.cdx", "basedata/worker.dbf", "basedata/worker.cdx", "basedata/worker.fpt"})
    QFile::remove(QString::fromStdString(at(f)));
  append(at("workdata/card.dbf"), {{{"ymd", "2026.12.22"}, {"workno", "   1"}, {"id1", "000001"}}});
  run_check();
  EXPECT_EQ(column(at("basedata/member1.dbf"), "name"), (std::vector<std::string>{k("백업손님")}));
  const auto menu = column(at("basedata/menulist.dbf"), "menu");
  EXPECT_NE(std::find(menu.begin(), menu.end(), k("백업메뉴")), menu.end());
  EXPECT_TRUE(has("basedata/worker.fpt"));
  EXPECT_EQ(column(at("basedata/worker.dbf"), "name"), (std::vector<std::string>{k("직원")}));
  EXPECT_EQ(column(at("workdata/card.dbf"), "ymd"), (std::vector<std::string>{"2026.12.22"}));
}

TEST_F(dbcheck, a_memo_table_backup_without_its_memo_file_is_not_restored) {
  run_check();
  append(at("basedata/worker.dbf"), {{{"code1", "0000001"}, {"name", k("직원")}}});
  append(at("workdata/daymemo.dbf"), {{{"date", "2026.12.22"}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  QFile::remove(QString::fromStdString(at("backup/basedata/worker.fpt")));
  for (const char* f : {"basedata/worker.dbf", "basedata/worker.cdx", "basedata/worker.fpt", "workdata/daymemo.dbf",
                        "workdata/daymemo.cdx", "workdata/daymemo.fpt"})
    QFile::remove(QString::fromStdString(at(f)));
  run_check();
  EXPECT_TRUE(reports.empty());
  // Unusable without its memo file, the copy is left in the backup and an empty table made.
  EXPECT_TRUE(column(at("basedata/worker.dbf"), "code1").empty());
  EXPECT_TRUE(has("basedata/worker.fpt"));
  EXPECT_TRUE(has("backup/basedata/worker.dbf"));
  // With its memo file the copy comes back whole.
  EXPECT_EQ(column(at("workdata/daymemo.dbf"), "date"), (std::vector<std::string>{"2026.12.22"}));
  EXPECT_TRUE(has("workdata/daymemo.fpt"));
}

TEST_F(dbcheck, backup_copies_basedata_workdata_and_config_files) {
  run_check();
  append(at("workdata/card.dbf"), {{{"ymd", "2026.12.22"}, {"workno", "   1"}, {"id1", "000001"}}});
  QFile extra(QString::fromStdString(at("config.bak")));  // not a config.* file... it is: config.bak
  ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
  extra.close();
  QFile other(QString::fromStdString(at("krin.ini")));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.close();
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  for (const char* folder : {"basedata", "workdata"}) {
    const QDir from(QString::fromStdString(at(folder)));
    for (const QString& f : from.entryList(QDir::Files)) {
      QFile a(from.filePath(f)), b(QString::fromStdString(at(std::string("backup/") + folder + "/")) + f);
      ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << f.toStdString();
      EXPECT_EQ(a.readAll(), b.readAll()) << f.toStdString();
    }
  }
  for (const char* f : {"backup/config.dbf", "backup/config.cdx", "backup/config.ini", "backup/config.bak"})
    EXPECT_TRUE(has(f)) << f;
  EXPECT_FALSE(has("backup/krin.ini"));
  EXPECT_EQ(column(at("backup/workdata/card.dbf"), "ymd"), (std::vector<std::string>{"2026.12.22"}));
  // The next backup replaces the copy.
  append(at("workdata/card.dbf"), {{{"ymd", "2026.12.23"}, {"workno", "   1"}, {"id1", "000001"}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  EXPECT_EQ(column(at("backup/workdata/card.dbf"), "ymd").size(), 2u);
}

// Snapshot of every file of the data folders: name -> bytes.
std::map<std::string, QByteArray> files_of(const std::string& dir) {
  std::map<std::string, QByteArray> out;
  for (const char* sub : {"", "basedata", "workdata"}) {
    const QDir d(QString::fromStdString(dir + "/" + sub));
    for (const QString& f : d.entryList(QDir::Files)) {
      QFile file(d.filePath(f));
      if (f == "dbcheck.log") continue;  // every run adds its summary
      if (file.open(QIODevice::ReadOnly)) out[std::string(sub) + "/" + f.toStdString()] = file.readAll();
    }
  }
  return out;
}

QByteArray bytes_of(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A backup cut off at each of its writes (a full disk) or by a damaged live
// table keeps the last good copy whole and says which files failed.
TEST_F(dbcheck, a_failed_backup_never_destroys_the_last_good_copy) {
  run_check();
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"name", k("첫손님")}}});
  append(at("workdata/work.dbf"), {{{"id1", "000001"}, {"ymd", "2026.12.22"}, {"menu", k("커트")}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir, "2026.12.22").ok());
  const auto good_member = bytes_of(at("backup/basedata/member1.dbf"));
  const auto good_work = bytes_of(at("backup/workdata/work.dbf"));
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000002"}, {"name", k("둘째")}}});
  append(at("workdata/work.dbf"), {{{"id1", "000001"}, {"ymd", "2026.12.23"}, {"menu", k("펌")}}});

  storetest::FaultFs probe;  // counts the renames a whole backup makes
  {
    storetest::UseFs use(&probe);
    ASSERT_TRUE(velmo::dbcheck::backup_copy(dir, "2026.12.23").ok());
  }
  ASSERT_GT(probe.changes, 10);
  // Back to the good state, then die at every rename in turn.
  ASSERT_TRUE(velmo::dbcheck::restore_backup(dir, "2026.12.22").ok());
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000002"}, {"name", k("둘째")}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir, "2026.12.22").ok());
  for (long n = 1; n <= probe.changes; ++n) {
    storetest::FaultFs fault;
    fault.fail_at = n;
    velmo::dbcheck::BackupResult r;
    {
      storetest::UseFs use(&fault);
      r = velmo::dbcheck::backup_copy(dir, "2026.12.24");
    }
    EXPECT_FALSE(r.ok()) << n;
    // Every table copy in backup\ still opens and checks clean.
    for (const char* t : {"backup/basedata/member1.dbf", "backup/workdata/work.dbf", "backup/basedata/worker.dbf"}) {
      std::vector<std::string> problems;
      EXPECT_TRUE(xbase::check_table(at(t), &problems).ok()) << n << " " << t << " " << problems.front();
    }
  }

  // A real full disk: backup\basedata on a small file system that holds
  // one copy of the data and the staged copy of nothing bigger.
  if (getuid() == 0) {
    const QString mnt = QString::fromStdString(at("backup/basedata"));
    qint64 need = 0;
    for (const QFileInfo& f : QDir(QString::fromStdString(at("basedata"))).entryInfoList(QDir::Files)) need += f.size();
    const QString size = QString::number(need + 96 * 1024);
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", mnt}) == 0) {
      ASSERT_TRUE(velmo::dbcheck::backup_copy(dir, "2026.12.25").ok());
      const auto small_good = bytes_of(at("backup/basedata/member1.dbf"));
      std::vector<Row> many;
      for (int i = 0; i < 800; ++i) many.push_back({{"id1", "000001"}, {"id2", std::to_string(200000 + i)}});
      append(at("basedata/member1.dbf"), many);  // about 240 KB more than the disk takes
      const auto r = velmo::dbcheck::backup_copy(dir, "2026.12.25");
      EXPECT_FALSE(r.ok());
      EXPECT_NE(r.korean_report().find("member1.dbf"), std::string::npos) << r.korean_report();
      EXPECT_NE(r.korean_report().find("복사하지 못했습니다"), std::string::npos);
      EXPECT_EQ(r.generation, "");  // an incomplete backup makes no generation
      EXPECT_EQ(bytes_of(at("backup/basedata/member1.dbf")), small_good);
      EXPECT_FALSE(QFile::exists(QString::fromStdString(at("backup/basedata/member1~new.dbf"))));
      QProcess::execute("umount", {mnt});
    }
  }

  // A damaged live table is not copied over its good backup.
  const auto before = bytes_of(at("backup/workdata/work.dbf"));
  {
    QFile f(QString::fromStdString(at("workdata/work.cdx")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(0x400 + 12);
    f.write(QByteArray(64, '\x7f'));  // the root page's entries
  }
  const auto damaged = velmo::dbcheck::backup_copy(dir, "2026.12.26");
  ASSERT_FALSE(damaged.ok());
  ASSERT_EQ(damaged.failed.size(), 1u) << damaged.korean_report();
  EXPECT_NE(damaged.failed.front().reason.find("손상"), std::string::npos);
  EXPECT_EQ(bytes_of(at("backup/workdata/work.dbf")), before);
  EXPECT_EQ(bytes_of(at("backup/basedata/member1.dbf")), bytes_of(at("basedata/member1.dbf")));  // the rest went on
  (void)good_member;
  (void)good_work;
}

// The visit lines keep their index file through the check; when it is too
// damaged to open, it is built anew and the summary says so.
TEST_F(dbcheck, a_damaged_index_of_the_visit_lines_is_rebuilt_and_named_in_the_summary) {
  run_check();
  append(at("workdata/work.dbf"), {{{"id1", "000001"}, {"ymd", "2026.12.22"}, {"menu", k("커트")}}});
  {
    QFile f(QString::fromStdString(at("workdata/work.cdx")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.write(QByteArray(64, '\x7f'));  // the tag directory's header
  }
  ASSERT_FALSE(xbase::open_table(at("workdata/work.dbf")).ok());
  velmo::dbcheck::Check check(dir, "desk1", {});
  check.open();
  check.run();
  const std::string summary = check.summary_text();
  check.close();
  EXPECT_NE(summary.find("work: 손상된 색인"), std::string::npos) << summary;
  EXPECT_EQ(tag_names(at("workdata/work.dbf")), (std::vector<std::string>{"YMD", "ID"}));
  EXPECT_EQ(column(at("workdata/work.dbf"), "menu"), (std::vector<std::string>{k("커트")}));
}

TEST_F(dbcheck, backups_keep_a_week_of_days_and_a_year_of_month_ends_and_restore_from_any) {
  run_check();
  // A backup on each of these days, each with one more customer.
  const std::vector<std::string> days = {"2025.10.31", "2025.11.15", "2025.11.30", "2026.01.10", "2026.11.29",
                                         "2026.11.30", "2026.12.01", "2026.12.20", "2026.12.24", "2026.12.25",
                                         "2026.12.26"};
  int n = 0;
  for (const std::string& d : days) {
    append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", std::to_string(100000 + ++n).substr(0)}}});
    const auto r = velmo::dbcheck::backup_copy(dir, d);
    ASSERT_TRUE(r.ok()) << d << r.korean_report();
    EXPECT_EQ(r.generation, d);
  }
  // The last 7 days (12.20 to 12.26) and the newest of each of the last 12
  // months (2026.01 to 2026.12); 2025.11 and 2025.10 are past the year.
  EXPECT_EQ(velmo::dbcheck::backup_generations(dir),
            (std::vector<std::string>{"2026.12.26", "2026.12.25", "2026.12.24", "2026.12.20", "2026.11.30",
                                      "2026.01.10"}));
  // Restore from one of them: the data of that day comes back whole.
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "999999"}}});
  auto r = velmo::dbcheck::restore_backup(dir, "2026.11.30");
  ASSERT_TRUE(r.ok()) << r.korean_report();
  EXPECT_EQ(column(at("basedata/member1.dbf"), "id2").size(), 6u);
  std::vector<std::string> problems;
  EXPECT_TRUE(xbase::check_table(at("basedata/member1.dbf"), &problems).ok());
  // Not while another desk has the data open: nothing changes.
  QProcess holder;
  holder.start(QStringLiteral(SHELL_HOLDER), {QString::fromStdString(at("workdata/card.dbf"))});
  ASSERT_TRUE(holder.waitForStarted());
  ASSERT_TRUE(holder.waitForReadyRead(20000));
  const auto before = files_of(dir);
  r = velmo::dbcheck::restore_backup(dir, "2026.12.26");
  holder.closeWriteChannel();
  holder.waitForFinished(20000);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(files_of(dir), before);
}

// Damage the header of a table file so that the store calls it corrupt.
void damage(const std::string& dbf) {
  QFile f(QString::fromStdString(dbf));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(8);
  f.write(QByteArray("\xff\xff\xff\xff", 4));  // header and record length
}

TEST_F(dbcheck, corrupt_customer_table_is_replaced_by_its_backup_and_kept_aside) {
  run_check();
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"name", k("백업손님")}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  // Entered since the backup: comes back from the damaged file.
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000002"}, {"name", k("새손님")}}});
  damage(at("basedata/member1.dbf"));
  QFile f(QString::fromStdString(at("basedata/member1.dbf")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray damaged = f.readAll();
  f.close();

  run_check();
  EXPECT_EQ(column(at("basedata/member1.dbf"), "name"), (std::vector<std::string>{k("백업손님"), k("새손님")}));
  ASSERT_FALSE(set_aside.empty());
  QFile kept(QString::fromStdString(set_aside.front()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);  // nothing of the damaged file is lost
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.front().number, 2091);
  EXPECT_EQ(tag_names(at("basedata/member1.dbf")), (std::vector<std::string>{"ID", "NAME"}));
}

// Cut the last `bytes` bytes off a file, as a crash or a full disk leaves it.
void cut_tail(const std::string& path, qint64 bytes) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.resize(f.size() - bytes));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// Damaged tables are repaired in place: every readable row stays, the
// index comes from the catalogue, and the start that follows opens them.
TEST_F(dbcheck, damaged_tables_are_repaired_in_place_keeping_every_readable_row) {
  run_check();
  std::vector<Row> customers;
  for (int i = 1; i <= 5; ++i) customers.push_back({{"id1", "000001"}, {"id2", "00000" + std::to_string(i)}});
  append(at("basedata/member1.dbf"), customers);
  append(at("workdata/work.dbf"), {{{"id1", "000001"}, {"ymd", "2026.12.22"}, {"menu", k("커트")}}});
  append(at("basedata/tel.dbf"), {{{"id1", "000001"}, {"id2", "000001"}, {"tel", "5551234"}}});
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  append(at("basedata/tel.dbf"), {{{"id1", "000001"}, {"id2", "000002"}, {"tel", "5559999"}}});

  cut_tail(at("basedata/member1.dbf"), 5);  // the last row torn (and the end mark)
  {
    // A tag whose expression names a field the table lacks.
    auto t = xbase::open_table(at("workdata/work.dbf"), {xbase::Share::exclusive, false});
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.value()->add_tag({"bad", "menu"}).ok());
    t.value()->close();
    QFile f(QString::fromStdString(at("workdata/work.cdx")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const qsizetype where = bytes.toLower().lastIndexOf("menu");
    ASSERT_GE(where, 0);
    bytes.replace(where, 4, "NOSU");
    f.seek(0);
    f.write(bytes);
    f.close();
    auto broken = xbase::open_table(at("workdata/work.dbf"));
    ASSERT_TRUE(broken.ok());
    ASSERT_TRUE(broken.value()->read_only());  // as the desk finds it: no changes possible
    broken.value()->close();
  }
  damage(at("basedata/tel.dbf"));  // header unreadable; a backup with one of its two rows
  QFile::remove(QString::fromStdString(at("basedata/worker.fpt")));
  damage(at("config.dbf"));

  velmo::dbcheck::Hooks hooks;
  hooks.report = [this](const velmo::dbcheck::Problem& p) { reports.push_back(p); };
  velmo::dbcheck::Check check(dir, "desk1", hooks);
  check.open();
  check.run();
  const std::string summary = check.summary_text();
  check.close();
  SCOPED_TRACE(summary);

  EXPECT_EQ(column(at("basedata/member1.dbf"), "id2"),
            (std::vector<std::string>{"000001", "000002", "000003", "000004"}));
  EXPECT_NE(summary.find("잘린 행 1개"), std::string::npos);
  EXPECT_EQ(column(at("basedata/tel.dbf"), "tel"), (std::vector<std::string>{"5551234", "5559999"}));
  EXPECT_EQ(column(at("workdata/work.dbf"), "menu"), (std::vector<std::string>{k("커트")}));
  EXPECT_TRUE(has("basedata/worker.fpt"));
  EXPECT_TRUE(has("config.dbf"));
  // Everything opens as the start opens it, writable, and checks clean.
  for (const char* t : {"basedata/member1.dbf", "basedata/tel.dbf", "workdata/work.dbf", "basedata/worker.dbf",
                        "config.dbf"}) {
    auto opened = xbase::open_table(at(t));
    ASSERT_TRUE(opened.ok()) << t << " " << opened.status().to_string();
    EXPECT_FALSE(opened.value()->read_only()) << t << " " << opened.value()->read_only_reason();
    opened.value()->close();
    std::vector<std::string> problems;
    EXPECT_TRUE(xbase::check_table(at(t), &problems).ok()) << t << "\n" << joined(problems);
  }
  // The damaged tel's readable rows are kept aside as a table the browser opens.
  bool browsable = false;
  for (const QString& f : QDir(QString::fromStdString(at("basedata"))).entryList({"tel-damaged-*.dbf"}, QDir::Files)) {
    auto t = xbase::open_table(at("basedata/" + f.toStdString()), {xbase::Share::exclusive, false});
    browsable = t.ok() && column(at("basedata/" + f.toStdString()), "tel").size() == 2;
    if (t.ok()) t.value()->close();
  }
  EXPECT_TRUE(browsable);
  // The log in the program folder holds the same summary.
  QFile log(QString::fromStdString(at("dbcheck.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_NE(log.readAll().toStdString().find(summary), std::string::npos);
}

TEST_F(dbcheck, a_memo_file_comes_back_from_a_matching_backup_else_anew_naming_the_rows_that_lost_memos) {
  run_check();
  {
    auto t = xbase::open_table(at("basedata/worker.dbf"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    for (const char* code : {"W000001", "W000002"})
      ASSERT_TRUE(c.append({xbase::FieldValue::of_text("code1", code), xbase::FieldValue::of_text("name", "x"),
                            xbase::FieldValue::of_memo("memo", std::string("memo of ") + code)})
                      .ok());
    t.value()->close();
  }
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  struct Case {
    const char* what;
    bool later_memo;  // a memo written after the backup: the backup no longer matches
    std::vector<std::string> memos;
    const char* said;
  };
  for (const Case& c : {Case{"matching backup", false, {"memo of W000001", "memo of W000002"}, "백업본으로"},
                        Case{"backup too old", true, {"", "", ""}, "메모를 잃은 행: 1, 2, 3"}}) {
    SCOPED_TRACE(c.what);
    if (c.later_memo) {
      auto t = xbase::open_table(at("basedata/worker.dbf"));
      xbase::Cursor cur(t.value());
      ASSERT_TRUE(cur.append({xbase::FieldValue::of_text("code1", "W000003"), xbase::FieldValue::of_text("name", "y"),
                              xbase::FieldValue::of_memo("memo", std::string(300, 'm'))})
                      .ok());
      t.value()->close();
    }
    QFile::remove(QString::fromStdString(at("basedata/worker.fpt")));
    velmo::dbcheck::Check check(dir, "desk1", {});
    check.open();
    check.run();
    EXPECT_NE(check.summary_text().find(c.said), std::string::npos) << check.summary_text();
    check.close();
    EXPECT_EQ(column(at("basedata/worker.dbf"), "memo", false), c.memos);
  }
}

// The deletion log is a table of the catalogue like the others (created,
// checked, backed up, restored), but a log: its lines are never packed away.
TEST_F(dbcheck, the_deletion_log_is_checked_and_backed_up_but_never_packed) {
  run_check();
  ASSERT_TRUE(has("workdata/delete.dbf"));
  append(at("workdata/delete.dbf"), {{{"no", "      1"}, {"part", k("급여")}}, {{"no", "      2"}, {"part", k("급여")}}});
  append(at("workdata/delete.dbf"), {{{"no", "      3"}, {"part", k("급여")}}}, /*deleted=*/true);
  cut_tail(at("workdata/delete.dbf"), 3);  // the third line torn
  run_check();
  EXPECT_EQ(physical_rows(at("workdata/delete.dbf")), 2u);
  std::vector<std::string> problems;
  EXPECT_TRUE(xbase::check_table(at("workdata/delete.dbf"), &problems).ok()) << joined(problems);
  append(at("workdata/delete.dbf"), {{{"no", "      3"}, {"part", k("급여")}}}, /*deleted=*/true);
  run_check();
  EXPECT_EQ(physical_rows(at("workdata/delete.dbf")), 3u);  // a marked line stays
  ASSERT_TRUE(velmo::dbcheck::backup_copy(dir).ok());
  EXPECT_TRUE(has("backup/workdata/delete.dbf"));
  QFile::remove(QString::fromStdString(at("workdata/delete.dbf")));
  run_check();
  EXPECT_EQ(physical_rows(at("workdata/delete.dbf")), 3u);  // back from the backup
}

// Output of a reader of another xBase engine family (python dbfread, Perl XBase).
std::string read_with(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return "timeout";
  return (p.readAllStandardOutput() + p.readAllStandardError()).trimmed().toStdString();
}

TEST_F(dbcheck, tables_and_tags_it_builds_open_in_independent_readers) {
  run_check();
  append(at("basedata/member1.dbf"), {{{"id1", "000001"}, {"id2", "000002"}, {"name", k("홍길동")}},
                                      {{"id1", "000001"}, {"id2", "000001"}, {"name", k("김영희")}}});
  append(at("basedata/worker.dbf"), {{{"code1", "0000001"}, {"name", k("직원")}}});
  run_check();
  const char* count_rows =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp949', char_decode_errors='strict', load=True)\n"
      "print(len(t.records))\n";
  const char* count_keys =
      "use XBase::Index; my ($f, $t) = @ARGV;"
      "my $i = XBase::Index->new($f, tag => $t, type => 'C') or die XBase::Index->errstr;"
      "$i->prepare_select; my $n = 0; while (my ($k, $v) = $i->fetch) { $n++ } print $n;";
  for (const catalogue::TableDef& def : catalogue::tables()) {
    const std::string dbf = catalogue::table_path(def, dir);
    const std::string live = std::to_string(column(dbf, def.fields.front().name.c_str()).size());
    EXPECT_EQ(read_with("/usr/bin/python3", {"-c", count_rows, QString::fromStdString(dbf)}), live) << def.name;
    for (const auto& tag : def.tags) {
      const QString stored_name = QString::fromStdString(tag.name).toUpper();  // as the tag directory holds it
      EXPECT_EQ(read_with("/usr/bin/perl", {"-e", count_keys, QString::fromStdString(dbf.substr(0, dbf.size() - 4) + ".cdx"),
                                            stored_name}),
                live)
          << def.name << " " << tag.name;
    }
  }
  // The customer tag runs in key order for the other reader too.
  EXPECT_EQ(read_with("/usr/bin/perl",
                      {"-e",
                       "use XBase::Index; my $i = XBase::Index->new($ARGV[0], tag => 'ID', type => 'C') or die;"
                       "$i->prepare_select; my @r; while (my ($k, $v) = $i->fetch) { push @r, $v } print join(' ', @r);",
                       QString::fromStdString(at("basedata/member1.cdx"))}),
            "2 1");
}

TEST_F(dbcheck, a_table_held_by_another_workstation_stops_the_check_before_it_changes_anything) {
  run_check();
  append(at("workdata/card.dbf"), {{{"ymd", "2026.12.01"}, {"workno", "   2"}}});  // a blank key: would go
  // Held by another desk: one table early in the steps, one late.
  for (const char* held : {"basedata/member1.dbf", "workdata/daymemo.dbf"}) {
    SCOPED_TRACE(held);
    reports.clear();
    const auto before = files_of(dir);
    QProcess holder;
    holder.start(QStringLiteral(SHELL_HOLDER), {QString::fromStdString(at(held))});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("ready"));
    run_check();
    holder.closeWriteChannel();
    holder.waitForFinished(20000);
    EXPECT_EQ(files_of(dir), before);  // every index file, every row as it was
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().number, 1705);
    EXPECT_NE(reports.front().message.find("모든 PC에서 Velmo를"), std::string::npos);
  }
  // Once the other desk is gone the check runs.
  reports.clear();
  EXPECT_EQ(run_check(), 264);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(column(at("workdata/card.dbf"), "ymd").empty());
}

}  // namespace
