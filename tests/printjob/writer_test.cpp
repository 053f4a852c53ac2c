// The writer's steps against real files: what is written, in which order,
// and what is left when something stops the job.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "common/cp949.h"
#include "xbase/table.h"
#include "printjob/job_kinds.h"
#include "printjob/writer.h"

namespace pj = velmo::printjob;

namespace {

// Runs JobWriter over real table, index and text files in a temporary folder, with the key wait
// and the program start scripted. A write() first deals with a job table already lying there, then
// fills the new table, writes the text and starts the program. The tests stop it at one of these
// steps and check the outcome, the log and the files left behind. The fixture's writer works with
// the fixture's own ui and starter, so a test can change the script between two writes by
// assigning to their members.
class ScriptedUi : public pj::WaitUi {
 public:
  // Unless a test replaces it, each wait runs out as if no key were pressed.
  std::function<pj::KeyWait(int wait)> on_wait = [](int) { return pj::KeyWait::timed_out; };
  int waits = 0;
  void set_busy(bool) override {}
  // Counts before calling, so the script sees 1 for the first wait.
  pj::KeyWait wait_for_key() override { return on_wait(++waits); }
};

// Records starts; what the print program would find at that moment is
// checked by the callback.
class FakeStarter : public pj::ProgramStarter {
 public:
  // When false, the start fails with a fixed error text that the log is expected to carry.
  bool succeed = true;
  std::vector<QString> programs;
  std::vector<QString> folders;
  // Called from within write(), at the moment the program would come up.
  std::function<void()> at_start;
  bool start_detached(const QString& program, const QString& folder, QString* error) override {
    // Recorded before the result is decided, so a failed start counts in programs too.
    programs.push_back(program);
    folders.push_back(folder);
    if (at_start) at_start();
    if (!succeed && error) *error = "No such file";
    return succeed;
  }
};

// The name is UTF-8 here and becomes cp949 when the row is filled.
struct SettleRow {
  int id;
  int ratio;
  const char* name;
  int count;
  int price;
};

pj::JobTable settle_table(std::vector<SettleRow> rows) {
  pj::JobTable t;
  t.fields = pj::settle_fields();
  t.tags = pj::settle_tags();
  t.remove_old_index = true;
  // The rows are captured by copy because the fill runs later, inside write(), when the parameter
  // no longer exists.
  t.fill = [rows](xbase::Cursor& c) -> xbase::Status {
    for (const SettleRow& r : rows) {
      if (auto s = c.append_blank(); !s.ok()) return s;
      c.set_number("id", r.id);
      c.set_number("ratio", r.ratio);
      c.set_text("name", velmo::cp949::field(QString::fromUtf8(r.name), 20));
      c.set_number("count", r.count);
      c.set_number("price", r.price);
    }
    return {};
  };
  return t;
}

// Reads the names back in record order or, if order names a tag, in the order of that tag. They
// return as UTF-8 without the blanks that pad the field, so they compare directly with the
// literals in the tests.
std::vector<std::string> names_in(const QString& table, const char* order = "") {
  std::vector<std::string> out;
  auto t = xbase::open_table(table.toStdString());
  EXPECT_TRUE(t.ok()) << t.status().to_string();
  if (!t.ok()) return out;
  {
    // The inner block ends the cursor before its table is closed.
    xbase::Cursor c(t.value());
    EXPECT_TRUE(c.set_order(order).ok());
    for (c.first(); !c.eof(); c.next()) {
      std::string n = c.text("name");
      while (!n.empty() && n.back() == ' ') n.pop_back();
      out.push_back(velmo::cp949::decode(n).toStdString());
    }
  }
  // Closed here so that the check does not keep the job table open into the next write().
  t.value()->close();
  return out;
}

// A file that cannot be opened reads as empty.
QByteArray read_all(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// GoogleTest builds a new fixture for each test, so no job files carry over. Members are
// initialised in the order they are declared: place needs the path of dir, and writer needs place,
// ui, starter and log, so writer has to stay last.
class printjob_writer : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  pj::JobPlace place{dir.path(), "desk1"};
  ScriptedUi ui;
  FakeStarter starter;
  std::vector<QString> log;
  pj::JobWriter writer{place, ui, starter, [this](const QString& l) { log.push_back(l); }};
};

}  // namespace

