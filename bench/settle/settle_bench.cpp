// The four settlement statement builders over a large program folder, for a
// day, a month and a year: what "결산서" costs before krinp starts. Each
// run builds the job table afresh as the print button does.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/cp949.h"
#include "datastore/bonuscheck/bonuscheck.h"
#include "datastore/catalogue/catalogue.h"
#include "management/settle/builders.h"
#include "printjob/job_kinds.h"
#include "printprogram/csv_export.h"
#include "printprogram/job_rows.h"
#include "printprogram/layout.h"
#include "printprogram/number_setting.h"
#include "xbase/table.h"

namespace st = velmo::settle;
namespace cat = velmo::catalogue;

namespace {

// The tables stay open for the whole process and are shared by the benchmarks; last is the day
// from which the periods are reckoned.
struct Folder {
  std::string dir;
  std::shared_ptr<xbase::Table> work, card, member1;
  QDate last;  // the last day with visits
};

std::string cp(const char* s) { return velmo::cp949::to_std(QString::fromUtf8(s)); }

// Ends the program at the first failed step, so that no timing comes from a half-filled table.
void abort_on(const xbase::Status& s, const char* what) {
  if (!s.ok()) {
    fprintf(stderr, "%s: %s\n", what, s.to_string().c_str());
    std::abort();
  }
}

std::shared_ptr<xbase::Table> open_or_die(const std::string& path, xbase::OpenOptions how = {}) {
  auto t = xbase::open_table(path, how);
  abort_on(t.status(), path.c_str());
  return t.value();
}

// Three years of a large salon: 60,000 visits a year of about five lines,
// 30,000 customers, 12 designers, 40 courses. Tables with the catalogue's
// fields and tags; tags are built once the rows are in.
void write_folder(const std::string& dir) {
  // A fixed seed, so that a folder written anew gets the same rows.
  std::mt19937 rng(7);
  const char* names[] = {"김민지", "이서연", "박지훈", "최수아", "정하준", "강예린"};
  std::vector<std::string> workers, menus;
  for (int i = 1; i <= 12; ++i) workers.push_back(cp("디자이너") + std::to_string(i));
  for (int i = 1; i <= 40; ++i) menus.push_back(cp("커트") + std::to_string(i));
  for (const char* name : {"work", "card", "member1"}) {
    // A copy, because its tags are cleared before the table is created. The catalogue's own entry
    // keeps them and supplies them at the end, which spares the upkeep of every tag at each
    // append.
    cat::TableDef def = *cat::find(name);
    const std::vector<xbase::TagSpec> tags = def.tags;
    def.tags.clear();
    abort_on(cat::create(def, cat::folder_path(def.folder, dir), cat::Existing::replace), name);
  }
  const cat::TableDef& work_def = *cat::find("work");
  const cat::TableDef& card_def = *cat::find("card");
  const cat::TableDef& member_def = *cat::find("member1");
  {
    auto members = open_or_die(cat::table_path(member_def, dir), {xbase::Share::exclusive});
    xbase::Cursor m(members);
    // names[i % 6] starts with the second name for i = 1 and comes back to the first at i = 6.
    // Balances run from 0 to 49999.
    for (int i = 1; i <= 30000; ++i) {
      char id2[8];
      snprintf(id2, sizeof id2, "%06d", i);
      abort_on(m.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                         xbase::FieldValue::of_text("name", cp(names[i % 6])),
                         xbase::FieldValue::of_number("bounus", double(rng() % 50000))}),
               "member1");
    }
    auto work = open_or_die(cat::table_path(work_def, dir), {xbase::Share::exclusive});
    auto card = open_or_die(cat::table_path(card_def, dir), {xbase::Share::exclusive});
    xbase::Cursor w(work), c(card);
    for (QDate d(2022, 1, 1); d <= QDate(2024, 12, 31); d = d.addDays(1)) {
      const std::string ymd = d.toString("yyyy.MM.dd").toStdString();
      // 165 visits on each of 365 days are 60,225 a year; the three years have 1,096 days and so
      // 180,840 visits.
      for (int v = 1; v <= 165; ++v) {
        char id2[8], workno[8];
        // Stays within 1 to 30000, so each visit belongs to a customer written above.
        snprintf(id2, sizeof id2, "%06d", int(rng() % 30000) + 1);
        snprintf(workno, sizeof workno, "%4d", v);
        double total = 0;
        // Three to seven lines, five on average.
        const int n = 3 + int(rng() % 5);
        for (int l = 0; l < n; ++l) {
          // About one line in fifty is marked as service. It keeps its price but stays out of the
          // total: lines of 5000 and 10000 with a service line of 7500 make 15000.
          const int service = rng() % 50 == 0 ? 1 : 0;
          const double price = double(5000 + (rng() % 40) * 2500);
          if (service == 0) total += price;
          abort_on(w.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                             xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("workno", workno),
                             xbase::FieldValue::of_number("service", service),
                             xbase::FieldValue::of_text("menu", menus[rng() % menus.size()]),
                             xbase::FieldValue::of_number("price", price),
                             xbase::FieldValue::of_text("worker", workers[rng() % workers.size()])}),
                   "work");
        }
        // The card row comes after its lines because the total is known only then. About one visit
        // in four has 1000 in use.
        abort_on(c.append({xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("workno", workno),
                           xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
                           xbase::FieldValue::of_number("price", total),
                           xbase::FieldValue::of_number("use", double(rng() % 4 == 0 ? 1000 : 0)),
                           xbase::FieldValue::of_number("check", 1)}),
                 "card");
      }
    }
    // Each table is paired with its catalogue entry, whose tags are added over the finished rows.
    for (auto [table, def] : {std::pair{members, &member_def}, {work, &work_def}, {card, &card_def}})
      for (const xbase::TagSpec& tag : def->tags) abort_on(table->add_tag(tag), def->name.c_str());
    // Closed here because folder() opens the same files again with the default options.
    for (auto& t : {members, work, card}) t->close();
  }
}

