// deskbench: a salon's day over a program folder with years of data.
//
//   deskbench [--percent P | --folder DIR] [--writers N] [--writer-pause-ms MS]
//             [--label TEXT] [Google Benchmark flags]
//
// --percent P (default 10) makes a fresh scalegen folder of P percent under
// ${TMPDIR:-/tmp}/deskbench-P (the laid-out program folder of this build,
// then scalegen P 7); --folder DIR works on a folder made by scalegen as it
// is (run_share.sh hands in a mount). --writers N starts N other processes
// that work as busy desks on the same folder the whole time: each loads a
// customer, orders courses and checks the visit out, every MS milliseconds
// (default 100), through the same classes and with the same locks as the
// desk. Figures are wall-clock times of one operation as the user waits for
// it.
//
// What is measured goes through the classes the windows use:
//   load/*         the main screen `hall1` after a customer number and
//                  Enter: a new visit (the screen opens the course
//                  selection and the visit history by itself), a resumed
//                  open visit, the same with the history window (menu3)
//                  open and following;
//   order, move    course ordered into the waiting list; a line moved to
//                  the finished list;
//   checkout       Checkout over the visit, store_settlement, the screen
//                  cleared;
//   search/*       CustomerSearch and its grid model, first screen of rows;
//   postal         PostalLookup's quick search and its grid's first rows;
//   settle/*       the statement builders into a fresh job table, for the
//                  last day, its month and its year;
//   expense_year   ExpenseReport of the year;
//   pay_month      the pay run of every staff member, one month at a time;
//   check          the database check (exclusive: not with --writers);
//   browse_work    the table browser opening `work` and its grid's rows;
//   start          Velmo in a process of its own, from its start to the main
//                  screen taking input (the quick splash stand-in, not the
//                  splash's fixed animation), with the peak resident memory
//                  after the start and after five customers with history.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/cp949.h"
#include "common/ui/message.h"
#include "common/ui/table_model.h"
#include "customers/customer_search.h"
#include "customers/postal_lookup.h"
#include "datastore/browser/browser.h"
#include "datastore/check/check.h"
#include "expenses/report.h"
#include "frontdesk/checkout.h"
#include "frontdesk/desk.h"
#include "frontdesk/hall1.h"
#include "management/attendance/pay.h"
#include "management/attendance/staff_tables.h"
#include "management/settle/builders.h"
#include "printjob/job_files.h"
#include "printjob/job_kinds.h"
#include "printjob/writer.h"
#include "scalegen.h"
#include "settings/config_rows.h"
#include "settings/settings.h"
#include "shell/app.h"
#include "shell/screens.h"
#include "wiring.h"
#include "xbase/table.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string folder;
  double percent = 10;
  int writers = 0;
  int writer_pause_ms = 100;
  std::string label;
  std::string self;  // this program's path, for the child processes
};
Settings g;

QString qdir() { return QString::fromStdString(g.folder); }
std::string in_folder(const char* rel) { return g.folder + "/" + rel; }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// --- who to call up: read once from the folder

struct People {
  std::vector<std::string> with_history;  // several settled visits, no open one
  std::vector<std::string> open_visit;    // an open visit (the last day's)
  std::string last_day;                   // yyyy.mm.dd of the last visit
};