TEST_F(printjob_writer, WritesTableThenTextThenStartsKrinp) {
  bool both_there_at_start = false;
  // Looks at the files during the start call itself. A check after write() could not tell whether
  // they were there before the program started.
  starter.at_start = [&] {
    both_there_at_start = QFile::exists(place.table_path()) && QFile::exists(place.text_path());
  };
  // The names are appended in exactly the reverse of their sorted order, so the two name checks
  // below cannot both pass unless the tag really sorts.
  const pj::WriteResult r = writer.write(settle_table({{3, 0, "총매출", 2, 30000}, {1, 67, "박둘", 1, 20000}, {1, 33, "김하나", 1, 10000}}),
                                         pj::settle_text(1, QString::fromUtf8("매출현황(직원별:매출)"), "", ""));
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_TRUE(both_there_at_start);
  ASSERT_EQ(starter.programs.size(), 1u);
  EXPECT_EQ(QFileInfo(starter.programs[0]).baseName(), QString("krinp"));
  EXPECT_EQ(QDir(starter.folders[0]), QDir(dir.path()));
  // The program is expected in the job folder itself. Both sides are made absolute, so a different
  // spelling of the same path does not matter.
  EXPECT_EQ(QFileInfo(starter.programs[0]).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());

  // The rows as appended, and the tag `name` beside the table.
  EXPECT_EQ(names_in(place.table_path()), (std::vector<std::string>{"총매출", "박둘", "김하나"}));
  EXPECT_EQ(names_in(place.table_path(), "name"), (std::vector<std::string>{"김하나", "박둘", "총매출"}));
  EXPECT_TRUE(QFile::exists(place.index_path()));
  EXPECT_EQ(read_all(place.text_path()),
            "[PrintData]\r\nTitle=settle1;preview;;\r\nLine1=" + velmo::cp949::encode(QString::fromUtf8("매출현황(직원별:매출)")) +
                ";;;\r\n");
  EXPECT_TRUE(log.empty());
}

TEST_F(printjob_writer, SecondJobWaitsForTheFirstAndThenGoesThrough) {
  ASSERT_TRUE(writer.write(settle_table({{1, 100, "first", 1, 1}}), pj::settle_text(1, "a", "", "")).ok());
  // The first job's preview closes during the fourth wait: krinp removes the
  // text file and then the table.
  ui.on_wait = [&](int wait) {
    // The table goes during wait 4, and the writer notices after that wait although the answer is
    // only a timeout. That is why waits ends at 4.
    if (wait == 4) pj::remove_job_files(place);
    return pj::KeyWait::timed_out;
  };
  const pj::WriteResult r = writer.write(settle_table({{1, 100, "second", 1, 1}}), pj::settle_text(2, "b", "", ""));
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(ui.waits, 4);
  // The first job's start is counted too.
  EXPECT_EQ(starter.programs.size(), 2u);
  EXPECT_EQ(names_in(place.table_path()), (std::vector<std::string>{"second"}));
  EXPECT_TRUE(read_all(place.text_path()).contains("Title=settle2;"));
}

TEST_F(printjob_writer, BusyOrEscapeDropsTheJobAndLeavesTheFirstUntouched) {
  ASSERT_TRUE(writer.write(settle_table({{1, 100, "first", 1, 1}}), pj::settle_text(1, "a", "", "")).ok());
  // Both files are kept as bytes before the second job is tried, so even a change inside them
  // would show.
  const QByteArray first_text = read_all(place.text_path());
  const QByteArray first_table = read_all(place.table_path());
  // The print program has the first job open (its preview is on screen).
  auto preview = xbase::open_table(place.table_path().toStdString());
  ASSERT_TRUE(preview.ok());

  struct Case {
    const char* what;
    std::function<pj::KeyWait(int)> keys;
    pj::WriteOutcome outcome;
    int waits;
  } cases[] = {
      {"eleven waits", [](int) { return pj::KeyWait::key; }, pj::WriteOutcome::dropped_busy, 11},
      {"Esc", [](int w) { return w == 3 ? pj::KeyWait::escape : pj::KeyWait::timed_out; }, pj::WriteOutcome::dropped_escape, 3},
  };
  for (const Case& c : cases) {
    // One ui serves both cases, so the count has to start again from 0.
    ui.waits = 0;
    ui.on_wait = c.keys;
    // An ordinary key shortens one wait but does not end the series, so the first case uses up 11
    // waits. Esc at the third wait ends it there. In both cases the table is still held by
    // preview, which makes the outcome a dropped job and not print_program_gone.
    const pj::WriteResult r = writer.write(settle_table({{1, 100, "second", 1, 1}}), pj::settle_text(2, "b", "", ""));
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(ui.waits, c.waits) << c.what;
    EXPECT_EQ(starter.programs.size(), 1u) << c.what;  // nothing started
    EXPECT_EQ(read_all(place.text_path()), first_text) << c.what;
    EXPECT_EQ(read_all(place.table_path()), first_table) << c.what;
  }
  EXPECT_TRUE(log.empty());  // no message, not even in the log
  preview.value()->close();
}

