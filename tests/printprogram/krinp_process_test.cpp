// krinp as the main program meets it: a real process started in a program
// folder of its own, its output sent to a PDF file by the workstation's
// setting in krin.ini, and the PDF's text read back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "job_fixture.h"
#include "pdf_text.h"
#include "settings/ini.h"
#include "test_paths.h"

namespace pj = velmo::printjob;
using namespace velmo::testing;

namespace {

// Starts the built krinp as a separate process and judges it by its exit code, its PDF and the job
// files left behind. SetUp builds a temporary program folder holding the program, two layouts and
// a krin.ini that directs output to a file. A test then writes a job into that folder, calls
// run_krinp, and reads the result through pdf_text. The name desk1 ties the job, the setting and
// the process environment together.
class printprogram_krinp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running, which could not read the PDF
    // without this tool.
    if (!have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString built = QDir(program_dir()).filePath(krinp_name());
    ASSERT_TRUE(QFile::exists(built)) << built.toStdString();
    // A program folder of the test's own: krinp finds its jobs, layouts and
    // settings beside its program file.
    ASSERT_TRUE(QFile::copy(built, folder.filePath(krinp_name())));
    // The copy needs the execute permission of the built program, or the process could not be
    // started.
    QFile::setPermissions(folder.filePath(krinp_name()), QFile::permissions(built));
    QDir(folder.path()).mkdir("reports");
    for (const char* name : {"st1", "exprep1"})
      ASSERT_TRUE(QFile::copy(QDir(source_dir()).filePath(QString("src/printprogram/reports/%1.layout").arg(name)),
                              folder.filePath(QString("reports/%1.layout").arg(name))));
    // The path is written with a backslash, while pdf() looks for output/report.pdf, and no output
    // folder is made here. The program has to convert the separator and create the folder.
    ASSERT_TRUE(velmo::ini::write(folder.filePath("krin.ini"), "krinp", "desk1", "output\\report.pdf"));
  }

  static QString krinp_name() {
#ifdef Q_OS_WIN
    return "krinp.exe";
#else
    return "krinp";
#endif
  }

  // Runs krinp with no arguments, as the main program starts it.
  int run_krinp() {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Must be the same name as in the job's place and in the krin.ini key, or krinp would look for
    // another workstation's job.
    env.insert("VELMO_CUSER", "desk1");
    // Lets the process run on a machine without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());  // krinp must move to its own folder
    p.start(folder.filePath(krinp_name()), {});
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(p.waitForFinished(120000)) << "krinp did not end";
    stderr_text = QString::fromUtf8(p.readAllStandardError());
    // A crash becomes -1, so it cannot pass for a normal end with code 0.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  QString pdf() const { return folder.filePath("output/report.pdf"); }
  bool job_files_gone() const {
    return !QFile::exists(place.table_path()) && !QFile::exists(place.text_path());
  }

  // Has to be declared before place, whose initializer reads the folder's path.
  QTemporaryDir folder;
  pj::JobPlace place{folder.path(), "desk1"};
  QString stderr_text;
};

}  // namespace

TEST_F(printprogram_krinp, SalesStatementInAppendedOrder) {
  ASSERT_TRUE(write_job(folder.path(), "desk1",
                        settle_job({{3, 0, "총매출", 3, 40000},
                                    {3, 0, "====================", 0, 0},
                                    {3, 0, "보너스사용", 0, 5000},
                                    {3, 0, "--------------------", 0, 0},
                                    {3, 0, "순매출", 0, 35000},
                                    {3, 0, "====================", 0, 0},
                                    {1, 50, "최디자이너", 2, 20000},
                                    {1, 50, "강디자이너", 1, 20000}}),
                        pj::settle_text(1, QString::fromUtf8("매출현황(직원별:매출)"),
                                        QString::fromUtf8("기간:2024.03.01~2024.03.31"), "")));
  EXPECT_EQ(run_krinp(), 0) << stderr_text.toStdString();
  const QString text = pdf_text(pdf());
  QString missing;
  // Each text is searched for after the end of the one before, so the second 20,000 and 50% must
  // be a second occurrence. 최디자이너 comes before 강디자이너, which sorting by name would reverse.
  EXPECT_TRUE(in_order(text, {"매출현황(직원별:매출)", "기간:2024.03.01~2024.03.31", "총매출", "40,000", "보너스사용", "5,000",
                              "순매출", "35,000", "최디자이너", "20,000", "50%", "강디자이너", "20,000", "50%"},
                       &missing))
      << "missing " << missing.toStdString() << " in\n" << text.toStdString();
  EXPECT_TRUE(job_files_gone());
}