// A sample, not the whole table: over a share without a cache every row read
// is a round trip, so the visits are read through the tags. The last day and
// the open visits come from the end of tag `workno` (ymd+workno); walking
// back from there, each customer met is looked up in tag `id`
// (id1+id2+ymd+workno), which gives all of that customer's visits at once.
People read_people() {
  constexpr size_t kWanted = 400;  // half for this desk, half for the others
  const std::string shop = "000001";
  People p;
  std::set<std::string> open, seen;
  auto t = xbase::open_table(in_folder("workdata/card.dbf"));
  if (!t.ok()) return p;
  xbase::Cursor days(t.value()), visits(t.value());
  if (!days.set_order("workno").ok() || !visits.set_order("id").ok()) return p;
  days.last();
  if (days.eof() || days.bof()) return p;
  p.last_day = days.key().substr(0, 10);
  // The open visits are those of the last days (scalegen leaves the last
  // day's last visits open; other desks' runs may have added later days):
  // back from the end, day by day, until a day is over with some found.
  std::string day = p.last_day;
  for (int days_back = 0; !days.bof() && !days.eof(); days.prev()) {
    const std::string ymd = days.key().substr(0, 10);
    if (ymd != day) {
      day = ymd;
      if (open.size() >= 2 || ++days_back > 30) break;
    }
    if (days.text("id1") == shop && days.number("check") == 0) open.insert(days.text("id2"));
  }
  p.open_visit.assign(open.begin(), open.end());
  days.last();
  for (; !days.bof() && !days.eof() && p.with_history.size() < kWanted; days.prev()) {
    if (days.text("id1") != shop) continue;
    const std::string id2 = days.text("id2");
    if (open.count(id2) || !seen.insert(id2).second) continue;
    const std::string prefix = shop + id2;
    int n = 0;
    bool settled = true;
    for (visits.seek(prefix); !visits.eof() && visits.key().compare(0, prefix.size(), prefix) == 0; visits.next()) {
      ++n;
      if (visits.number("check") == 0) settled = false;
    }
    if (settled && n >= 4) p.with_history.push_back(id2);
  }
  t.value()->close();
  std::sort(p.with_history.begin(), p.with_history.end());
  std::mt19937 shuffle(7);
  std::shuffle(p.with_history.begin(), p.with_history.end(), shuffle);
  return p;
}

People& people() {
  static People p = read_people();
  return p;
}

// --- the desk as Velmo has it: application object, shared cursors, hall1

struct Desk {
  QMainWindow window;
  std::unique_ptr<velmo::main_app> app;
  velmo::hall1* hall = nullptr;
  size_t next_customer = 0;

  // As the start of a run leaves it: the program folder current, the shared
  // cursors open, the main screen shown in the main window for the shop of
  // config.ini.
  Desk() {
    QDir::setCurrent(qdir());
    app = std::make_unique<velmo::main_app>(&window, qdir(), QStringLiteral("bench"));
    app->Init();
    app->dbopen();
    velmo::SharedCursors& c = app->cursors();
    hall = new velmo::hall1(velmo::Hall1Tables{*c.member1, *c.member2, *c.card, *c.work1, *c.work2, *c.work3,
                                               *c.menulist, c.hancode ? &*c.hancode : nullptr},
                            velmo::settings::shop_id(), QStringLiteral("bench"));
    window.setCentralWidget(hall);
    window.resize(1024, 768);
    window.show();
    QApplication::processEvents();
  }
  ~Desk() {
    delete window.takeCentralWidget();
    app->close_tables();
    app.reset();
  }
  velmo::SharedCursors& cursors() { return app->cursors(); }
  // A customer with history, a different one each call; from the first half
  // of the list (the other desks of --writers take the second half, so no
  // two desks ever work on one customer).
  std::string customer() {
    const auto& list = people().with_history;
    return list[next_customer++ % std::max<size_t>(1, list.size() / 2)];
  }
  // The visit row the screen has open goes away again (leaves the folder
  // as it was for the next round).
  void drop_visit() {
    xbase::Cursor& card = *cursors().card;
    const uint32_t recno = card.recno();
    hall->load_customer({}, {});
    if (recno && card.go(recno).ok()) card.mark_deleted();
  }
};

std::unique_ptr<Desk> g_desk;
velmo::MessageScript* g_messages = nullptr;

Desk& desk() {
  if (!g_desk) g_desk = std::make_unique<Desk>();
  return *g_desk;
}
void close_desk() { g_desk.reset(); }