// krinp did not start, crashed or kept a job whose output failed: nobody
// holds the job table. Every later job says so, each time, and leaves the
// files as they are; files older than a start-up wait for nothing.
TEST_F(printjob_writer, JobFilesNobodyHoldsAreToldEveryTime) {
  // A failed start is the simplest way to get job files that no program has open.
  starter.succeed = false;
  ASSERT_EQ(writer.write(settle_table({{1, 100, "first", 1, 1}}), pj::settle_text(1, "a", "", "")).outcome,
            pj::WriteOutcome::start_failed);
  starter.succeed = true;
  const QByteArray first_table = read_all(place.table_path());
  ui.on_wait = [](int) { return pj::KeyWait::timed_out; };
  // The first pass finds files just written and goes through the full 11 waits. The other two find
  // files dated back and do not wait; the second of them shows that the message is repeated.
  for (bool old : {false, true, true}) {
    if (old) {
      // ReadWrite keeps the contents, whereas WriteOnly alone would truncate the table. The file
      // must be open for setFileTime to work.
      QFile f(place.table_path());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    }
    ui.waits = 0;
    const pj::WriteResult r = writer.write(settle_table({{1, 100, "second", 1, 1}}), pj::settle_text(1, "b", "", ""));
    EXPECT_EQ(r.outcome, pj::WriteOutcome::print_program_gone) << old;
    EXPECT_TRUE(r.message.contains(QStringLiteral("krinp"))) << old;
    EXPECT_EQ(ui.waits, old ? 0 : 11);
    EXPECT_EQ(read_all(place.table_path()), first_table);
  }
  // This one start is the failed one of the first job; none of the three later jobs got that far.
  EXPECT_EQ(starter.programs.size(), 1u);
}

// A job that cannot be made is told in Korean, not in the store's words.
TEST_F(printjob_writer, FailedJobHasAKoreanMessage) {
  pj::JobTable t = settle_table({});
  t.fill = [](xbase::Cursor& c) {
    c.append_blank();
    // Six digits do not fit the ratio field, so set_number returns an error, and the fill passes
    // it on to the writer.
    return c.set_number("ratio", 123456);
  };
  const pj::WriteResult r = writer.write(t, pj::settle_text(1, "a", "", ""));
  EXPECT_EQ(r.outcome, pj::WriteOutcome::table_failed);
  EXPECT_TRUE(r.message.contains(QStringLiteral("칸보다 큽니다"))) << r.message.toStdString();
  EXPECT_FALSE(r.message.contains(QStringLiteral("invalid")));
}

TEST_F(printjob_writer, FailedStartIsLoggedAndTheFilesStay) {
  starter.succeed = false;
  const pj::WriteResult r = writer.write(settle_table({{1, 100, "x", 1, 1}}), pj::settle_text(1, "a", "", ""));
  EXPECT_EQ(r.outcome, pj::WriteOutcome::start_failed);
  // One entry holds both the program's name and the starter's error text.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].contains("krinp")) << log[0].toStdString();
  EXPECT_TRUE(log[0].contains("No such file")) << log[0].toStdString();
  // Table and text are written before the start and are not taken back when it fails, so a later
  // job will find them.
  EXPECT_TRUE(QFile::exists(place.table_path()));
  EXPECT_TRUE(QFile::exists(place.text_path()));
}

