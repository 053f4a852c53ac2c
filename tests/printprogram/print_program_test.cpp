// krinp's steps with the screen and the printers scripted: the offline
// wait, dispatch, title cells, row order, errors, and the job files at the
// end.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "job_fixture.h"
#include "printprogram/print_program.h"
#include "settings/ini.h"
#include "test_paths.h"

namespace pp = velmo::printprogram;
namespace pj = velmo::printjob;
using namespace velmo::testing;

namespace {

// Runs PrintProgram inside the test process against a platform that gives scripted answers and
// records what it is asked. The fixture prepares a temporary program folder; a test writes a job
// there, sets the platform's answers, calls run() and compares the summary, the records and the
// files left on disk. Tests that loop over cases mostly assign a fresh ScriptedPlatform first,
// because the records otherwise add up. The main function at the end supplies the Qt application
// the tests run under.
class ScriptedPlatform : public pp::PrintPlatform {
 public:
  int offline_for = 0;  // answers "offline" this many times
  bool known_printer = true;
  pp::RenderResult answer = pp::RenderResult::done;
  std::function<void()> while_shown;  // runs while a preview or print is "on screen"

  std::vector<QString> selected;
  std::vector<QString> waits;
  std::vector<QString> outputs;  // "preview", "dialog", "direct"
  std::vector<std::vector<QString>> rows_seen;  // the `name` field of the rows, per render
  std::vector<pp::PrintError> errors;
  // Copies, so a test can still look at the cells after run() has returned.
  std::vector<pp::TitleCells> cells_seen;

  bool select_printer(const QString& name) override {
    // Recorded before the answer is given, so a printer that turns out to be unknown is listed
    // too.
    selected.push_back(name);
    return known_printer;
  }
  // The count drops with each question: 3 gives true three times, then false from there on, as the
  // value stays below zero.
  bool printer_offline() override { return offline_for-- > 0; }
  void show_wait_message(const QString& text) override { waits.push_back(text); }
  pp::RenderResult preview(const pp::Report& r) override { return seen("preview", r); }
  pp::RenderResult print_with_dialog(const pp::Report& r) override { return seen("dialog", r); }
  pp::RenderResult print_direct(const pp::Report& r) override { return seen("direct", r); }
  void report_error(const pp::PrintError& e) override { errors.push_back(e); }

 private:
  // All three kinds of output end here and differ just in the word recorded, so a test can tell
  // which one was chosen and how often.
  pp::RenderResult seen(const char* how, const pp::Report& r) {
    outputs.push_back(how);
    std::vector<QString> names;
    const int f = r.rows().field_index("name");
    // A table without a name field yields an empty string per row, so the number of rows can still
    // be read from the record.
    for (const auto& row : r.rows().rows) names.push_back(f >= 0 ? row.text[size_t(f)] : QString());
    rows_seen.push_back(names);
    cells_seen.push_back(r.cells());
    // Called before returning, while the program is still inside its render call. That is the
    // moment at which a test can see the state of the job files during a preview.
    if (while_shown) while_shown();
    return answer;
  }
};

class printprogram_run : public ::testing::Test {
 protected:
  void SetUp() override {
    // The layouts are copied into a folder of the test's own, so tests may delete, replace or add
    // some without touching the source tree.
    QDir(dir.path()).mkdir("reports");
    for (const char* name : {"st1", "exprep1"})
      QFile::copy(QDir(source_dir()).filePath(QString("src/printprogram/reports/%1.layout").arg(name)),
                  QDir(dir.path()).filePath(QString("reports/%1.layout").arg(name)));
  }
  pp::RunSummary run() {
    // A new program object for each run, as each job meets a newly started process; settings are
    // therefore not carried over from the run before.
    pp::PrintProgram program(dir.path(), "desk1", platform);
    return program.run();
  }
  bool job_files_gone() const { return !QFile::exists(place.table_path()) && !QFile::exists(place.text_path()); }

  // Declared before place, which is initialized from its path.
  QTemporaryDir dir;
  pj::JobPlace place{dir.path(), "desk1"};
  ScriptedPlatform platform;
};

// The names are neither in sorted nor in reverse order, so the same rows can tell appended order
// from name order.
const std::vector<SettleRow> kSales{{3, 0, "총매출", 3, 40000},   {3, 0, "====================", 0, 0},
                                    {1, 50, "박둘", 1, 20000},     {1, 50, "김하나", 2, 20000},
                                    {1, 0, "가나다", 0, 0}};

}  // namespace