velmo::Course a_course() {
  velmo::Course c;
  c.menu = QStringLiteral("여성커트");
  c.price = 20000;
  c.point = 5;
  c.time = 40;
  return c;
}

bool need_people(benchmark::State& state) {
  if (people().with_history.empty()) {
    state.SkipWithError("no customers with history in the folder (is it a scalegen folder?)");
    return false;
  }
  return true;
}

// --- front desk

// A customer without an open visit: the visit row is appended, and since it
// has no lines yet the screen opens the course selection and the visit
// history by itself.
void load_new_visit(benchmark::State& state) {
  if (!need_people(state)) return;
  Desk& d = desk();
  for (auto _ : state) {
    const QString number = QString::fromStdString(d.customer());
    const auto t = Clock::now();
    d.hall->load_customer({}, number);
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t));
    if (!d.hall->desk().loaded()) {
      state.SkipWithError("the customer did not load");
      break;
    }
    d.drop_visit();
  }
}

// A customer whose visit is still open: the visit and its lines come back;
// with_history: the visit history window is open and follows.
void load_resumed(benchmark::State& state, bool with_history) {
  const auto& open = people().open_visit;
  if (open.size() < 2) {
    state.SkipWithError("fewer than two open visits in the folder");
    return;
  }
  Desk& d = desk();
  size_t i = 0;
  for (auto _ : state) {
    const QString number = QString::fromStdString(open[i++ % open.size()]);
    if (with_history) {
      d.hall->load_customer({}, QString::fromStdString(open[i % open.size()]));
      if (!d.hall->history()) d.hall->toggle_history();
      QApplication::processEvents();
    }
    const auto t = Clock::now();
    d.hall->load_customer({}, number);
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t));
    if (with_history && !d.hall->history()) {
      state.SkipWithError("the history window closed");
      break;
    }
    d.hall->load_customer({}, {});
  }
}

void order(benchmark::State& state) {
  if (!need_people(state)) return;
  Desk& d = desk();
  d.hall->load_customer({}, QString::fromStdString(d.customer()));
  for (auto _ : state) {
    const auto t = Clock::now();
    d.hall->order_course(a_course());
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t));
    if (!d.hall->desk().has_line(velmo::Lines::waiting)) {
      state.SkipWithError("the course was not ordered");
      break;
    }
    // The line goes again, so the visit's total stays within its field.
    d.hall->desk().delete_line(velmo::Lines::waiting);
    d.hall->refresh_lists();
  }
  d.drop_visit();
}

void move(benchmark::State& state) {
  if (!need_people(state)) return;
  Desk& d = desk();
  d.hall->load_customer({}, QString::fromStdString(d.customer()));
  d.hall->order_course(a_course());
  for (auto _ : state) {
    const auto t = Clock::now();
    d.hall->move_right();
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t));
    if (!d.hall->desk().has_line(velmo::Lines::finished)) {
      state.SkipWithError("the line did not move");
      break;
    }
    d.hall->desk().move_to_waiting();
    d.hall->refresh_lists();
  }
  d.drop_visit();
}

void checkout(benchmark::State& state) {
  if (!need_people(state)) return;
  Desk& d = desk();
  velmo::SharedCursors& c = d.cursors();
  for (auto _ : state) {
    d.hall->load_customer({}, QString::fromStdString(d.customer()));
    d.hall->order_course(a_course());
    d.hall->order_course(a_course());
    const auto t = Clock::now();
    velmo::Checkout rules({c.card->number("price"), c.card->number("bounus"), c.card->number("stock1")});
    rules.fill_as_opened();
    bool failed = false;
    velmo::store_settlement(rules, {*c.card, c.card->recno(), *c.member1, c.member1->recno()},
                            [&failed](const xbase::Status&) { failed = true; });
    d.hall->load_customer({}, {});
    QApplication::processEvents();
    state.SetIterationTime(seconds_since(t));
    if (failed) {
      state.SkipWithError("the settlement was not stored");
      break;
    }
  }
}