TEST_F(printjob_writer, RealStartOfAMissingProgramFails) {
  // The real starter is used on a folder that holds no krinp, so the failure comes from the system
  // and not from a script.
  pj::QtProgramStarter real;
  pj::JobWriter w(place, ui, real, [this](const QString& l) { log.push_back(l); });
  // A table without rows is still a valid job: it is written and gets as far as the start.
  EXPECT_EQ(w.write(settle_table({}), pj::settle_text(1, "a", "", "")).outcome, pj::WriteOutcome::start_failed);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(printjob_writer, ExpenseJobAfterASettlementIgnoresTheLeftoverIndex) {
  ASSERT_TRUE(writer.write(settle_table({{1, 100, "x", 1, 1}}), pj::settle_text(1, "a", "", "")).ok());
  pj::remove_job_files(place);  // krinp leaves the index behind
  ASSERT_TRUE(QFile::exists(place.index_path()));

  // Sets neither tags nor remove_old_index, so the settlement's index file is still there when
  // this table is created under the same name.
  pj::JobTable t;
  t.fields = pj::exprep_fields();
  t.fill = [](xbase::Cursor& c) -> xbase::Status {
    for (const char* e : {"전체", "인건비", "재료비"}) {
      // Each status is handed back at once, so a value that does not fit would show up as a failed
      // write and not as an odd row.
      if (auto s = c.append_blank(); !s.ok()) return s;
      if (auto s = c.set_number("id", 1); !s.ok()) return s;
      if (auto s = c.set_text("exp1", velmo::cp949::field(QString::fromUtf8(e), 20)); !s.ok()) return s;
      if (auto s = c.set_number("money2", 1000); !s.ok()) return s;
    }
    return {};
  };
  const pj::WriteResult r = writer.write(t, pj::exprep_text(true, true, true, true));
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();

  auto opened = xbase::open_table(place.table_path().toStdString());
  ASSERT_TRUE(opened.ok()) << opened.status().to_string();
  // An empty tag list shows that the index left beside the table was not attached to it.
  EXPECT_TRUE(opened.value()->tags().empty());
  {
    xbase::Cursor c(opened.value());
    std::vector<QString> names;
    // With no order set, the rows come in the order they were appended; trimmed() removes the
    // blanks that pad the field.
    for (c.first(); !c.eof(); c.next()) names.push_back(velmo::cp949::decode(c.text("exp1")).trimmed());
    EXPECT_EQ(names, (std::vector<QString>{QString::fromUtf8("전체"), QString::fromUtf8("인건비"), QString::fromUtf8("재료비")}));
  }
  opened.value()->close();
}

TEST_F(printjob_writer, ASettlementRemovesTheLeftoverIndexFirst) {
  // A stale index of another shape must not be taken for the new table's.
  QFile junk(place.index_path());
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // These bytes are no index at all, so attaching them to the new table could not give a usable
  // order.
  junk.write(QByteArray(1024, 'x'));
  junk.close();
  ASSERT_TRUE(writer.write(settle_table({{1, 100, "b", 1, 1}, {1, 100, "a", 1, 1}}), pj::settle_text(1, "a", "", "")).ok());
  // The rows went in as b, a. Reading a, b through the tag shows that a new index was built in
  // place of the junk.
  EXPECT_EQ(names_in(place.table_path(), "name"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(printjob_writer, FailedFillLeavesNoBusyMarkBehind) {
  pj::JobTable t = settle_table({});
  t.fill = [](xbase::Cursor& c) -> xbase::Status {
    // The record is added before the bad value is set, so the fill fails with the table already
    // begun.
    c.append_blank();
    return c.set_number("id", 12345);  // does not fit N1
  };
  const pj::WriteResult r = writer.write(t, pj::settle_text(1, "a", "", ""));
  EXPECT_EQ(r.outcome, pj::WriteOutcome::table_failed);
  EXPECT_EQ(log.size(), 1u);
  // The half-filled table is removed again. Had it stayed, the next job would find a job table and
  // take it for one still being printed.
  EXPECT_FALSE(QFile::exists(place.table_path()));
  EXPECT_FALSE(QFile::exists(place.text_path()));
  // A failed fill ends the job before the text is written and before any start.
  EXPECT_TRUE(starter.programs.empty());
}