// The shop's name from the settings reaches the layouts in cell (5,1).
TEST_F(printprogram_run, ShopNameFromTheSettingsFillsItsCell) {
  // The empty name has to come first: it stands for a folder without config.ini, and the file
  // written in the second pass stays there.
  for (const char* name : {"", "머리방 강남점"}) {
    if (*name)
      ASSERT_TRUE(velmo::ini::write(QDir(dir.path()).filePath("config.ini"), "ThisShop", "Name1",
                                    velmo::cp949::encode(QString::fromUtf8(name))));
    ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "a", "", "")));
    // The platform is kept across both passes, so without this the second would find two entries.
    platform.cells_seen.clear();
    run();
    ASSERT_EQ(platform.cells_seen.size(), 1u);
    EXPECT_EQ(platform.cells_seen[0].cell(pp::kShopNameRow, 1), QString::fromUtf8(name));
  }
}

TEST_F(printprogram_run, SettlementIsPreviewedInAppendedOrder) {
  ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales),
                        pj::settle_text(1, QString::fromUtf8("매출현황(직원별:매출)"), QString::fromUtf8("기간:2024.03.01"), "")));
  bool files_there_while_shown = false;
  // Looks at the disk from within the preview. After run() the files are already removed and the
  // question could no longer be answered.
  platform.while_shown = [&] { files_there_while_shown = QFile::exists(place.table_path()) && QFile::exists(place.text_path()); };
  const pp::RunSummary s = run();
  EXPECT_EQ(s.layout, QString("st1"));
  ASSERT_EQ(platform.outputs, (std::vector<QString>{"preview"}));
  EXPECT_EQ(platform.rows_seen[0], (std::vector<QString>{QString::fromUtf8("총매출"), "====================", QString::fromUtf8("박둘"),
                                                          QString::fromUtf8("김하나"), QString::fromUtf8("가나다")}));
  const pp::TitleCells& cells = platform.cells_seen[0];
  EXPECT_EQ(cells.cell(1, 1), QString::fromUtf8("매출현황(직원별:매출)"));
  EXPECT_EQ(cells.cell(1, 2), QString::fromUtf8("기간:2024.03.01"));
  EXPECT_EQ(cells.cell(1, 3), QString());
  // There is no aconfig table in this folder, so the pictures are those of the setting 320: three,
  // two and no decimals.
  EXPECT_EQ(cells.cell(11, 1), QString("@Z 9,999,999.999"));
  EXPECT_EQ(cells.cell(11, 2), QString("@Z 999,999,999.99"));
  EXPECT_EQ(cells.cell(11, 3), QString("@Z 999,999,999,999"));
  EXPECT_TRUE(files_there_while_shown);  // the next job waits while the preview is open
  EXPECT_TRUE(job_files_gone());
  EXPECT_TRUE(QFile::exists(place.index_path()));  // the index stays for the next settlement writer
  EXPECT_TRUE(platform.errors.empty());
  EXPECT_TRUE(platform.selected.empty());  // no printer name: the current printer stays
}

TEST_F(printprogram_run, CustomerStatementIsInNameOrder) {
  ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(2, "x", "", "")));
  run();
  ASSERT_EQ(platform.rows_seen.size(), 1u);
  // The line of equal signs sorts ahead of the Hangul names, and 총매출, appended first, comes last.
  EXPECT_EQ(platform.rows_seen[0], (std::vector<QString>{"====================", QString::fromUtf8("가나다"), QString::fromUtf8("김하나"),
                                                          QString::fromUtf8("박둘"), QString::fromUtf8("총매출")}));
}

TEST_F(printprogram_run, InstallationsOwnLayoutIsPreferred) {
  // The shipped st1 is still in the folder, so this shows a preference and not merely a fallback.
  write_file(QDir(dir.path()).filePath("reports/st11.layout"), "layout title=\"own\"\ncolumn field=name\n");
  ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
  EXPECT_EQ(run().layout, QString("st11"));
}