// --- customers

void search(benchmark::State& state, velmo::CustomerSearch::Kind kind, const char* utf8) {
  Desk& d = desk();
  velmo::SharedCursors& c = d.cursors();
  const QString text = QString::fromUtf8(utf8);
  long rows = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    velmo::CustomerSearch s(*c.member1, *c.tel);
    s.open();
    s.search(kind, text);
    velmo::SearchModel model(s, *c.member1);
    rows = model.rowCount();
    for (int r = 0; r < std::min(rows, 20L); ++r)
      for (int col = 0; col < model.columnCount(); ++col) benchmark::DoNotOptimize(model.data(model.index(r, col)));
    state.SetIterationTime(seconds_since(t));
    s.close();
  }
  state.counters["rows"] = double(rows);
}

void postal(benchmark::State& state) {
  Desk& d = desk();
  velmo::SharedCursors& c = d.cursors();
  long rows = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    velmo::PostalLookup lookup(*c.posddds, *c.adposddd, velmo::settings::config_rows());
    lookup.open();
    lookup.quick_search(QStringLiteral("강남"));
    velmo::CursorModel model(*c.adposddd, {{"adress", QStringLiteral("주소"), {}}, {"posnum", QStringLiteral("우편번호"), {}}});
    rows = model.rowCount();
    for (int r = 0; r < std::min(rows, 20L); ++r) benchmark::DoNotOptimize(model.data(model.index(r, 0)));
    state.SetIterationTime(seconds_since(t));
  }
  state.counters["rows"] = double(rows);
}

// --- settlement statements

enum class Statement { sales_worker, sales_menu, services, customer_amounts, customer_bonus };
enum class Span { day, month, year, none };

velmo::settle::Period period_of(Span span) {
  const QString last = QString::fromStdString(people().last_day);
  switch (span) {
    case Span::day:
      return {last, last};
    case Span::month:
      return {last.left(8) + "01", last.left(8) + "31"};
    case Span::year:
      return {last.left(5) + "01.01", last.left(5) + "12.31"};
    case Span::none:
      break;
  }
  return {};
}

// The print job as the settlement screen hands it over: JobWriter creates
// the workstation's job table, lets the builder fill it and builds its tag;
// the print program is not started (the job files are removed after each
// round, as krinp does when it is done).
class NoWait : public velmo::printjob::WaitUi {
 public:
  void set_busy(bool) override {}
  velmo::printjob::KeyWait wait_for_key() override { return velmo::printjob::KeyWait::escape; }
};
class NoStart : public velmo::printjob::ProgramStarter {
 public:
  bool start_detached(const QString&, const QString&, QString*) override { return true; }
};

void statement(benchmark::State& state, Statement which, Span span) {
  if (people().last_day.empty()) {
    state.SkipWithError("no visits in the folder");
    return;
  }
  Desk& d = desk();
  velmo::SharedCursors& c = d.cursors();
  const velmo::printjob::JobPlace place{QString::fromStdString(g.folder), QStringLiteral("bench")};
  const velmo::settle::Period period = period_of(span);
  const std::shared_ptr<xbase::Table> work = c.work1->table_ptr(), card = c.card->table_ptr(), member1 = c.member1->table_ptr();
  velmo::printjob::JobTable job;
  job.fields = velmo::printjob::settle_fields();
  job.tags = velmo::printjob::settle_tags();
  job.remove_old_index = true;
  job.fill = [&](xbase::Cursor& out) -> xbase::Status {
    switch (which) {
      case Statement::sales_worker: return velmo::settle::dodbf111(work, card, period, velmo::settle::GroupBy::worker, out);
      case Statement::sales_menu: return velmo::settle::dodbf111(work, card, period, velmo::settle::GroupBy::menu, out);
      case Statement::services: return velmo::settle::dodbf112(work, period, velmo::settle::GroupBy::worker, out);
      case Statement::customer_amounts: return velmo::settle::dodbf211(card, member1, period, {}, out);
      case Statement::customer_bonus: return velmo::settle::dodbf212(member1, {}, out);
    }
    return {};
  };
  NoWait wait;
  NoStart start;
  velmo::printjob::JobWriter writer(place, wait, start);
  long rows = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    const velmo::printjob::WriteResult r = writer.write(job, {});
    state.SetIterationTime(seconds_since(t));
    if (r.outcome != velmo::printjob::WriteOutcome::started) {
      state.SkipWithError(("statement: " + r.detail.toStdString()).c_str());
      break;
    }
    if (auto made = xbase::open_table(place.table_path().toStdString()); made.ok()) {
      auto count = made.value()->record_count();
      rows = count.ok() ? long(count.value()) : 0;
      made.value()->close();
    }
    velmo::printjob::remove_job_files(place);
  }
  state.counters["rows"] = double(rows);
  velmo::printjob::remove_job_files(place);
}

