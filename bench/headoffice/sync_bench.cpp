// velmosync over seven years of a large salon. One run gives, in order:
//   first_copy        every table of a fresh scalegen folder into an empty database
//   unchanged_run     the next run, with nothing new at the desk
//   after_a_day       a run after one day of desk work (80 visits with 400
//                     order lines, 80 balances settled, 10 new customers)
//   pgdbf_copy        the same first copy made by pgdbf | psql, table by table
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "datastore/catalogue/catalogue.h"
#include "datastore/check/folder.h"
#include "headoffice/sync.h"
#include "scalegen.h"
#include "settings/ini.h"
#include "support/pg_server.h"
#include "xbase/table.h"

namespace ho = velmo::headoffice;

namespace {

// Shared by the benchmarks below, which must look at ok before they use the rest: it turns true
// only at the constructor's end, so each early return leaves it false.
struct World {
  QTemporaryDir dir{QDir::tempPath() + "/velmo-syncbench-XXXXXX"};
  velmo::testing::PgServer server;
  QString folder;
  ho::SyncSettings settings;
  bool ok = false;

  World() {
    QString why;
    if (!server.start(&why)) {
      std::fprintf(stderr, "no PostgreSQL server: %s\n", why.toUtf8().constData());
      return;
    }
    folder = dir.filePath("shop");
    velmo::testing::lay_out_fresh_folder(folder);
    velmo::scalegen::Options o;
    o.program_dir = folder.toStdString();
    // VELMO_BENCH_PERCENT scales the data; atof makes 0 of text that is no number. Seed and date
    // are fixed so that runs can be compared.
    o.percent = std::getenv("VELMO_BENCH_PERCENT") ? std::atof(std::getenv("VELMO_BENCH_PERCENT")) : 100;
    o.seed = 1;
    o.today = "2026.06.15";
    if (!velmo::scalegen::generate(o).ok()) return;
    // One database for each way of copying, so that pgdbf_copy does not meet the tables of
    // run_sync.
    for (const char* db : {"velmosync", "pgdbf"}) {
      QProcess p;
      p.start("psql", {"-X", "-q", "-c", QString("CREATE DATABASE ") + db, QString::fromStdString(server.conninfo())});
      // QProcess kills a child still running when it goes out of scope, so psql has to be waited
      // for here.
      p.waitForFinished(60000);
    }
    velmo::set_program_folder(folder);
    settings.folder = folder;
    settings.login = {server.conninfo("velmosync"), velmo::testing::PgServer::password()};
    settings.shop = "1";
    ok = true;
  }
};

// Built on the first call and then shared, so a benchmark finds the folder and the databases as
// the one before left them. The password goes into the environment first because the psql children
// inherit it.
World* world() {
  static World* w = [] {
    qputenv("PGPASSWORD", velmo::testing::PgServer::password().c_str());
    return new World;
  }();
  return w;
}

void sync_once(benchmark::State& state) {
  World* w = world();
  if (!w->ok) return state.SkipWithError("no folder or no server");
  ho::SyncReport r;
  for (auto _ : state) r = ho::run_sync(w->settings);
  if (!r.ok()) return state.SkipWithError("the run failed");
  double sent = 0;
  for (const auto& t : r.tables) sent += t.sent;
  state.counters["rows_sent"] = sent;
}

// The same code twice: only what the velmosync database already holds makes the difference, so
// first_copy has to run before unchanged_run.
void first_copy(benchmark::State& state) { sync_once(state); }
void unchanged_run(benchmark::State& state) { sync_once(state); }

// One day at the desk: visits with their lines, balances settled, new customers.
void desk_day(const QString& folder) {
  auto open = [&](const char* t) {
    return xbase::open_table(velmo::catalogue::table_path(*velmo::catalogue::find(t), folder.toStdString())).value();
  };
  auto member1 = open("member1"), card = open("card"), work = open("work"), tel = open("tel");
  xbase::Cursor m(member1), c(card), l(work), t(tel);
  const std::string day = "2026.06.15";
  for (int v = 1; v <= 80; ++v) {
    char id2[8], no[8];
    // v = 1 gives 000998 and v = 80 gives 079761; no two visits of the day share a customer.
    std::snprintf(id2, sizeof id2, "%06d", v * 997 % 100000 + 1);
    std::snprintf(no, sizeof no, "%4d", v);
    // Five lines of 20000 make up the 100000 in the visit's card row below.
    for (int k = 0; k < 5; ++k)
      l.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                xbase::FieldValue::of_text("ymd", day), xbase::FieldValue::of_text("workno", no),
                xbase::FieldValue::of_text("menu", velmo::cp949::to_std(QString::fromUtf8("여성커트"))),
                xbase::FieldValue::of_number("price", 20000), xbase::FieldValue::of_number("done", 1)});
    c.append({xbase::FieldValue::of_text("ymd", day), xbase::FieldValue::of_text("workno", no),
              xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
              xbase::FieldValue::of_number("price", 100000), xbase::FieldValue::of_number("check", 1)});
    // go takes a record number, here the same figure as id2 (998 for the first visit). It must
    // come before replace, which adds to the balance of the current record.
    m.go(uint32_t(v * 997 % 100000 + 1));
    m.replace({xbase::FieldValue::of_number("bounus", m.number("bounus") + 5000), xbase::FieldValue::of_text("date2", day)});
  }
  for (int n = 1; n <= 10; ++n) {
    char id2[8];
    // 100001 to 100010 lie just above 100000, the highest number the visit formula can give.
    std::snprintf(id2, sizeof id2, "%06d", 100000 + n);
    m.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
              xbase::FieldValue::of_text("date1", day)});
    t.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2)});
  }
  for (auto* table : {&member1, &card, &work, &tel}) (*table)->close();
}