// Made on the first call and kept. The benchmarks call it before their loops, so writing and
// opening the folder is not timed.
Folder& folder() {
  static Folder f = [] {
    Folder f;
    // A folder given by the caller is not filled by write_folder, but the job tables of the
    // benchmarks are still created in it.
    if (const char* given = std::getenv("VELMO_BENCH_FOLDER")) {
      f.dir = given;
    } else {
      f.dir = "/tmp/i16-settle-bench";
      // An existing work.cdx counts as a folder already written. After a change to write_folder
      // the old folder has to be removed, or its rows are used again.
      if (!std::filesystem::exists(f.dir + "/workdata/work.cdx")) write_folder(f.dir);
    }
    f.work = open_or_die(cat::table_path(*cat::find("work"), f.dir));
    f.card = open_or_die(cat::table_path(*cat::find("card"), f.dir));
    f.member1 = open_or_die(cat::table_path(*cat::find("member1"), f.dir));
    // The last visit day: the first key of the descending date tag.
    xbase::Cursor c(f.work);
    abort_on(c.set_order("ymd"), "order");
    abort_on(c.first(), "first");
    f.last = QDate::fromString(QString::fromStdString(c.text("ymd")), "yyyy.MM.dd");
    return f;
  }();
  return f;
}

// The values are the benchmark arguments 0, 1 and 2 that the registrations pass and name, so the
// order must stay.
enum Span { day, month, year };

// Both ends are text in the form of the ymd field and both days belong to the period; for a day
// they are the same.
st::Period period_of(Span span) {
  const QDate last = folder().last;
  switch (span) {
    case day: return {last.toString("yyyy.MM.dd"), last.toString("yyyy.MM.dd")};
    case month: {
      // The end is found from the next month's first day, which suits any length of month:
      // 2024.12.01 goes to 2025.01.01 and back to 2024.12.31.
      const QDate first(last.year(), last.month(), 1);
      return {first.toString("yyyy.MM.dd"), first.addMonths(1).addDays(-1).toString("yyyy.MM.dd")};
    }
    case year: return {QString("%1.01.01").arg(last.year()), QString("%1.12.31").arg(last.year())};
  }
  return {};
}