// --- expenses and pay

void expense_year(benchmark::State& state) {
  if (people().last_day.empty()) {
    state.SkipWithError("no visits in the folder");
    return;
  }
  auto plan = xbase::open_table(in_folder("workdata/exppmoney.dbf"));
  auto ledger = xbase::open_table(in_folder("workdata/expdmoney.dbf"));
  if (!plan.ok() || !ledger.ok()) {
    state.SkipWithError("the expense tables do not open");
    return;
  }
  const int year = std::stoi(people().last_day.substr(0, 4));
  velmo::expense::Period period;
  period.from = QDate(year, 1, 1);
  period.to = QDate(year, 12, 31);
  for (auto _ : state) {
    const auto t = Clock::now();
    velmo::expense::ExpenseReport report(qdir(), QStringLiteral("bench"));
    xbase::Status s = report.ok() ? report.compute(plan.value(), ledger.value(), period) : report.status();
    state.SetIterationTime(seconds_since(t));
    if (!s.ok()) {
      state.SkipWithError(("expense report: " + s.to_string()).c_str());
      break;
    }
  }
}

void pay_month(benchmark::State& state) {
  velmo::attend::StaffTables staff;
  if (!staff.open(qdir()).ok()) {
    state.SkipWithError("the staff tables do not open");
    return;
  }
  velmo::attend::Pay pay(*staff.worker, *staff.worktime, *staff.preport, qdir());
  // The oldest unpaid month first, one more month each round.
  QDate month;
  for (staff.worktime->first(); !staff.worktime->eof(); staff.worktime->next()) {
    if (QString::fromStdString(staff.worktime->text("time4")).trimmed().isEmpty()) {
      month = QDate::fromString(QString::fromStdString(staff.worktime->text("time1")).left(10), "yyyy.MM.dd");
      break;
    }
  }
  if (!month.isValid()) {
    state.SkipWithError("no unpaid shifts left (the folder was paid out by an earlier run)");
    return;
  }
  month = QDate(month.year(), month.month(), 1);
  int records = 0;
  for (auto _ : state) {
    const QDate until = month.addMonths(1).addDays(-1);
    const auto t = Clock::now();
    records = pay.pay_all(until.toString("yyyy.MM.dd"), until.addDays(10).toString("yyyy.MM.dd"));
    state.SetIterationTime(seconds_since(t));
    month = month.addMonths(1);
  }
  state.counters["records"] = records;
}

// --- maintenance: exclusive use

bool exclusive_possible(benchmark::State& state) {
  if (g.writers > 0) {
    state.SkipWithError("needs the folder for itself; not run with --writers (as at the desk)");
    return false;
  }
  close_desk();
  return true;
}