TEST_F(printprogram_run, ExpenseReportOutputByMode) {
  struct Case {
    bool preview;
    pp::RenderResult answer;
    const char* output;
  } cases[] = {
      {true, pp::RenderResult::done, "preview"},
      {false, pp::RenderResult::done, "dialog"},
      {false, pp::RenderResult::cancelled, "dialog"},  // cancelled: nothing printed, files still removed
      {false, pp::RenderResult::spooler, "dialog"},    // error 1957 is passed over
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform{};
    // Set after the reset above, which would otherwise put the answer back to done.
    platform.answer = c.answer;
    ASSERT_TRUE(write_job(dir.path(), "desk1", expense_job({{1, "전체", "", "", 100, 90, ""}}), pj::exprep_text(c.preview, true, false, true)));
    const pp::RunSummary s = run();
    // One output per job in each case: neither a cancelled dialog nor a spooler error leads to a
    // second attempt.
    EXPECT_EQ(platform.outputs, (std::vector<QString>{c.output}));
    EXPECT_EQ(s.layout, QString("exprep1"));
    EXPECT_TRUE(platform.errors.empty());
    EXPECT_TRUE(job_files_gone());
    const pp::TitleCells& cells = platform.cells_seen[0];
    // Cells 2 to 4 of the first row carry the last three arguments of exprep_text, true, false and
    // true, as 1, 0 and 1.
    EXPECT_EQ(cells.cell(1, 2), QString("1"));
    EXPECT_EQ(cells.cell(1, 3), QString("0"));
    EXPECT_EQ(cells.cell(1, 4), QString("1"));
    EXPECT_EQ(cells.cell(2, 1), QString::fromUtf8("결  산  서"));
  }
}

TEST_F(printprogram_run, OfflinePrinterWaits) {
  // The printer is asked before each message and once more after the tenth. With 10 offline
  // answers the eleventh question finds it online and the job prints; with 11 that question fails
  // too and the job is given up.
  struct Case {
    int offline_for;
    int messages;
    bool rendered;
  } cases[] = {
      {0, 0, true},
      {3, 3, true},    // online during the third wait: the last message says (2)
      {9, 9, true},
      {10, 10, true},   // online at the check after the tenth message
      {11, 10, false},  // still offline after ten waits: files deleted, nothing rendered
      {50, 10, false},
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform{};
    platform.offline_for = c.offline_for;
    ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
    const pp::RunSummary s = run();
    ASSERT_EQ(int(platform.waits.size()), c.messages) << c.offline_for;
    // The messages count from 0, so ten of them end with (9).
    for (int n = 0; n < c.messages; ++n)
      EXPECT_EQ(platform.waits[size_t(n)], QString::fromUtf8("프린터 대기중...(%1)").arg(n)) << c.offline_for;
    EXPECT_EQ(platform.outputs.size(), c.rendered ? 1u : 0u) << c.offline_for;
    EXPECT_EQ(s.rendered, c.rendered) << c.offline_for;
    // Giving up on an offline printer is a quiet end, not an error.
    EXPECT_TRUE(platform.errors.empty()) << c.offline_for;
    EXPECT_TRUE(job_files_gone()) << c.offline_for;
  }
}

TEST_F(printprogram_run, PrinterNameSelectsThePrinter) {
  pj::JobText text = pj::exprep_text(false, true, true, true);
  // The blanks around the name must be gone by the time the printer is selected.
  text.printer = "  Counter Laser ";
  ASSERT_TRUE(write_job(dir.path(), "desk1", expense_job({}), text));
  run();
  EXPECT_EQ(platform.selected, (std::vector<QString>{"Counter Laser"}));
  // The job table has no rows, yet the report is still output once.
  EXPECT_EQ(platform.outputs.size(), 1u);

  // A printer that is not installed is passed over: the current one prints.
  platform = ScriptedPlatform{};
  platform.known_printer = false;
  ASSERT_TRUE(write_job(dir.path(), "desk1", expense_job({}), text));
  run();
  EXPECT_EQ(platform.outputs.size(), 1u);
  EXPECT_TRUE(platform.errors.empty());
}

