// velmosync against a real PostgreSQL server started by the test: the first
// copy, changes and appends, pack and zap, a run killed midway, two shops in
// one database, the statement views against the desk's own statement
// builders, and the settings that keep the password out of config.ini.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <map>
#include <memory>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "datastore/check/folder.h"
#include "scalegen.h"
#include "settings/ini.h"
#include "datastore/catalogue/catalogue.h"
#include "headoffice/pg.h"
#include "headoffice/sync.h"
#include "management/settle/builders.h"
#include "printjob/job_kinds.h"
#include "support/pg_server.h"
#include "xbase/table.h"

namespace ho = velmo::headoffice;
namespace cat = velmo::catalogue;
using Outcome = ho::TableReport::Outcome;

namespace {

std::string cp(const char* utf8) { return velmo::cp949::to_std(QString::fromUtf8(utf8)); }

velmo::testing::PgServer* server = nullptr;

class headoffice_sync : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new velmo::testing::PgServer;
    QString why;
    if (!server->start(&why)) {
      ADD_FAILURE() << "no PostgreSQL server: " << why.toStdString();
      delete server;
      server = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(server, nullptr);
    static int round = 0;
    dbname = "shops" + std::to_string(++round);
    auto admin = connect("postgres");
    ASSERT_TRUE(admin);
    std::string err;
    ASSERT_TRUE(admin->run("CREATE DATABASE " + admin->ident(dbname), &err)) << err;
    db = connect(dbname);
    ASSERT_TRUE(db);
  }

  static std::unique_ptr<ho::Pg> connect(const std::string& name) {
    std::string err;
    auto pg = ho::Pg::connect({server->conninfo(name), velmo::testing::PgServer::password()}, &err);
    EXPECT_TRUE(pg) << err;
    return pg;
  }