void check(benchmark::State& state) {
  if (!exclusive_possible(state)) return;
  for (auto _ : state) {
    int problems = 0;
    velmo::dbcheck::Hooks hooks;
    hooks.report = [&problems](const velmo::dbcheck::Problem&) { ++problems; };
    const auto t = Clock::now();
    velmo::dbcheck::Check c(g.folder, "bench", hooks);
    c.open();
    c.run();
    c.close();
    state.SetIterationTime(seconds_since(t));
    if (problems) {
      state.SkipWithError("the check reported problems");
      break;
    }
  }
}

void browse_work(benchmark::State& state) {
  if (!exclusive_possible(state)) return;
  long rows = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    {
      velmo::Browser b(in_folder("temp"));
      xbase::Status s = b.open(in_folder("workdata/work.dbf"));
      if (!s.ok()) {
        state.SkipWithError(("browser: " + s.to_string()).c_str());
        break;
      }
      std::vector<velmo::Column> columns;
      for (const xbase::Field& f : b.fields()) columns.push_back({f.name, QString::fromStdString(f.name), {}});
      velmo::CursorModel model(b.cursor(), columns);
      rows = model.rowCount();
      for (int r = 0; r < std::min(rows, 30L); ++r)
        for (int col = 0; col < model.columnCount(); ++col) benchmark::DoNotOptimize(model.data(model.index(r, col)));
      state.SetIterationTime(seconds_since(t));
    }
  }
  state.counters["rows"] = double(rows);
}

// --- Velmo from its start, in a process of its own

long peak_rss_kb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The child: Velmo's entry sequence over the folder; prints "ready" when the
// main screen takes input, then "rss" lines, then leaves.
int start_child() {
  velmo::wire_screens();
  velmo::MessageScript answers;  // the backup question on the way out: no
  answers.answer(velmo::Answer::cancel);
  velmo::EntryOptions o;
  o.program_dir = qdir();
  o.cuser = QStringLiteral("benchstart");
  o.before_do = [](velmo::main_app& app) {
    QTimer::singleShot(0, &app, [&app] {
      QTimer::singleShot(0, &app, [&app] {
        // Said at once: stdout is a pipe, and the parent's clock stops here.
        std::printf("ready\n");
        std::printf("rss_start %ld\n", peak_rss_kb());
        std::fflush(stdout);
        if (auto* hall = qobject_cast<velmo::hall1*>(velmo::screens().hall1.data())) {
          hall->toggle_history();
          const auto& list = people().with_history;
          for (size_t i = 0; i < std::min<size_t>(5, list.size()); ++i) {
            hall->load_customer({}, QString::fromStdString(list[i]));
            QApplication::processEvents();
            hall->load_customer({}, {});
          }
        }
        std::printf("rss_loads %ld\n", peak_rss_kb());
        std::fflush(stdout);
        app.end_loop();
      });
    });
  };
  return velmo::run_velmo(o);
}

void start(benchmark::State& state) {
  close_desk();
  double rss_start = 0, rss_loads = 0;
  for (auto _ : state) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t = Clock::now();
    p.start(QString::fromStdString(g.self), {QStringLiteral("--start-child"), QStringLiteral("--folder"), qdir()});
    QByteArray out;
    bool ready = false;
    while (p.waitForReadyRead(60000)) {
      out += p.readAllStandardOutput();
      if (!ready && out.contains("ready\n")) {
        state.SetIterationTime(seconds_since(t));
        ready = true;
      }
      if (out.contains("rss_loads")) break;
    }
    p.waitForFinished(60000);
    out += p.readAllStandardOutput();
    if (!ready) {
      state.SkipWithError("Velmo did not reach its main screen within a minute");
      break;
    }
    for (const QByteArray& line : out.split('\n')) {
      const QList<QByteArray> w = line.split(' ');
      if (w.size() == 2 && w[0] == "rss_start") rss_start = w[1].toDouble() / 1024.0;
      if (w.size() == 2 && w[0] == "rss_loads") rss_loads = w[1].toDouble() / 1024.0;
    }
  }
  state.counters["peak_MB_start"] = rss_start;
  state.counters["peak_MB_5_loads"] = rss_loads;
}