TEST_F(printprogram_run, NothingToRenderStillRemovesBothFiles) {
  struct Case {
    const char* what;
    QByteArray text;  // empty: no text file at all
  } cases[] = {
      {"no text file", ""},
      {"no Title", "[PrintData]\r\nLine1=a;b;c;\r\n"},
      {"empty Title", "[PrintData]\r\nTitle=\r\n"},
      {"form without its ;", "[PrintData]\r\nTitle=settle1\r\n"},
      {"unknown form", "[PrintData]\r\nTitle=invoice9;preview;;\r\n"},
      {"other section", "[Print]\r\nTitle=settle1;preview;;\r\n"},
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform{};
    // Starts from a complete job so that the table is present; the text file is then removed and,
    // except in the first case, replaced. This way the removal of the table is tested even when
    // there is nothing to print.
    ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
    QFile::remove(place.text_path());
    if (!c.text.isEmpty()) write_file(place.text_path(), c.text);
    const pp::RunSummary s = run();
    EXPECT_TRUE(platform.outputs.empty()) << c.what;
    EXPECT_FALSE(s.rendered) << c.what;
    // A job that names no usable form is dropped without a message, unlike one whose layout is
    // missing.
    EXPECT_TRUE(platform.errors.empty()) << c.what;
    EXPECT_TRUE(job_files_gone()) << c.what;
  }
}

TEST_F(printprogram_run, MissingOrBrokenLayoutIsReportedWithoutACrash) {
  struct Case {
    const char* what;
    const char* layout;  // nullptr: no layout file
    const char* says;
  } cases[] = {
      {"missing", nullptr, "없습니다"},
      {"broken", "column field=name\nheading txt=\"x\"\n", "잘못되었습니다"},
      {"unknown field", "column field=name\ncolumn field=amount\n", "amount"},
  };
  for (const Case& c : cases) {
    platform = ScriptedPlatform{};
    // Clears the layout from SetUp or from the previous case, so that the missing case really
    // finds none.
    QFile::remove(QDir(dir.path()).filePath("reports/st1.layout"));
    // The last case is a well-formed layout. Its field amount is not in the settlement table, so
    // the error can come up only once layout and table are brought together.
    if (c.layout) write_file(QDir(dir.path()).filePath("reports/st1.layout"), c.layout);
    ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
    const pp::RunSummary s = run();
    EXPECT_TRUE(s.error) << c.what;
    ASSERT_EQ(platform.errors.size(), 1u) << c.what;
    EXPECT_TRUE(platform.errors[0].message.contains(QString::fromUtf8(c.says))) << platform.errors[0].message.toStdString();
    EXPECT_TRUE(platform.outputs.empty()) << c.what;
    EXPECT_TRUE(job_files_gone()) << c.what;  // the workstation's next job is not held up
  }
}

TEST_F(printprogram_run, MissingJobTableIsReported) {
  // Just the text file is written, so the route is found and the failure comes from the table.
  write_file(place.text_path(), "[PrintData]\r\nTitle=settle1;preview;;\r\n");
  const pp::RunSummary s = run();
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_EQ(platform.errors[0].number, pp::kErrorFileMissing);
  EXPECT_TRUE(s.error);
  EXPECT_TRUE(job_files_gone());
}

TEST_F(printprogram_run, NumberSettingFromAconfig) {
  const std::string aconfig = QDir(dir.path()).filePath("aconfig.dbf").toStdString();
  ASSERT_TRUE(xbase::create_table(aconfig,
                               {{"id1", 'C', 2, 0}, {"item1", 'C', 20, 0}, {"item2", 'C', 20, 0}, {"itemdct", 'C', 20, 0}, {"itemid", 'C', 20, 0}},
                               {{"aconfig", "id1+item1+item2", "", false, false}})
                  .ok());
  {
    auto t = xbase::open_table(aconfig);
    ASSERT_TRUE(t.ok());
    xbase::Cursor c(t.value());
    // The row of desk2 comes first and would give one decimal in each picture. A lookup that took
    // the first row instead of the workstation's own would show up in the cells.
    for (const auto& [user, value] : std::vector<std::pair<const char*, const char*>>{{"desk2", "111"}, {"desk1", "0032xx"}}) {
      c.append_blank();
      c.set_text("id1", "x");
      c.set_text("item1", user);
      c.set_text("itemid", value);
    }
    // Closed before run(), so the program reads a finished table and not one still open for
    // writing here.
    t.value()->close();
  }
  ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
  run();
  ASSERT_EQ(platform.cells_seen.size(), 1u);
  EXPECT_EQ(platform.cells_seen[0].cell(11, 1), QString("@Z 9,999,999"));
  EXPECT_EQ(platform.cells_seen[0].cell(11, 2), QString("@Z 999,999,999"));
  EXPECT_EQ(platform.cells_seen[0].cell(11, 3), QString("@Z 999,999,999,999"));  // "3": no decimals in (11,3)

  // Another workstation without a row keeps "320".
  platform = ScriptedPlatform{};
  ASSERT_TRUE(write_job(dir.path(), "desk3", settle_job(kSales), pj::settle_text(1, "x", "", "")));
  // Built by hand because the fixture's run() is fixed to desk1.
  pp::PrintProgram other(dir.path(), "desk3", platform);
  other.run();
  ASSERT_EQ(platform.cells_seen.size(), 1u);
  EXPECT_EQ(platform.cells_seen[0].cell(11, 1), QString("@Z 9,999,999.999"));
}

