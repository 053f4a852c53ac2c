// A customer statement from its builder through the job files to the print
// program: dropped customers carry the deleted mark and never reach the
// layout, the rest arrive in `name` order.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "common/cp949.h"
#include "xbase/table.h"
#include "management/settle/builders.h"
#include "management/settle/statement_texts.h"
#include "printjob/job_kinds.h"
#include "printjob/writer.h"
#include "printprogram/print_program.h"

namespace pj = velmo::printjob;
namespace pp = velmo::printprogram;
namespace st = velmo::settle;

namespace {

// Takes one customer statement end to end over real files in a temporary folder. Two source tables
// are built, dodbf211 fills the job table from them, JobWriter writes the table and the text, and
// PrintProgram reads them back because it is given the same folder and the same name, desk1. The
// key wait, the program start and the printer are replaced by small classes, so the test needs no
// keyboard, second process or device. The result comes out in Seen, which keeps the names and
// title cells of the report it is handed.
class NoWait : public pj::WaitUi {
 public:
  void set_busy(bool) override {}
  pj::KeyWait wait_for_key() override { return pj::KeyWait::escape; }
};
class NoStart : public pj::ProgramStarter {
 public:
  // Reports success without launching anything; the test runs PrintProgram itself afterwards, in
  // this process.
  bool start_detached(const QString&, const QString&, QString*) override { return true; }
};

// Both print calls forward to preview(), so the report is captured whichever mode the job text
// asks for.
class Seen : public pp::PrintPlatform {
 public:
  std::vector<QString> names;
  pp::TitleCells cells;
  bool select_printer(const QString&) override { return true; }
  bool printer_offline() override { return false; }
  void show_wait_message(const QString&) override {}
  pp::RenderResult preview(const pp::Report& r) override {
    const int f = r.rows().field_index("name");
    // Copied in the order the report holds its rows, so the final comparison checks the sorting as
    // well as the selection.
    for (const auto& row : r.rows().rows) names.push_back(row.text[size_t(f)]);
    cells = r.cells();
    return pp::RenderResult::done;
  }
  pp::RenderResult print_with_dialog(const pp::Report& r) override { return preview(r); }
  pp::RenderResult print_direct(const pp::Report& r) override { return preview(r); }
  // Fails the test with the program's own message, which says more than an empty name list would.
  void report_error(const pp::PrintError& e) override { ADD_FAILURE() << e.message.toStdString(); }
};

std::shared_ptr<xbase::Table> make(const QString& path, const std::vector<xbase::FieldSpec>& f, const std::vector<xbase::TagSpec>& t = {}) {
  EXPECT_TRUE(xbase::create_table(path.toStdString(), f, t).ok());
  return xbase::open_table(path.toStdString()).value();
}

}  // namespace

TEST(settle_job, CustomerStatementReachesThePrintProgram) {
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("reports");
  // The print program is given just the temporary folder, so the layout has to be copied below it
  // before run().
  QFile::copy(QStringLiteral(VELMO_TEST_SOURCE_DIR "/src/printprogram/reports/st1.layout"), dir.filePath("reports/st1.layout"));

  auto card = make(dir.filePath("card.dbf"), {{"ymd", 'C', 10, 0}, {"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"price", 'N', 7, 0}, {"use", 'N', 7, 0}});
  // The tag joins both id parts into one key, such as 000001000003 for the first member below.
  auto member1 = make(dir.filePath("member1.dbf"), {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 20, 0}, {"bounus", 'N', 7, 0}},
                      {{"id", "id1+id2", "", false, false}});
  {
    xbase::Cursor m(member1);
    // Appended in the order 3, 1, 2, so the expected order 2, 3 cannot come from the append order.
    for (const auto& [id2, name] : std::vector<std::pair<const char*, const char*>>{{"000003", "홍길동"}, {"000001", "김철수"}, {"000002", "이영희"}}) {
      m.append_blank();
      m.set_text("id1", "000001");
      m.set_text("id2", id2);
      m.set_text("name", velmo::cp949::to_std(QString::fromUtf8(name)));
    }
    xbase::Cursor c(card);
    // Customer 000001 has two sales, 80,000 + 900,000 = 980,000. The others have 200,000 and
    // 300,000, which lie between the bounds of 100,000 and 500,000.
    for (const auto& [id2, price] : std::vector<std::pair<const char*, int>>{{"000003", 300000}, {"000001", 80000}, {"000002", 200000}, {"000001", 900000}}) {
      c.append_blank();
      c.set_text("ymd", "2024.03.10");
      c.set_text("id1", "000001");
      c.set_text("id2", id2);
      c.set_number("price", price);
    }
  }

  // The upper bound comes before the lower one, as in the bounds text checked at the end.
  const st::Bounds bounds{true, 500000, 100000};
  pj::JobTable table;
  table.fields = pj::settle_fields();
  table.tags = pj::settle_tags();
  table.remove_old_index = true;
  // Runs inside write() and captures by reference, so both tables and the bounds must still be
  // alive then.
  table.fill = [&](xbase::Cursor& job) { return st::dodbf211(card, member1, {"2024.03.01", "2024.03.31"}, bounds, job); };
  NoWait wait;
  NoStart start;
  pj::JobWriter writer({dir.path(), "desk1"}, wait, start);
  const QString amount = QString::fromUtf8("매상액");
  ASSERT_TRUE(writer
                  .write(table, pj::settle_text(2, st::heading_text(QString::fromUtf8("고객현황"), amount, QString::fromUtf8("매출")),
                                                st::period_text(true, "2024.03.01", true, "2024.03.31"), st::bounds_text(amount, bounds)))
                  .ok());

  Seen seen;
  pp::PrintProgram program(dir.path(), "desk1", seen);
  program.run();
  // 김철수 paid 980,000 (over the upper bound) and is left out.
  EXPECT_EQ(seen.names, (std::vector<QString>{QString::fromUtf8("000001-000002 이영희"), QString::fromUtf8("000001-000003 홍길동")}));
  // The three cells of title row 1 are the heading, period and bounds texts given to settle_text,
  // in that order.
  EXPECT_EQ(seen.cells.cell(1, 1), QString::fromUtf8("고객현황(매상액:매출)"));
  EXPECT_EQ(seen.cells.cell(1, 2), QString::fromUtf8("기간:2024.03.01~2024.03.31"));
  EXPECT_EQ(seen.cells.cell(1, 3), QString::fromUtf8("매상액:500,000이하~100,000이상"));
}

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when it is
  // constructed. A platform set from outside is kept; otherwise offscreen lets the test run
  // without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