// --- the other desks

// A busy desk of its own: customer, two courses, checkout, again.
int writer_child(int index) {
  std::vector<std::string> list = people().with_history;
  if (list.empty()) return 1;
  auto open = [](const char* rel, const char* tag) -> std::optional<xbase::Cursor> {
    auto t = xbase::open_table(in_folder(rel));
    if (!t.ok()) return std::nullopt;
    xbase::Cursor c(t.value());
    if (tag) c.set_order(tag);
    return c;
  };
  auto member1 = open("basedata/member1.dbf", nullptr), card = open("workdata/card.dbf", "workno");
  auto work1 = open("workdata/work.dbf", nullptr), work2 = open("workdata/work.dbf", nullptr);
  if (!member1 || !card || !work1 || !work2) return 1;
  velmo::FrontDesk d({*member1, *card, *work1, *work2}, QStringLiteral("000001"),
                     QDate::currentDate().toString("yyyy.MM.dd"));
  std::mt19937 pick(unsigned(100 + index));
  long visits = 0;
  for (;;) {
    const size_t half = list.size() / 2;
    const QString number = QString::fromStdString(list[half + pick() % (list.size() - half)]);
    if (d.load(number).what == velmo::FrontDesk::Load::loaded) {
      d.order(a_course(), QStringLiteral("한서윤"));
      d.order(a_course(), QStringLiteral("박지민"));
      velmo::Checkout rules({card->number("price"), card->number("bounus"), card->number("stock1")});
      rules.fill_as_opened();
      velmo::store_settlement(rules, {*card, card->recno(), *member1, member1->recno()}, [](const xbase::Status& s) {
        std::fprintf(stderr, "writer: %s\n", s.to_string().c_str());
      });
      d.clear();
      ++visits;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(g.writer_pause_ms));
#ifndef _WIN32
    if (getppid() == 1) return 0;  // the benchmark is gone
#endif
  }
}

std::vector<std::unique_ptr<QProcess>> start_writers() {
  std::vector<std::unique_ptr<QProcess>> out;
  for (int i = 0; i < g.writers; ++i) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(QString::fromStdString(g.self),
             {QStringLiteral("--writer-child"), QString::number(i), QStringLiteral("--folder"), qdir(),
              QStringLiteral("--writer-pause-ms"), QString::number(g.writer_pause_ms)});
    p->waitForStarted();
    out.push_back(std::move(p));
  }
  return out;
}

// --- the folder

bool make_folder() {
  const char* tmp = std::getenv("TMPDIR");
  char name[64];
  std::snprintf(name, sizeof name, "/deskbench-%g", g.percent);
  g.folder = std::string(tmp && *tmp ? tmp : "/tmp") + name;
  std::error_code ec;
  fs::remove_all(g.folder, ec);
  fs::copy(VELMO_BUILD_PROGRAM_DIR, g.folder, fs::copy_options::recursive, ec);
  if (ec) {
    std::fprintf(stderr, "deskbench: copying the program folder: %s\n", ec.message().c_str());
    return false;
  }
  // Only the data: the programs of the copy are not needed.
  velmo::scalegen::Options o;
  o.program_dir = g.folder;
  o.percent = g.percent;
  o.seed = 7;
  const auto t = Clock::now();
  const xbase::Status s = velmo::scalegen::generate(o);
  if (!s.ok()) {
    std::fprintf(stderr, "deskbench: %s\n", s.to_string().c_str());
    return false;
  }
  std::fprintf(stderr, "deskbench: %s made in %.1f s\n", g.folder.c_str(), seconds_since(t));
  return true;
}