TEST_F(printprogram_krinp, CustomerStatementInNameOrder) {
  // The rows go in as 000300, 000100, 000200 and are expected as 000100, 000200, 000300. The sales
  // test passes 1 as the first argument of settle_text and keeps the appended order; the 2 here
  // asks for name order.
  ASSERT_TRUE(write_job(folder.path(), "desk1",
                        settle_job({{1, 20, "000001-000300 홍길동", 2, 300000},
                                    {1, 50, "000001-000100 김철수", 1, 750000},
                                    {1, 30, "000001-000200 이영희", 4, 450000}}),
                        pj::settle_text(2, QString::fromUtf8("고객현황(매상액:매출)"), QString::fromUtf8("기간:2024.01.01~2024.12.31"),
                                        QString::fromUtf8("매상액:500,000이하~100,000이상"))));
  EXPECT_EQ(run_krinp(), 0) << stderr_text.toStdString();
  const QString text = pdf_text(pdf());
  QString missing;
  EXPECT_TRUE(in_order(text, {"고객현황(매상액:매출)", "기간:2024.01.01~2024.12.31", "매상액:500,000이하~100,000이상",
                              "000001-000100김철수", "750,000", "000001-000200이영희", "450,000", "000001-000300홍길동", "300,000"},
                       &missing))
      << "missing " << missing.toStdString() << " in\n" << text.toStdString();
  EXPECT_TRUE(job_files_gone());
}

TEST_F(printprogram_krinp, ExpenseReport) {
  ASSERT_TRUE(write_job(folder.path(), "desk1",
                        expense_job({{1, "전체", "", "", 1500000, 1320000, ""},
                                     {1, "인건비", "", "", 1000000, 950000, "100000"},
                                     {2, "", "급여", "", 1000000, 950000, "110000"},
                                     {1, "재료비", "", "", 500000, 370000, "200000"}}),
                        pj::exprep_text(true, true, false, true)));
  EXPECT_EQ(run_krinp(), 0) << stderr_text.toStdString();
  const QString text = pdf_text(pdf());
  QString missing;
  // The differences come from the fixture as spent minus plan: 1,320,000 - 1,500,000 is -180,000
  // and 370,000 - 500,000 is -130,000.
  EXPECT_TRUE(in_order(text, {"결산서", "주항목", "부항목", "계획", "지출", "차액", "전체", "1,500,000", "1,320,000", "-180,000",
                              "인건비", "급여", "950,000", "재료비", "370,000", "-130,000"},
                       &missing))
      << "missing " << missing.toStdString() << " in\n" << text.toStdString();
  EXPECT_TRUE(job_files_gone());
}

TEST_F(printprogram_krinp, TextWithoutTitleRendersNothingAndRemovesBoth) {
  // A complete job is written first so that the table exists; the next line then replaces just the
  // text file with one that has no Title.
  ASSERT_TRUE(write_job(folder.path(), "desk1", settle_job({{1, 100, "x", 1, 1}}), pj::settle_text(1, "x", "", "")));
  write_file(place.text_path(), "[PrintData]\r\nLine1=a;b;c;\r\n");
  EXPECT_EQ(run_krinp(), 0) << stderr_text.toStdString();
  EXPECT_FALSE(QFile::exists(pdf()));
  EXPECT_TRUE(job_files_gone());
}

TEST_F(printprogram_krinp, OtherWorkstationsJobIsLeftAlone) {
  // The job belongs to desk2 while run_krinp announces desk1, so the program finds nothing of its
  // own and still ends with 0.
  ASSERT_TRUE(write_job(folder.path(), "desk2", settle_job({{1, 100, "x", 1, 1}}), pj::settle_text(1, "x", "", "")));
  EXPECT_EQ(run_krinp(), 0) << stderr_text.toStdString();
  // The workstation's name is part of the file names, which is what keeps the jobs in one folder
  // apart.
  EXPECT_TRUE(QFile::exists(folder.filePath("pddesk2.dbf")));
  EXPECT_TRUE(QFile::exists(folder.filePath("pddesk2.txt")));
  EXPECT_FALSE(QFile::exists(pdf()));
}