  // A program folder with every catalogue table, empty, and config.ini
  // pointing at the test's database with the password in a file.
  QString shop_folder(const QString& name, const QString& shop) {
    const QString dir = QDir(tmp.path()).filePath(name);
    QDir().mkpath(dir);
    for (const cat::TableDef& def : cat::tables())
      EXPECT_TRUE(cat::create(def, cat::folder_path(def.folder, dir.toStdString())).ok()) << def.name;
    QFile pw(dir + "/db.pass");
    EXPECT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write((velmo::testing::PgServer::password() + "\r\n").c_str());
    pw.close();
    write_ini(dir, "[HeadOffice]\r\nConnection=" + QString::fromStdString(server->conninfo(dbname)) +
                       "\r\nPasswordFile=db.pass\r\nShop=" + shop + "\r\n");
    return dir;
  }
  static void write_ini(const QString& dir, const QString& text) {
    QFile ini(dir + "/config.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(velmo::cp949::encode(text));
  }

  static std::string table_path(const QString& dir, const char* table) {
    return cat::table_path(*cat::find(table), dir.toStdString());
  }

  static void append(const QString& dir, const char* table, const std::vector<xbase::FieldValue>& values) {
    auto t = xbase::open_table(table_path(dir, table));
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    xbase::Cursor c(t.value());
    ASSERT_TRUE(c.append(values).ok());
    t.value()->close();
  }
  // Changes one row by record number.
  static void change(const QString& dir, const char* table, uint32_t recno, const std::vector<xbase::FieldValue>& values,
                     bool mark_deleted = false) {
    auto t = xbase::open_table(table_path(dir, table));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    ASSERT_TRUE(c.go(recno).ok());
    if (!values.empty()) {
      ASSERT_TRUE(c.replace(values).ok());
    }
    if (mark_deleted) {
      ASSERT_TRUE(c.mark_deleted().ok());
    }
    t.value()->close();
  }
  static void exclusive(const QString& dir, const char* table, bool zap) {
    auto t = xbase::open_table(table_path(dir, table), {xbase::Share::exclusive, false});
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    ASSERT_TRUE((zap ? t.value()->zap() : t.value()->pack()).ok());
    t.value()->close();
  }

  static void member(const QString& dir, const char* id2, const char* name, int bonus) {
    append(dir, "member1", {xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                            xbase::FieldValue::of_text("name", cp(name)), xbase::FieldValue::of_text("date1", "2024.02.29"),
                            xbase::FieldValue::of_text("date2", "2024.13.01"), xbase::FieldValue::of_number("bounus", bonus)});
  }
  static void line(const QString& dir, const char* ymd, int service, const char* worker, const char* menu, int price,
                   const char* id2 = "000001") {
    append(dir, "work", {xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                         xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("workno", "   1"),
                         xbase::FieldValue::of_number("service", service), xbase::FieldValue::of_text("menu", cp(menu)),
                         xbase::FieldValue::of_number("price", price), xbase::FieldValue::of_text("worker", cp(worker))});
  }
  static void visit(const QString& dir, const char* ymd, const char* id2, int price, int use) {
    append(dir, "card", {xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("workno", "   1"),
                         xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                         xbase::FieldValue::of_number("price", price), xbase::FieldValue::of_number("use", use),
                         xbase::FieldValue::of_number("check", 1)});
  }

  static ho::SyncReport sync(const QString& dir) {
    EXPECT_TRUE(velmo::set_program_folder(dir));
    ho::SyncSettings s;
    QString error;
    EXPECT_TRUE(ho::settings_from_folder(dir, &s, &error)) << error.toStdString();
    ho::SyncReport r = ho::run_sync(s);
    EXPECT_TRUE(r.ok()) << r.lines().join("\n").toStdString();
    return r;
  }
  static const ho::TableReport& of(const ho::SyncReport& r, const char* table) {
    for (const auto& t : r.tables)
      if (t.table == table) return t;
    static ho::TableReport none;
    ADD_FAILURE() << "no report for " << table;
    return none;
  }

  // The rows of a query, each as its columns joined by "|".
  std::vector<std::string> rows(const std::string& sql, const std::vector<ho::PgParam>& params = {}) {
    ho::PgResult r = db->exec(sql, params);
    EXPECT_TRUE(r.ok()) << r.error();
    std::vector<std::string> out;
    for (int i = 0; i < r.rows(); ++i) {
      std::string line;
      for (int c = 0; c < r.columns(); ++c) line += (c ? "|" : "") + (r.is_null(i, c) ? std::string("NULL") : r.text(i, c));
      out.push_back(line);
    }
    return out;
  }

  // Every file of a folder with its bytes' hash.
  static std::map<QString, QByteArray> fingerprint(const QString& dir) {
    std::map<QString, QByteArray> out;
    for (const QString& sub : {QString(), QString("basedata"), QString("workdata")}) {
      QDir d(QDir(dir).filePath(sub));
      for (const QString& f : d.entryList({"*.dbf", "*.cdx", "*.fpt"}, QDir::Files)) {
        QFile file(d.filePath(f));
        file.open(QIODevice::ReadOnly);
        out[sub + "/" + f] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
      }
    }
    return out;
  }

  // The rows a statement builder appends to a new job table, as
  // "kind|ratio|name|count|price" (deleted rows left out).
  template <class Build>
  std::vector<std::string> statement(Build build) {
    static int job_round = 0;
    const std::string path = QDir(tmp.path()).filePath("pd" + QString::number(++job_round) + ".dbf").toStdString();
    EXPECT_TRUE(xbase::create_table(path, velmo::printjob::settle_fields(), velmo::printjob::settle_tags()).ok());
    auto job = xbase::open_table(path).value();
    xbase::Cursor c(job);
    EXPECT_TRUE(build(c).ok());
    std::vector<std::string> out;
    for (c.set_order(""), c.first(); !c.eof(); c.next())
      out.push_back(std::to_string(int(c.number("id"))) + "|" + std::to_string(int(c.number("ratio"))) + "|" +
                    velmo::cp949::decode(velmo::rtrim(c.text("name"))).toStdString() + "|" +
                    std::to_string(int(c.number("count"))) + "|" + std::to_string(int(c.number("price"))));
    job->close();
    return out;
  }

  std::vector<std::string> settle_sales(const std::string& shop, const std::string& from, const std::string& to,
                                        int service, const char* by) {
    return rows("SELECT kind, ratio, name, count, price FROM settle_sales($1, $2, $3, $4, $5)",
                {ho::PgParam::text(shop), ho::PgParam::text(from), ho::PgParam::text(to),
                 ho::PgParam::text(std::to_string(service)), ho::PgParam::text(by)});
  }

  QTemporaryDir tmp{QDir::tempPath() + "/velmo-sync-XXXXXX"};
  std::string dbname;
  std::unique_ptr<ho::Pg> db;
};

TEST_F(headoffice_sync, first_copy_then_only_what_changed_and_a_second_run_changes_nothing) {
  const QString shop = shop_folder("a", "강남점");
  member(shop, "000001", "김하나", 1200);
  member(shop, "000002", "박둘", 0);
  line(shop, "2024.03.01", 0, "민지", "커트\\펌\t", 15000);
  append(shop, "worker", {xbase::FieldValue::of_text("code1", "0000001"), xbase::FieldValue::of_text("name", cp("이원장")),
                          xbase::FieldValue::of_memo("memo", cp("첫 줄\n둘째 줄")),
                          xbase::FieldValue::of_number("payrate", 9860)});
  append(shop, "worktime", {xbase::FieldValue::of_text("code1", "0000001"),
                            xbase::FieldValue::of_text("time1", "2024.03.01 09:00:00"),
                            xbase::FieldValue::of_text("time2", "2024.03.01 25:00:00")});
  append(shop, "order2", {xbase::FieldValue::of_text("menu", "x"), xbase::FieldValue::of_number("quantity", 12.5)});

  const ho::SyncReport first = sync(shop);
  EXPECT_EQ(of(first, "member1").outcome, Outcome::replaced);
  EXPECT_EQ(of(first, "member1").sent, 2u);
  // Text as UTF-8 without the padding, numbers typed, dates beside their text
  // (2024.13.01 is no date), memos as text, COPY's special characters intact.
  EXPECT_EQ(rows("SELECT shop, recno, deleted, id2, name, bounus, date1_date, date2, date2_date FROM member1 ORDER BY recno"),
            (std::vector<std::string>{"강남점|1|f|000001|김하나|1200|2024-02-29|2024.13.01|NULL",
                                      "강남점|2|f|000002|박둘|0|2024-02-29|2024.13.01|NULL"}));
  EXPECT_EQ(rows("SELECT menu, price, ymd_date FROM work"), std::vector<std::string>{"커트\\펌\t|15000|2024-03-01"});
  EXPECT_EQ(rows("SELECT name, memo, payrate FROM worker"), std::vector<std::string>{"이원장|첫 줄\n둘째 줄|9860"});
  EXPECT_EQ(rows("SELECT time1_date, time2_date FROM worktime"), std::vector<std::string>{"2024-03-01 09:00:00|NULL"});
  EXPECT_EQ(rows("SELECT quantity FROM order2"), std::vector<std::string>{"12.5"});
  EXPECT_EQ(rows("SELECT data_type, numeric_precision, numeric_scale FROM information_schema.columns "
                 "WHERE table_name = 'order2' AND column_name = 'quantity'"),
            std::vector<std::string>{"numeric|4|1"});

  // A day at the desk: a balance changes, a line is deleted, rows come in,
  // a memo is rewritten.
  change(shop, "member1", 2, {xbase::FieldValue::of_number("bounus", 300)});
  change(shop, "work", 1, {}, /*mark_deleted=*/true);
  line(shop, "2024.03.02", 0, "민지", "염색", 30000);
  member(shop, "000003", "최셋", 0);
  change(shop, "worker", 1, {xbase::FieldValue::of_memo("memo", cp("고친 메모"))});

  const ho::SyncReport second = sync(shop);
  EXPECT_EQ(of(second, "member1").outcome, Outcome::updated);
  EXPECT_EQ(of(second, "member1").sent, 2u);     // the changed row and the new one
  EXPECT_EQ(of(second, "member1").removed, 1u);  // the changed row's old version
  EXPECT_EQ(of(second, "work").sent, 2u);
  EXPECT_EQ(of(second, "worker").sent, 1u);
  EXPECT_EQ(of(second, "card").outcome, Outcome::unchanged);
  EXPECT_EQ(rows("SELECT recno, deleted, bounus FROM member1 ORDER BY recno"),
            (std::vector<std::string>{"1|f|1200", "2|f|300", "3|f|0"}));
  EXPECT_EQ(rows("SELECT recno, deleted, menu FROM work ORDER BY recno"),
            (std::vector<std::string>{"1|t|커트\\펌\t", "2|f|염색"}));
  EXPECT_EQ(rows("SELECT memo FROM worker"), std::vector<std::string>{"고친 메모"});

  // Nothing new: nothing sent and nothing written in the database.
  const char* written_sql =
      "SELECT tbl, synced_at, xmin::text FROM velmo_sync UNION ALL SELECT 'views', NULL, xmin::text FROM velmo_schema "
      "ORDER BY 1";
  const auto written = rows(written_sql);
  const ho::SyncReport third = sync(shop);
  for (const auto& t : third.tables) EXPECT_EQ(t.outcome, Outcome::unchanged) << t.table;
  EXPECT_EQ(rows(written_sql), written);
}

TEST_F(headoffice_sync, pack_and_zap_replace_the_shops_rows) {
  const QString shop = shop_folder("a", "1");
  for (int i = 0; i < 5; ++i) line(shop, "2024.03.01", 0, "민지", ("c" + std::to_string(i)).c_str(), 1000 * (i + 1));
  sync(shop);
  change(shop, "work", 2, {}, true);
  change(shop, "work", 4, {}, true);
  exclusive(shop, "work", /*zap=*/false);
  line(shop, "2024.03.02", 0, "민지", "new", 9);  // after the pack, before the run

  const ho::SyncReport packed = sync(shop);
  EXPECT_EQ(of(packed, "work").outcome, Outcome::replaced);
  EXPECT_EQ(rows("SELECT recno, menu, price FROM work ORDER BY recno"),
            (std::vector<std::string>{"1|c0|1000", "2|c2|3000", "3|c4|5000", "4|new|9"}));

  exclusive(shop, "work", /*zap=*/true);
  EXPECT_EQ(of(sync(shop), "work").outcome, Outcome::replaced);
  EXPECT_TRUE(rows("SELECT recno FROM work").empty());
  line(shop, "2024.03.03", 0, "민지", "again", 1);
  EXPECT_EQ(of(sync(shop), "work").sent, 1u);
  EXPECT_EQ(rows("SELECT recno, menu FROM work"), std::vector<std::string>{"1|again"});
}

// A database made by an older velmosync that lacked a column: the column is
// added and the shop's rows are sent anew to fill it.
TEST_F(headoffice_sync, a_column_missing_in_the_database_is_added_and_filled) {
  const QString shop = shop_folder("a", "1");
  member(shop, "000001", "김하나", 1200);
  sync(shop);
  std::string err;
  ASSERT_TRUE(db->run("ALTER TABLE member1 DROP COLUMN date1, DROP COLUMN date1_date", &err)) << err;
  const ho::SyncReport r = sync(shop);
  EXPECT_EQ(of(r, "member1").outcome, Outcome::replaced);
  EXPECT_EQ(of(r, "tel").outcome, Outcome::unchanged);
  EXPECT_EQ(rows("SELECT name, date1, date1_date FROM member1"), std::vector<std::string>{"김하나|2024.02.29|2024-02-29"});
}

TEST_F(headoffice_sync, many_rows_changed_in_scattered_blocks_arrive_exactly) {
  const QString shop = shop_folder("a", "1");
  {
    auto t = xbase::open_table(table_path(shop, "card"));
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    for (int i = 1; i <= 3000; ++i)
      ASSERT_TRUE(c.append({xbase::FieldValue::of_text("ymd", "2024.01.01"), xbase::FieldValue::of_number("price", i)}).ok());
    t.value()->close();
  }
  sync(shop);
  // One row in the first block, the last row of the second, the first of the
  // third; then rows beyond the old end.
  for (uint32_t r : {7u, 2048u, 2049u}) change(shop, "card", r, {xbase::FieldValue::of_number("use", 5)});
  visit(shop, "2024.01.02", "000009", 77, 0);
  const ho::SyncReport r = sync(shop);
  EXPECT_EQ(of(r, "card").sent, 4u);
  EXPECT_EQ(rows("SELECT recno FROM card WHERE \"use\" = 5 ORDER BY recno"),
            (std::vector<std::string>{"7", "2048", "2049"}));
  EXPECT_EQ(rows("SELECT count(*), sum(price) FROM card"), std::vector<std::string>{"3001|4501577"});
}

TEST_F(headoffice_sync, a_run_killed_midway_leaves_that_table_as_before) {
  const QString shop = shop_folder("a", "1");
  line(shop, "2024.03.01", 0, "민지", "old", 1000);
  sync(shop);
  change(shop, "work", 1, {xbase::FieldValue::of_number("price", 2000)});
  line(shop, "2024.03.02", 0, "민지", "new", 3000);
  member(shop, "000001", "김하나", 5);  // member1 comes before work

  // Hold the state row of work, so that the run stops inside work's
  // transaction, after its rows went out; then kill it there.
  auto holder = connect(dbname);
  std::string err;
  ASSERT_TRUE(holder->run("BEGIN", &err));
  ASSERT_TRUE(holder->run("SELECT * FROM velmo_sync WHERE tbl = 'work' FOR UPDATE", &err)) << err;
  QProcess run;
  run.start(VELMOSYNC, {shop});
  ASSERT_TRUE(run.waitForStarted());
  bool waiting = false;
  for (int i = 0; i < 300 && !waiting; ++i) {
    QThread::msleep(50);
    waiting = !rows("SELECT pid FROM pg_stat_activity WHERE application_name = 'velmosync' AND wait_event_type = 'Lock'")
                   .empty();
  }
  ASSERT_TRUE(waiting) << "velmosync never reached the work table";
  ::kill(pid_t(run.processId()), SIGKILL);
  run.waitForFinished();
  ASSERT_TRUE(holder->run("ROLLBACK", &err));
  for (int i = 0; i < 200 && !rows("SELECT pid FROM pg_stat_activity WHERE application_name = 'velmosync'").empty(); ++i)
    QThread::msleep(50);

  EXPECT_EQ(rows("SELECT recno, menu, price FROM work ORDER BY recno"), std::vector<std::string>{"1|old|1000"});
  EXPECT_EQ(rows("SELECT name FROM member1"), std::vector<std::string>{"김하나"});  // committed before the kill

  const ho::SyncReport again = sync(shop);
  EXPECT_EQ(of(again, "member1").outcome, Outcome::unchanged);
  EXPECT_EQ(rows("SELECT recno, menu, price FROM work ORDER BY recno"),
            (std::vector<std::string>{"1|old|2000", "2|new|3000"}));
}

TEST_F(headoffice_sync, two_shops_share_the_database_and_keep_their_rows_apart) {
  const QString a = shop_folder("a", "강남점");
  const QString b = shop_folder("b", "역삼점");
  line(a, "2024.03.01", 0, "민지", "커트", 10000);
  line(b, "2024.03.01", 0, "수아", "커트", 20000);
  line(b, "2024.03.01", 0, "수아", "펌", 50000);
  sync(a);
  sync(b);
  exclusive(b, "work", /*zap=*/true);
  sync(b);
  line(b, "2024.03.05", 0, "수아", "염색", 7000);
  sync(b);
  EXPECT_EQ(of(sync(a), "work").outcome, Outcome::unchanged);
  EXPECT_EQ(rows("SELECT shop, recno, menu, price FROM work ORDER BY shop, recno"),
            (std::vector<std::string>{"강남점|1|커트|10000", "역삼점|1|염색|7000"}));
  EXPECT_EQ(rows("SELECT shop, month, amount FROM sales_by_month ORDER BY shop"),
            (std::vector<std::string>{"강남점|2024.03|10000", "역삼점|2024.03|7000"}));
}

TEST_F(headoffice_sync, reads_while_another_workstation_holds_the_tables_and_never_writes_them) {
  const QString shop = shop_folder("a", "1");
  member(shop, "000001", "김하나", 10);
  line(shop, "2024.03.01", 0, "민지", "커트", 10000);
  const auto before = fingerprint(shop);
  QProcess desk;
  desk.start(SHELL_HOLDER, {QString::fromStdString(table_path(shop, "work"))});
  ASSERT_TRUE(desk.waitForReadyRead(10000));
  ASSERT_EQ(desk.readLine().trimmed(), "ready");

  const ho::SyncReport r = sync(shop);
  EXPECT_EQ(of(r, "work").sent, 1u);
  desk.closeWriteChannel();
  desk.waitForFinished();
  EXPECT_EQ(fingerprint(shop), before);
}

// The desk's statements and the database's, over the same rows.
TEST_F(headoffice_sync, statement_views_equal_the_desks_statements) {
  const QString shop = shop_folder("a", "1");
  const QString other = shop_folder("b", "2");
  member(shop, "000001", "김하나", 100);
  member(shop, "000002", "이름이아주긴손님", 0);
  struct L { const char* ymd; int service; const char* worker; const char* menu; int price; };
  const L lines[] = {
      {"2023.12.31", 0, "민지", "커트", 99999},  // the year before
      {"2024.01.05", 0, "민지", "커트", 10000}, {"2024.01.05", 0, "수아", "펌", 20000},
      {"2024.02.10", 0, "민지", "펌", 10000},   {"2024.02.10", 1, "수아", "커트", 5000},
      {"2024.02.11", 0, "", "커트", 3333},      {"2024.03.01", 0, "현우", "염색", 1},
      {"2024.12.31", 0, "수아", "커트", 12345}, {"2025.01.01", 0, "민지", "커트", 1},
  };
  for (const L& l : lines) line(shop, l.ymd, l.service, l.worker, l.menu, l.price);
  line(shop, "2024.05.05", 0, "민지", "지운줄", 50000);
  change(shop, "work", 10, {}, true);
  line(other, "2024.01.05", 0, "민지", "커트", 777);  // another shop's sales stay out
  visit(shop, "2024.01.05", "000001", 30000, 5000);
  visit(shop, "2024.02.10", "000002", 10000, 0);
  visit(shop, "2024.02.11", "000001", 3333, 333);
  visit(shop, "2024.02.11", "000099", 1, 0);
  sync(shop);
  sync(other);

  auto open = [&](const char* t) { return xbase::open_table(table_path(shop, t)).value(); };
  auto work = open("work"), card = open("card"), member1 = open("member1");
  auto builder_rows = [&](auto build) { return statement(build); };

  struct Case { const char* from; const char* to; int service; velmo::settle::GroupBy by; };
  const Case cases[] = {
      {"2024.01.01", "2024.12.31", 0, velmo::settle::GroupBy::worker},
      {"2024.01.01", "2024.12.31", 0, velmo::settle::GroupBy::menu},
      {"2024.01.01", "2024.12.31", 1, velmo::settle::GroupBy::worker},
      {"2024.02.01", "2024.02.29", 0, velmo::settle::GroupBy::worker},
      {"2024.06.01", "2024.06.30", 0, velmo::settle::GroupBy::menu},  // nothing sold
  };
  for (const Case& k : cases) {
    const velmo::settle::Period period{k.from, k.to};
    const auto desk = builder_rows([&](xbase::Cursor& job) {
      return k.service == 0 ? velmo::settle::dodbf111(work, card, period, k.by, job)
                            : velmo::settle::dodbf112(work, period, k.by, job);
    });
    const auto head = rows("SELECT kind, ratio, name, count, price FROM settle_sales($1, $2, $3, $4, $5)",
                           {ho::PgParam::text("1"), ho::PgParam::text(k.from), ho::PgParam::text(k.to),
                            ho::PgParam::text(std::to_string(k.service)),
                            ho::PgParam::text(k.by == velmo::settle::GroupBy::menu ? "menu" : "worker")});
    EXPECT_EQ(head, desk) << k.from << " " << k.service;
  }

  // The yearly view holds the same groups, totals and shares.
  const auto year = builder_rows([&](xbase::Cursor& job) {
    return velmo::settle::dodbf111(work, card, {"2024.01.01", "2024.12.31"}, velmo::settle::GroupBy::worker, job);
  });
  std::vector<std::string> groups(year.begin() + 6, year.end());
  EXPECT_EQ(rows("SELECT 1, ratio, worker, lines, amount FROM sales_by_designer_year "
                 "WHERE shop = '1' AND year = '2024' AND service = 0 ORDER BY first_recno"),
            groups);
  EXPECT_EQ(rows("SELECT lines, amount, bonus_used, net FROM sales_by_year WHERE shop = '1' AND year = '2024'"),
            std::vector<std::string>{"6|55679|5333|50346"});
  EXPECT_EQ(year[0], "3|0|총매출|6|55679");
  EXPECT_EQ(year[4], "3|0|순매출|0|50346");

  // Customers by amount, with both bounds: the same rows, the same shares;
  // the desk drops what the database marks as dropped.
  const velmo::settle::Bounds bounds{true, 20000, 100};
  const auto desk = builder_rows([&](xbase::Cursor& job) {
    return velmo::settle::dodbf211(card, member1, {"2024.01.01", "2024.12.31"}, bounds, job);
  });
  std::vector<std::string> head;
  for (const std::string& r : rows("SELECT id1, id2, coalesce(name, ''), visits, paid, ratio FROM "
                                   "settle_customers('1', '2024.01.01', '2024.12.31', 20000, 100) WHERE NOT dropped")) {
    QStringList p = QString::fromStdString(r).split('|');
    const std::string label = velmo::cp949::cut(cp((p[0] + "-" + p[1] + " " + p[2]).toUtf8().constData()), 20);
    head.push_back("1|" + p[5].toStdString() + "|" + velmo::cp949::decode(velmo::rtrim(label)).toStdString() + "|" +
                   p[3].toStdString() + "|" + p[4].toStdString());
  }
  EXPECT_EQ(head, desk);
  EXPECT_EQ(desk, (std::vector<std::string>{"1|26|000001-000002 이름이|1|10000"}));
  EXPECT_EQ(rows("SELECT shop, id2, name, balance FROM bonus_balances ORDER BY shop, id2"),
            (std::vector<std::string>{"1|000001|김하나|100", "1|000002|이름이아주|0"}));
}

// Two shops of years of data in one database: every yearly statement of
// each equals the desk's, group for group.
TEST_F(headoffice_sync, two_scalegen_shops_and_their_yearly_statements) {
  struct Shop { const char* name; uint64_t seed; QString dir; };
  Shop shops[] = {{"강남점", 11, {}}, {"역삼점", 12, {}}};
  for (Shop& s : shops) {
    s.dir = QDir(tmp.path()).filePath(QString::number(s.seed));
    velmo::testing::lay_out_fresh_folder(s.dir);
    velmo::scalegen::Options o;
    o.program_dir = s.dir.toStdString();
    o.percent = 0.5;
    o.seed = s.seed;
    o.today = "2026.06.15";
    ASSERT_TRUE(velmo::scalegen::generate(o).ok());
    const QString ini = s.dir + "/config.ini";
    ASSERT_TRUE(velmo::ini::write(ini, "HeadOffice", "Connection", QByteArray::fromStdString(server->conninfo(dbname))));
    ASSERT_TRUE(velmo::ini::write(ini, "HeadOffice", "Shop", velmo::cp949::encode(QString::fromUtf8(s.name))));
    qputenv("PGPASSWORD", velmo::testing::PgServer::password().c_str());
    const ho::SyncReport r = sync(s.dir);
    qunsetenv("PGPASSWORD");
    EXPECT_EQ(of(r, "work").sent, 5000u);
  }
  for (const Shop& s : shops) {
    auto work = xbase::open_table(table_path(s.dir, "work")).value();
    auto card = xbase::open_table(table_path(s.dir, "card")).value();
    for (int year = 2019; year <= 2026; ++year) {
      const std::string y = std::to_string(year);
      const velmo::settle::Period period{QString::fromStdString(y + ".01.01"), QString::fromStdString(y + ".12.31")};
      const auto desk = statement([&](xbase::Cursor& job) {
        return velmo::settle::dodbf111(work, card, period, velmo::settle::GroupBy::worker, job);
      });
      ASSERT_FALSE(desk.empty());
      EXPECT_EQ(settle_sales(s.name, y + ".01.01", y + ".12.31", 0, "worker"), desk) << s.name << " " << y;
      // The yearly view: the same groups in the same order, and the totals.
      const size_t heading = desk.size() > 2 && desk[2].rfind("3|", 0) == 0 ? 6 : 2;
      EXPECT_EQ(rows("SELECT 1, ratio, worker, lines, amount FROM sales_by_designer_year "
                     "WHERE shop = $1 AND year = $2 AND service = 0 ORDER BY first_recno",
                     {ho::PgParam::text(s.name), ho::PgParam::text(y)}),
                std::vector<std::string>(desk.begin() + long(heading), desk.end()))
          << s.name << " " << y;
      const auto totals = rows("SELECT lines, amount, net FROM sales_by_year WHERE shop = $1 AND year = $2",
                               {ho::PgParam::text(s.name), ho::PgParam::text(y)});
      ASSERT_EQ(totals.size(), 1u) << y;
      const std::string net = heading == 6 ? desk[4].substr(desk[4].rfind('|') + 1) : desk[0].substr(desk[0].rfind('|') + 1);
      EXPECT_EQ(totals[0], desk[0].substr(desk[0].find('|', desk[0].find('|', 2) + 1) + 1) + "|" + net) << y;
    }
    // One month of free services by course.
    const auto services = statement([&](xbase::Cursor& job) {
      return velmo::settle::dodbf112(work, {"2025.03.01", "2025.03.31"}, velmo::settle::GroupBy::menu, job);
    });
    EXPECT_EQ(settle_sales(s.name, "2025.03.01", "2025.03.31", 1, "menu"), services);
    work->close();
    card->close();
  }
}

TEST_F(headoffice_sync, the_password_never_comes_from_config_ini) {
  const QString shop = shop_folder("a", "1");
  velmo::set_program_folder(shop);
  ho::SyncSettings s;
  QString error;
  ASSERT_TRUE(ho::settings_from_folder(shop, &s, &error));
  EXPECT_EQ(s.login.password, velmo::testing::PgServer::password());  // from the file, line end removed

  struct Case { const char* connection; const char* password_file; bool usable; };
  const Case cases[] = {
      {"host=/x user=u password=secret", "", false},
      {"postgresql://u:secret@localhost/db", "", false},
      {"host=/x user=u dbname=", "missing.pass", false},
      {"host=/x user='unclosed", "", false},
      {"", "", true},  // libpq's environment
  };
  for (const Case& k : cases) {
    write_ini(shop, QString("[HeadOffice]\r\nConnection=") + k.connection + "\r\nPasswordFile=" + k.password_file + "\r\n");
    error.clear();
    EXPECT_EQ(ho::settings_from_folder(shop, &s, &error), k.usable) << k.connection;
    EXPECT_FALSE(error.contains("secret")) << error.toStdString();
    if (!k.usable) {
      EXPECT_FALSE(error.isEmpty());
    }
  }
  // Without the password the server refuses, and the report says so without
  // a password in it.
  write_ini(shop, "[HeadOffice]\r\nConnection=" + QString::fromStdString(server->conninfo(dbname)) + "\r\n");
  ASSERT_TRUE(ho::settings_from_folder(shop, &s, &error));
  qputenv("PGPASSWORD", "");
  const ho::SyncReport r = ho::run_sync(s);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(r.lines().join("").startsWith(QString::fromUtf8("본사 데이터베이스에 보내지 못했습니다")));
}

}  // namespace