void register_all() {
  using K = velmo::CustomerSearch::Kind;
  auto add = [](const char* name, auto fn) {
    return benchmark::RegisterBenchmark(name, fn)->UseManualTime()->Unit(benchmark::kMillisecond);
  };
  add("load/new_visit", load_new_visit);
  add("load/resumed_visit", [](benchmark::State& s) { load_resumed(s, false); });
  add("load/resumed_visit_with_history", [](benchmark::State& s) { load_resumed(s, true); });
  add("order", order);
  add("move", move);
  add("checkout", checkout);
  add("search/name", [](benchmark::State& s) { search(s, K::name, "김민"); });
  add("search/mobile", [](benchmark::State& s) { search(s, K::mobile, "1234"); });
  add("search/address", [](benchmark::State& s) { search(s, K::address, "역삼동"); });
  add("postal/quick", postal);
  struct Kind {
    const char* name;
    Statement which;
  } kinds[] = {{"sales_by_designer", Statement::sales_worker},
               {"sales_by_course", Statement::sales_menu},
               {"services", Statement::services},
               {"customer_amounts", Statement::customer_amounts}};
  struct Length {
    const char* name;
    Span span;
  } lengths[] = {{"day", Span::day}, {"month", Span::month}, {"year", Span::year}};
  for (const Kind& k : kinds)
    for (const Length& l : lengths) {
      const std::string name = std::string("settle/") + k.name + "/" + l.name;
      const Statement which = k.which;
      const Span span = l.span;
      add(name.c_str(), [which, span](benchmark::State& s) { statement(s, which, span); });
    }
  add("settle/customer_bonus", [](benchmark::State& s) { statement(s, Statement::customer_bonus, Span::none); });
  add("expense_report/year", expense_year);
  add("pay_run/month", pay_month)->Iterations(6);
  add("check", check)->Iterations(3);
  add("browse/work", browse_work);
  add("start", start)->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
  g.self = fs::absolute(argv[0]).string();
  bool start_child_mode = false;
  int writer_index = -1;
  bool folder_given = false;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "deskbench: %s needs a value\n", flag);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--folder") {
      g.folder = value("--folder");
      folder_given = true;
    } else if (a == "--percent") {
      g.percent = std::atof(value("--percent"));
    } else if (a == "--writers") {
      g.writers = std::atoi(value("--writers"));
    } else if (a == "--writer-pause-ms") {
      g.writer_pause_ms = std::atoi(value("--writer-pause-ms"));
    } else if (a == "--label") {
      g.label = value("--label");
    } else if (a == "--start-child") {
      start_child_mode = true;
    } else if (a == "--writer-child") {
      writer_index = std::atoi(value("--writer-child"));
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (writer_index >= 0) return writer_child(writer_index);

  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  int qt_argc = 1;
  QApplication qt(qt_argc, argv);
  if (start_child_mode) return start_child();

  if (!folder_given && !make_folder()) return 1;
  if (!fs::exists(in_folder("workdata/work.dbf"))) {
    std::fprintf(stderr, "deskbench: %s has no workdata/work.dbf: make it with scalegen first\n", g.folder.c_str());
    return 1;
  }
  velmo::wire_screens();
  velmo::MessageScript answers;  // any question a screen asks: its default
  g_messages = &answers;
  int bench_argc = int(rest.size());
  benchmark::Initialize(&bench_argc, rest.data());
  benchmark::AddCustomContext("folder", g.folder);
  benchmark::AddCustomContext("percent", folder_given ? "as made" : std::to_string(g.percent));
  benchmark::AddCustomContext("writers", std::to_string(g.writers));
  if (!g.label.empty()) benchmark::AddCustomContext("label", g.label);
  register_all();
  people();
  auto writers = start_writers();
  benchmark::RunSpecifiedBenchmarks();
  for (auto& w : writers) {
    w->kill();
    w->waitForFinished(5000);
  }
  close_desk();
  benchmark::Shutdown();
  return 0;
}