TEST_F(printprogram_run, BrokenAconfigIsReportedAndTheDefaultServes) {
  write_file(QDir(dir.path()).filePath("aconfig.dbf"), "not a table");
  ASSERT_TRUE(write_job(dir.path(), "desk1", settle_job(kSales), pj::settle_text(1, "x", "", "")));
  run();
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_TRUE(platform.errors[0].message.contains("aconfig"));
  ASSERT_EQ(platform.cells_seen.size(), 1u);
  // The error does not stop the job: it is still rendered, with the pictures of the setting 320.
  EXPECT_EQ(platform.cells_seen[0].cell(11, 1), QString("@Z 9,999,999.999"));
}

TEST_F(printprogram_run, PdfSettingSendsTheOutputToAFile) {
  // The setting has a backslash and names a folder that does not exist yet; the file is expected
  // under out/job.pdf.
  ASSERT_TRUE(velmo::ini::write(QDir(dir.path()).filePath("krin.ini"), "krinp", "desk1", "out\\job.pdf"));
  ASSERT_TRUE(write_job(dir.path(), "desk1", expense_job({{1, "전체", "", "", 100, 90, ""}}), pj::exprep_text(false, true, true, true)));
  // More offline answers than the ten waits allow, so a job that asked for the printer would be
  // given up instead of rendered.
  platform.offline_for = 100;  // no printer is used at all
  const pp::RunSummary s = run();
  EXPECT_TRUE(platform.outputs.empty());
  EXPECT_TRUE(platform.waits.empty());
  EXPECT_TRUE(s.rendered);
  EXPECT_TRUE(QFileInfo(QDir(dir.path()).filePath("out/job.pdf")).size() > 0);
  EXPECT_TRUE(job_files_gone());
}

#ifndef _WIN32
// Output that cannot be written (a full disk: here the file size limit of
// the process, which fails writes as a full disk does) is no success: krinp
// says so and keeps the job files, so the next job of the workstation is
// told too.
TEST_F(printprogram_run, PdfThatCannotBeWrittenKeepsTheJobAndSaysSo) {
  ASSERT_TRUE(velmo::ini::write(QDir(dir.path()).filePath("krin.ini"), "krinp", "desk1", "out\\job.pdf"));
  // The job has to be on disk before the limit is lowered, or writing it could fail instead of the
  // PDF.
  ASSERT_TRUE(write_job(dir.path(), "desk1", expense_job({{1, "전체", "", "", 100, 90, ""}}), pj::exprep_text(false, true, true, true)));
  // The default action of this signal ends the process. Once it is ignored, a write beyond the
  // limit returns an error that the program can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  // Just the soft limit is lowered; the hard limit stays, so the old value can be restored without
  // special rights.
  small.rlim_cur = 2000;  // a PDF is larger
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const pp::RunSummary s = run();
  // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
  // would run under the small limit.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_FALSE(s.rendered);
  EXPECT_TRUE(s.output_failed);
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_TRUE(platform.errors[0].message.contains(QStringLiteral("PDF 파일을 쓸 수 없습니다")))
      << platform.errors[0].message.toStdString();
  // The size of a file that does not exist is 0, so this accepts a missing file as well as an
  // empty one.
  EXPECT_FALSE(QFileInfo(QDir(dir.path()).filePath("out/job.pdf")).size() > 0);
  EXPECT_TRUE(QFile::exists(place.table_path()));
  EXPECT_TRUE(QFile::exists(place.text_path()));
}
#endif

int main(int argc, char** argv) {
  // Set before the application object is created, since Qt chooses its platform plugin there. A
  // value already given from outside is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