// The desk work stays outside the timing. The figure is that of one day only if an earlier run has
// already filled the database.
void after_a_day(benchmark::State& state) {
  World* w = world();
  if (!w->ok) return state.SkipWithError("no folder or no server");
  ho::SyncReport r;
  for (auto _ : state) {
    state.PauseTiming();
    desk_day(w->folder);
    state.ResumeTiming();
    r = ho::run_sync(w->settings);
  }
  double sent = 0;
  for (const auto& t : r.tables) sent += t.sent;
  state.counters["rows_sent"] = sent;
}

// pgdbf writes SQL (with psql's \COPY) for one table; psql runs it.
void pgdbf_copy(benchmark::State& state) {
  World* w = world();
  if (!w->ok) return state.SkipWithError("no folder or no server");
  for (auto _ : state) {
    for (const auto& def : velmo::catalogue::tables()) {
      const QString dbf = QString::fromStdString(velmo::catalogue::table_path(def, w->folder.toStdString()));
      if (!QFile::exists(dbf)) continue;
      QStringList args{"-s", "CP949"};
      // The memo file lies beside the table: work.dbf would give work.fpt.
      if (def.has_memo()) args << "-m" << dbf.left(dbf.size() - 4) + ".fpt";
      args << dbf;
      QProcess dump, load;
      // The pipe between the two has to be set before either process starts.
      dump.setStandardOutputProcess(&load);
      load.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      // Without ON_ERROR_STOP psql would carry on after a failed statement and could still exit
      // with 0, and the check below would miss it.
      load.start("psql", {"-X", "-q", "-o", "/dev/null", "-v", "ON_ERROR_STOP=1",
                          QString::fromStdString(w->server.conninfo("pgdbf"))});
      dump.start("pgdbf", args);
      // The end of pgdbf's output is the end of psql's input, so the dump is waited for first; -1
      // means no time limit.
      dump.waitForFinished(-1);
      load.waitForFinished(-1);
      if (load.exitCode() != 0) state.SkipWithError(("psql failed on " + def.name).c_str());
    }
  }
}

}  // namespace

// Registration order is running order, and each benchmark changes what the next one finds, hence
// one iteration each. Real time is used because psql and the server work in other processes, whose
// CPU time would not be counted.
BENCHMARK(first_copy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(unchanged_run)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(after_a_day)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pgdbf_copy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The static pointer would never be destroyed by itself; deleting it here, while app still
  // exists, removes the temporary directory. world() must not be used after this.
  delete world();
  return 0;
}