// Times the whole making of a job table: create, fill, add tags, close. build gets the shared
// folder and a cursor on the empty job table, and returns a status that is checked.
template <class Build>
void run(benchmark::State& state, Build&& build) {
  // Fetched before the loop, so that a first call's work is not timed.
  Folder& f = folder();
  const std::string job_path = f.dir + "/pdbench.dbf";
  for (auto _ : state) {
    abort_on(xbase::create_table(job_path, velmo::printjob::settle_fields()), "job");
    auto job = open_or_die(job_path, {xbase::Share::exclusive});
    {
      // The cursor's scope ends before the tags are added and the table is closed; the row count
      // is taken while the table is still open.
      xbase::Cursor out(job);
      abort_on(build(f, out), "build");
      state.counters["rows"] = double(job->record_count().value());
    }
    for (const auto& tag : velmo::printjob::settle_tags()) abort_on(job->add_tag(tag), "tag");
    job->close();
  }
}

// period_of runs before the loop, so only the builder and the job table are measured.
void BM_sales(benchmark::State& state) {
  const st::Period p = period_of(Span(state.range(0)));
  run(state, [&](Folder& f, xbase::Cursor& out) { return st::dodbf111(f.work, f.card, p, st::GroupBy::worker, out); });
}
void BM_services(benchmark::State& state) {
  const st::Period p = period_of(Span(state.range(0)));
  run(state, [&](Folder& f, xbase::Cursor& out) { return st::dodbf112(f.work, p, st::GroupBy::menu, out); });
}
void BM_customer_amounts(benchmark::State& state) {
  const st::Period p = period_of(Span(state.range(0)));
  run(state, [&](Folder& f, xbase::Cursor& out) { return st::dodbf211(f.card, f.member1, p, {}, out); });
}
// Takes no argument, so it is registered without a range.
void BM_customer_bonus(benchmark::State& state) {
  // No period: every customer, as the statement prints them.
  run(state, [&](Folder& f, xbase::Cursor& out) { return st::dodbf212(f.member1, {}, out); });
}

// "CSV로 저장" of the largest statement, every customer's bonus: the rows as
// krinp reads them, laid out, turned into CSV bytes.
void BM_bonus_statement_csv(benchmark::State& state) {
  // The job table is filled, read into rows and closed before the loop; only report_csv is timed.
  Folder& f = folder();
  const std::string job_path = f.dir + "/pdbenchcsv.dbf";
  abort_on(xbase::create_table(job_path, velmo::printjob::settle_fields()), "job");
  velmo::printprogram::JobRows rows;
  {
    auto job = open_or_die(job_path, {xbase::Share::exclusive});
    {
      xbase::Cursor out(job);
      abort_on(st::dodbf212(f.member1, {}, out), "build");
      // The builder has just filled the table through this same cursor, so it is put back on the
      // first record before the rows are read.
      abort_on(out.first(), "first");
      abort_on(velmo::printprogram::read_job_rows(out, rows), "read");
    }
    job->close();
  }
  auto loaded = velmo::printprogram::load_layout(VELMO_BENCH_REPORTS, "st1");
  velmo::printprogram::TitleCells cells;
  velmo::printprogram::set_number_pictures(cells, "320");
  // rows is not moved in, as the loop below still reads its size.
  const velmo::printprogram::Report report(std::get<velmo::printprogram::Layout>(loaded), cells, rows);
  for (auto _ : state) {
    const QByteArray csv = velmo::printprogram::report_csv(report);
    // Keeps the compiler from dropping a result that nothing else uses.
    benchmark::DoNotOptimize(csv.data());
    state.counters["rows"] = double(rows.rows.size());
  }
}

// "보너스 점검" over the whole folder: every line, visit and customer.
void BM_bonus_audit(benchmark::State& state) {
  // The audit gets the folder's path and not the tables opened in f. The counters are set anew
  // each round, so they show the last one.
  Folder& f = folder();
  for (auto _ : state) {
    velmo::bonuscheck::Result r;
    abort_on(velmo::bonuscheck::run(f.dir, "9999.12.31", &r), "audit");
    state.counters["findings"] = double(r.findings.size());
    state.counters["lines"] = double(r.lines);
  }
}

}  // namespace

BENCHMARK(BM_bonus_audit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bonus_statement_csv)->Unit(benchmark::kMillisecond);
// DenseRange(0, 2) runs the benchmark three times, for day, month and year.
BENCHMARK(BM_sales)->ArgName("day0_month1_year2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_services)->ArgName("day0_month1_year2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_customer_amounts)->ArgName("day0_month1_year2")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_customer_bonus)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
