// Reports rendered to PDF from rows in memory: what ends up on the page,
// and in which order.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "printprogram/csv_export.h"

#include <QDir>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "pdf_text.h"
#include "test_paths.h"
#include "printprogram/layout.h"
#include "printprogram/number_setting.h"
#include "printprogram/print_program.h"
#include "printprogram/report.h"

namespace pp = velmo::printprogram;
using velmo::testing::in_order;
using velmo::testing::pdf_text;

namespace {

QString shipped_reports() {
  return QDir(velmo::testing::source_dir()).filePath("src/printprogram/reports");
}

// Any name without a loadable layout ends the test here: the failure is recorded with the loader's
// message, then std::get throws because the variant holds a LayoutError. ADD_FAILURE alone does
// not return, so no half-made layout reaches a caller.
pp::Layout shipped(const char* name) {
  auto loaded = pp::load_layout(shipped_reports(), name);
  if (auto* e = std::get_if<pp::LayoutError>(&loaded)) ADD_FAILURE() << e->to_string().toStdString();
  return std::get<pp::Layout>(loaded);
}

// A job table in memory: the settlement's fields.
pp::JobRows settle_rows(const std::vector<std::tuple<int, int, const char*, int, int>>& rows) {
  // Each row carries two parallel lists, the texts and the numbers, both in the order of the
  // fields above. A new field therefore needs an entry in all three places; a text field such as
  // name holds 0 in the number list to keep the positions aligned.
  pp::JobRows r;
  r.fields = {{"id", 'N', 0}, {"ratio", 'N', 0}, {"name", 'C', 0}, {"count", 'N', 0}, {"price", 'N', 0}};
  for (const auto& [id, ratio, name, count, price] : rows)
    r.rows.push_back({{QString::number(id), QString::number(ratio), QString::fromUtf8(name), QString::number(count),
                       QString::number(price)},
                      {double(id), double(ratio), 0, double(count), double(price)}});
  return r;
}

// Tuple order is id, the three item levels, planned amount, spent amount, code. The third amount
// is worked out here as spent minus plan, so a plan of 300000 with 250000 spent gives -50000; note
// is left empty.
pp::JobRows expense_rows(const std::vector<std::tuple<int, const char*, const char*, const char*, int, int, const char*>>& rows) {
  pp::JobRows r;
  r.fields = {{"id", 'N', 0},     {"exp1", 'C', 0},   {"exp2", 'C', 0},   {"exp3", 'C', 0}, {"note", 'C', 0},
              {"money1", 'N', 0}, {"money2", 'N', 0}, {"money3", 'N', 0}, {"code", 'C', 0}};
  for (const auto& [id, e1, e2, e3, plan, spent, code] : rows)
    r.rows.push_back({{QString::number(id), QString::fromUtf8(e1), QString::fromUtf8(e2), QString::fromUtf8(e3), "",
                       QString::number(plan), QString::number(spent), QString::number(spent - plan), code},
                      {double(id), 0, 0, 0, 0, double(plan), double(spent), double(spent - plan), 0}});
  return r;
}

// The number pictures go in before the listed values, so a test that sets one of the same cells
// itself has the last word.
pp::TitleCells cells(std::initializer_list<std::tuple<int, int, const char*>> values, const char* setting = "320") {
  pp::TitleCells c;
  pp::set_number_pictures(c, setting);
  for (const auto& [r, col, v] : values) c.set(r, col, QString::fromUtf8(v));
  return c;
}

// Later calls in one test write over the same out.pdf, which is fine because the text is read back
// before returning. A failed write is reported without stopping, so the caller's text checks still
// run and may fail as well.
QString render(const pp::Report& report, const QTemporaryDir& dir) {
  const QString path = dir.filePath("out.pdf");
  QString why;
  EXPECT_TRUE(pp::write_pdf(report, path, &why)) << why.toStdString();
  return pdf_text(path);
}

class printprogram_report : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so no test using this fixture has to
  // check for the tool itself.
  void SetUp() override {
    if (!velmo::testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
  // googletest builds a new fixture object per test, so each test gets its own folder, removed
  // together with the object.
  QTemporaryDir dir;
};

}  // namespace

TEST_F(printprogram_report, SettlementShowsTitleCellsThenRowsInTheirOrder) {
  // The totals come first with id 3, split by rows whose name is a run of = or -, and the staff
  // groups follow with id 1. The expected texts also fix the column order: 김하나 is followed by
  // 20,000 and then 50 %, before 박둘 begins.
  const pp::Report report(shipped("st1"),
                          cells({{1, 1, "매출현황(직원별:매출)"}, {1, 2, "기간:2024.03.01~2024.03.31"}}),
                          settle_rows({{3, 0, "총매출", 3, 40000},
                                       {3, 0, "====================", 0, 0},
                                       {3, 0, "보너스사용", 0, 5000},
                                       {3, 0, "--------------------", 0, 0},
                                       {3, 0, "순매출", 0, 35000},
                                       {3, 0, "====================", 0, 0},
                                       {1, 50, "김하나", 2, 20000},
                                       {1, 50, "박둘", 1, 20000}}));
  const QString text = render(report, dir);
  QString missing;
  EXPECT_TRUE(in_order(text, {"매출현황(직원별:매출)", "기간:2024.03.01~2024.03.31", "구분", "건수", "금액", "비율", "총매출",
                              "40,000", "보너스사용", "5,000", "순매출", "35,000", "김하나", "20,000", "50 %", "박둘"},
                       &missing))
      << "missing " << missing.toStdString() << " in\n" << text.toStdString();
  // Rules are drawn, never printed as characters; zero counts are blank.
  EXPECT_FALSE(text.contains("=====")) << text.toStdString();
  EXPECT_FALSE(text.contains("-----")) << text.toStdString();
}

// Text copied out of the PDF keeps its blanks: every shipped layout's font
// gives real spaces in the text layer, never control characters.
TEST_F(printprogram_report, CopiedTextHasRealBlanks) {
  // The two layouts read different fields, so the flag picks the matching kind of job table; a row
  // of the wrong kind would lack the columns the layout names.
  for (const char* name : {"st1", "exprep1"}) {
    SCOPED_TRACE(name);
    const bool settle = std::string(name) == "st1";
    const pp::Report report(shipped(name), cells({{1, 1, "매출 현황 (직원별)"}, {1, 2, "기간 2024.03.01 ~ 2024.03.31"}}),
                            settle ? settle_rows({{1, 100, "김 하나", 2, 20000}})
                                   : expense_rows({{1, "전체", "", "", 100, 200, ""}, {1, "복리 후생비", "", "", 100, 200, "01"}}));
    // The tool is run directly here because the check concerns its raw output, character by
    // character.
    QProcess p;
    const QString path = dir.filePath(QString::fromUtf8(name) + ".pdf");
    QString why;
    ASSERT_TRUE(pp::write_pdf(report, path, &why)) << why.toStdString();
    p.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // Line feeds and form feeds are let through because pdftotext writes them itself at line and
    // page ends. Other codes below 0x20 would mean that a glyph, typically the blank, was mapped
    // to a control character.
    for (QChar c : text) EXPECT_FALSE(c.unicode() < 0x20 && c != '\n' && c != '\f') << "U+" << int(c.unicode());
    EXPECT_TRUE(text.contains(settle ? QStringLiteral("김 하나") : QStringLiteral("복리 후생비"))) << text.toStdString();
    if (settle) EXPECT_TRUE(text.contains(QStringLiteral("2024.03.01 ~ 2024.03.31"))) << text.toStdString();
  }
}

// "CSV로 저장": python's csv module reads back the job's cells, Korean text,
// commas and quotes included, numbers plain; only the columns printed.
TEST_F(printprogram_report, CsvReadsBackAsTheJobsCells) {
  if (QStandardPaths::findExecutable("python3").isEmpty()) GTEST_SKIP() << "no python3";
  // Cell (1,2) turns the sub-items on, (1,3) and (1,4) turn details and plan off. The rows hold a
  // comma, quotes, a large amount and a zero, so quoting and plain number output are both
  // exercised.
  const pp::Report report(shipped("exprep1"), cells({{1, 2, "1"}, {1, 3, "0"}, {1, 4, "0"}}),
                          expense_rows({{1, "전체", "", "", 100, 1234567890, ""},
                                        {1, "관리비, 공과금", "", "", 0, 5, "01"},
                                        {2, "관리비, 공과금", "\"수도\"", "", 0, 0, "02"}}));
  const QString path = dir.filePath("report.csv");
  QString why;
  ASSERT_TRUE(pp::write_csv(report, path, &why)) << why.toStdString();
  QProcess p;
  // The utf-8-sig codec drops a byte order mark if there is one, which would otherwise stick to
  // the first heading. The empty newline argument leaves line ends to the csv module, and JSON
  // brings the cells back without a second round of CSV parsing.
  p.start("python3", {"-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))))", path});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QJsonArray got = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  // Plan and difference left out by the flag (1,4), details by (1,3).
  const std::vector<QStringList> expected = {{"주항목", "부항목", "지출"},
                                             {"전체", "", "1234567890"},
                                             {"관리비, 공과금", "", "5"},
                                             {"관리비, 공과금", "\"수도\"", "0"}};
  // This has to stop the test on a mismatch, since the loop below indexes both lists by the
  // expected size. If python failed, the array is empty and its error text is shown here.
  ASSERT_EQ(got.size(), qsizetype(expected.size())) << p.readAllStandardError().toStdString();
  for (size_t r = 0; r < expected.size(); ++r) {
    QStringList row;
    for (const auto& v : got[qsizetype(r)].toArray()) row << v.toString();
    EXPECT_EQ(row, expected[r]) << r;
  }
}

// A statement read at a glance: the shop's name in the heading, a total of
// the groups, a share of 0 % printed (only amounts are blank when zero), and
// the designer group of lines without a designer named.
TEST_F(printprogram_report, StatementHasShopNameTotalAndNamedBlankGroup) {
  // The total line adds the groups with id 1: 2 + 1 = 3 and 999,000 + 1,000 = 1,000,000. Counting
  // the id 3 row as well would double the amount to 2,000,000. The same rows serve two renders, so
  // only the heading differs between them.
  const auto rows = settle_rows({{3, 0, "총매출", 3, 1000000},
                                 {3, 0, "====================", 0, 0},
                                 {1, 100, "김하나", 2, 999000},
                                 {1, 0, "", 1, 1000}});
  // The heading in cell (1,1) decides how a blank name is shown: by staff it becomes 담당 없음, by
  // course it does not. Cell (5,1) supplies the shop's name, expected above the heading.
  const QString sales = render(pp::Report(shipped("st1"), cells({{1, 1, "매출현황(직원별:매출)"}, {5, 1, "머리방 강남점"}}), rows), dir);
  QString missing;
  EXPECT_TRUE(in_order(sales, {"머리방 강남점", "매출현황(직원별:매출)", "총매출", "1,000,000", "김하나", "999,000", "100 %",
                               "담당 없음", "1,000", "0 %", "합계", "3", "1,000,000"},
                       &missing))
      << "missing " << missing.toStdString() << " in\n" << sales.toStdString();
  // By course a blank name stays blank; the bonus balances carry no shares.
  const QString courses = render(pp::Report(shipped("st1"), cells({{1, 1, "매출현황(상품별:매출)"}}), rows), dir);
  EXPECT_FALSE(courses.contains(QStringLiteral("담당 없음"))) << courses.toStdString();
  // The row has a ratio of 0, which the staff statement would print as "0 %", so the absence of
  // any percent sign shows that the share column is left out for this heading.
  const QString balances = render(
      pp::Report(shipped("st1"), cells({{1, 1, "고객현황(보너스:매출)"}}), settle_rows({{1, 0, "000001-000001 김", 0, 5000}})), dir);
  EXPECT_FALSE(balances.contains(QStringLiteral("%"))) << balances.toStdString();
  // 5,000 is expected twice, once for the customer and once after 합계, because a single group
  // equals its own total.
  EXPECT_TRUE(in_order(balances, {"000001-000001 김", "5,000", "합계", "5,000"})) << balances.toStdString();
}

TEST_F(printprogram_report, ManyRowsRunOverPagesWithTheHeaderRepeated) {
  std::vector<std::tuple<int, int, const char*, int, int>> rows;
  // The rows keep bare pointers into these strings, so the strings must outlive them. All 120
  // names are added before the first c_str() is taken: growth of the vector moves the strings, and
  // short ones may hold their characters inside the object, which would leave earlier pointers
  // dangling.
  static std::vector<std::string> names;
  // A static vector keeps its contents when the test is repeated in one process, so it is emptied
  // first.
  names.clear();
  for (int i = 0; i < 120; ++i) names.push_back("고객" + std::to_string(1000 + i));
  for (const auto& n : names) rows.push_back({1, 1, n.c_str(), 1, 1000});
  const pp::Report report(shipped("st1"), cells({{1, 1, "고객현황(매상액:매출)"}}), settle_rows(rows));
  const QString text = render(report, dir);
  // Every page has its column header and its number of the whole.
  const QString flat = velmo::testing::squeezed(text);
  // Page breaks depend on the metrics of the device painted on, so the count is taken on a writer
  // with the report's own page layout. It has a separate file name to leave the rendered PDF
  // alone.
  QPdfWriter measure(dir.filePath("measure.pdf"));
  measure.setResolution(600);
  measure.setPageLayout(report.page_layout());
  const int pages = report.page_count(&measure);
  EXPECT_GE(pages, 3);
  // The label stands once in each column header and in none of the row names, so its count equals
  // the number of pages.
  EXPECT_EQ(text.count(QString::fromUtf8("구분")), pages);
  // With three pages this looks for 1/3, 2/3 and 3/3. The text with its blanks squeezed out is
  // searched, so spacing around the slash does not matter.
  for (int p = 1; p <= pages; ++p) EXPECT_TRUE(flat.contains(QString("%1/%2").arg(p).arg(pages))) << p << "\n" << text.toStdString();
  QStringList all;
  for (const auto& n : names) all << QString::fromStdString(n);
  QString missing;
  // Looking for all names from 고객1000 to 고객1119 in sequence catches a row lost or moved at a page
  // break, which the page count alone would not show.
  EXPECT_TRUE(in_order(text, all, &missing)) << "missing " << missing.toStdString();
}

TEST_F(printprogram_report, EmptyStatementSaysSo) {
  const pp::Report report(shipped("st1"), cells({{1, 1, "고객현황(보너스:매출)"}}), settle_rows({}));
  const QString text = render(report, dir);
  // The message is compared without blanks, so its word spacing on the page is free to differ.
  EXPECT_TRUE(velmo::testing::squeezed(text).contains(QString::fromUtf8("해당자료가없습니다"))) << text.toStdString();
}

TEST_F(printprogram_report, ExpenseReportHonoursItsThreeFlags) {
  // One row for the total, then main items, a sub-item and a detail, told apart by which of the
  // three name columns is filled. 급여 and 보조원 occur in one row each, so finding them shows whether
  // that level was printed.
  const auto rows = expense_rows({{1, "전체", "", "", 300000, 250000, ""},
                                  {1, "인건비", "", "", 200000, 180000, "100000"},
                                  {2, "", "급여", "", 200000, 180000, "110000"},
                                  {3, "", "", "보조원", 50000, 30000, "110100"},
                                  {1, "재료비", "", "", 100000, 70000, "200000"}});
  struct Case {
    const char* sub;
    const char* detail;
    const char* plan;
    bool sub_shown, detail_shown, plan_shown;
  } cases[] = {
      {"1", "1", "1", true, true, true},
      {"1", "0", "1", true, false, true},
      {"0", "1", "1", false, false, true},  // details only under their sub-items
      {"1", "1", "0", true, true, false},
      {"0", "0", "0", false, false, false},
  };
  for (const Case& c : cases) {
    // The flags travel as title cells: sub-items in (1,2), details in (1,3), plan in (1,4), just
    // as a print job passes them. The heading goes into (2,1).
    const pp::Report report(shipped("exprep1"),
                            cells({{1, 2, c.sub}, {1, 3, c.detail}, {1, 4, c.plan}, {2, 1, "결  산  서"}}), rows);
    const QString text = render(report, dir);
    const std::string where = std::string("flags ") + c.sub + c.detail + c.plan + "\n" + text.toStdString();
    // The total and the main items with their spent amounts must appear under every flag setting.
    // The heading is looked for letter by letter because it is written with wide gaps.
    EXPECT_TRUE(in_order(text, {"결", "산", "서", "전체", "250,000", "인건비", "180,000", "재료비", "70,000"})) << where;
    const QString flat = velmo::testing::squeezed(text);
    EXPECT_EQ(flat.contains(QString::fromUtf8("급여")), c.sub_shown) << where;
    EXPECT_EQ(flat.contains(QString::fromUtf8("보조원")), c.detail_shown) << where;
    EXPECT_EQ(flat.contains(QString::fromUtf8("계획")), c.plan_shown) << where;
    // 300,000 is the plan of the total row and appears nowhere else, so it stands for the whole
    // plan column. Likewise -50,000 is 250,000 - 300,000; the other differences are -20,000 and
    // -30,000.
    EXPECT_EQ(flat.contains("300,000"), c.plan_shown) << where;
    EXPECT_EQ(flat.contains("-50,000"), c.plan_shown) << where;  // the difference of the total row
  }
}

TEST_F(printprogram_report, NumberSettingReachesTheColumns) {
  // The amounts follow cell (11,3): a third digit "2" prints two decimals.
  const pp::Report report(shipped("st1"), cells({{1, 1, "x"}}, "322"), settle_rows({{1, 100, "A", 1, 1234}}));
  // With the default "320" the amounts print whole, as in 40,000; here 1234 becomes 1,234.00.
  EXPECT_TRUE(render(report, dir).contains("1,234.00"));
}

TEST(printprogram_report_check, LayoutNamingAbsentFieldsIsRefused) {
  // Parsing succeeds because a layout on its own cannot know the job's fields. The mismatch comes
  // to light in check(), where layout and job table meet, and it covers row rules (kind) as well
  // as columns (money9). An empty table is enough, since the field list is what counts.
  auto parsed = pp::parse_layout("column field=name\ncolumn field=money9\nrow id=1 field=kind match=x\n", "x");
  ASSERT_TRUE(std::holds_alternative<pp::Layout>(parsed));
  const pp::Report report(std::get<pp::Layout>(parsed), {}, settle_rows({}));
  const QString msg = report.check();
  EXPECT_TRUE(msg.contains("money9")) << msg.toStdString();
  EXPECT_TRUE(msg.contains("kind")) << msg.toStdString();
  EXPECT_FALSE(msg.contains("name,")) << msg.toStdString();
}

TEST(printprogram_report_text, Placeholders) {
  pp::TitleCells c;
  c.set(1, 1, "A");
  c.set(11, 3, "@Z 999");
  const pp::PageContext at{2, 5, QDateTime(QDate(2024, 2, 29), QTime(9, 5))};
  // Blanks inside the braces are ignored, and values put in are not altered. An unknown
  // placeholder such as {x} stays as written, while an address outside the grid, {12,1}, becomes
  // empty text.
  EXPECT_EQ(pp::expand("{1,1}|{ 11 , 3 }|{date} {time}|{page}/{pages}|{x}|{12,1}", c, at),
            QString("A|@Z 999|2024.02.29 09:05|2/5|{x}|"));
  pp::Condition cond;
  // The last member of a term says whether the texts must be equal (true) or differ (false), and
  // both terms must hold. Cell (1,2) is still empty, so it differs from "1" and the condition is
  // met.
  cond.terms = {{"{1,1}", "A", true}, {"{1,2}", "1", false}};
  EXPECT_TRUE(pp::holds(cond, c));
  // The blanks around the 1 do not count in the comparison, so the cell now equals "1" and the
  // second term fails.
  c.set(1, 2, " 1 ");
  EXPECT_FALSE(pp::holds(cond, c));
}

int main(int argc, char** argv) {
  // Test discovery runs the program without the test environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen in this constructor, so the variable above has to be set before
  // it. The application object must exist before fonts and PDF painting are used, and it lives
  // until the last test has finished.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
