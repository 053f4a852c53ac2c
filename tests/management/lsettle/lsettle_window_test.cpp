// The settlement screen as the user works it: choices, step buttons and
// bound boxes under the offscreen platform, the print button, and what
// reaches the program folder: the job table, the job text file byte for
// byte, and, with krinp copied into the folder and its output sent to a PDF
// file, the printed statement's text.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <tuple>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "common/ui/table_model.h"
#include "xbase/table.h"
#include "management/lsettle/amount_box.h"
#include "management/lsettle/job_table_window.h"
#include "management/lsettle/lsettle.h"
#include "printjob/job_files.h"
#include "printjob/job_kinds.h"
#include "printprogram/pdf_text.h"
#include "settings/ini.h"
#include "salon.h"

using namespace velmo;
using namespace velmo::settle;
namespace pj = velmo::printjob;
using namespace velmo::settle::fixture;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The wait rule's screen side by script: each wait answers the next key;
// `free_at` removes the job files at that wait, as a print program would.
class ScriptedWait : public pj::WaitUi {
 public:
  std::deque<pj::KeyWait> keys;
  std::vector<bool> busy;
  int waits = 0;
  int free_at = 0;
  pj::JobPlace place;
  void set_busy(bool b) override { busy.push_back(b); }
  pj::KeyWait wait_for_key() override {
    ++waits;
    if (waits == free_at) pj::remove_job_files(place);
    if (keys.empty()) return pj::KeyWait::timed_out;
    const pj::KeyWait k = keys.front();
    keys.pop_front();
    return k;
  }
};

class RecordingStart : public pj::ProgramStarter {
 public:
  std::vector<std::pair<QString, QString>> started;  // program, folder
  bool succeed = true;
  bool start_detached(const QString& program, const QString& folder, QString* error) override {
    started.emplace_back(program, folder);
    if (!succeed && error) *error = QStringLiteral("not found");
    return succeed;
  }
};

void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

bool shown(QWidget* w) { return w->isVisibleTo(w->window()); }

}  // namespace

class LsettleWindow : public QObject {
  Q_OBJECT

 private slots:
  void init() { script_ = std::make_unique<MessageScript>(); }
  void cleanup() { script_.reset(); }

  void opens_with_sales_per_designer_for_today() {
    Salon s;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), u("결산인쇄"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w.report_button(ReportKind::sales)->isChecked());
    QVERIFY(w.period_button(PeriodKind::daily)->isChecked());
    QCOMPARE(w.list_box()->currentText(), u("직원별"));
    QCOMPARE(w.sales_box()->currentText(), u("매출"));
    QCOMPARE(w.list_box()->toolTip(), u("인쇄물선택"));
    QCOMPARE(w.from_box()->date(), wednesday());
    QVERIFY(!shown(w.to_box()) && !shown(w.tilde_label()));
    QVERIFY(!shown(w.upper_box()) && !shown(w.lower_label()));
    QCOMPARE(w.upper_box()->text(), u("0"));
  }

  // Step buttons and a picked date, through the controls.
  void steps_and_picked_dates() {
    Salon s;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.period_button(PeriodKind::weekly));
    QCOMPARE(w.from_box()->date(), QDate(2024, 3, 10));
    QCOMPARE(w.to_box()->date(), QDate(2024, 3, 16));
    QVERIFY(shown(w.to_box()) && shown(w.tilde_label()));
    click(w.period_button(PeriodKind::monthly));
    click(w.previous_button());
    QCOMPARE(w.from_box()->date(), QDate(2024, 2, 1));
    QCOMPARE(w.to_box()->date(), QDate(2024, 2, 29));
    click(w.next_button());
    QCOMPARE(w.to_box()->date(), QDate(2024, 3, 31));
    // A date picked in the box stays as picked, and the next step starts
    // from it.
    w.to_box()->setDate(QDate(2024, 3, 20));
    QCOMPARE(w.form().period().to, QString("2024.03.20"));
    w.from_box()->setDate(QDate(2023, 12, 24));
    QCOMPARE(w.form().period().from, QString("2023.12.24"));
    click(w.next_button());
    QCOMPARE(w.from_box()->date(), QDate(2024, 1, 1));
    QCOMPARE(w.to_box()->date(), QDate(2024, 1, 31));
  }

  void sales_statement_job_files() {
    Salon s;
    march_sales(s);
    // A settlement index left over from an earlier job is removed first.
    {
      QFile stale(s.place().index_path());
      QVERIFY(stale.open(QIODevice::WriteOnly));
      stale.write("not an index");
    }
    ScriptedWait wait;
    RecordingStart start;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.period_button(PeriodKind::monthly));
    click(w.print_button());

    QVERIFY(w.last_result().ok());
    QVERIFY(wait.busy.empty());  // no previous job: no wait, no busy pointer
    QCOMPARE(s.text_file(), QByteArray(cp949::encode(u("[PrintData]\r\n"
                                                        "Title=settle1;preview;;\r\n"
                                                        "Line1=매출현황(직원별:매출);기간:2024.03.01~2024.03.31;;\r\n"))));
    const std::vector<Row> want = {
        {3, 0, u("총매출"), 3, 40000},    {3, 0, u("===================="), 0, 0},
        {3, 0, u("보너스사용"), 0, 5000}, {3, 0, u("--------------------"), 0, 0},
        {3, 0, u("순매출"), 0, 35000},    {3, 0, u("===================="), 0, 0},
        {1, 50, u("김민지"), 2, 20000},   {1, 50, u("박서준"), 1, 20000},
    };
    QCOMPARE(s.job_rows(), want);
    // The new index opens with the table (the stale bytes are gone).
    auto t = xbase::open_table(s.place().table_path().toStdString());
    QVERIFY(t.ok());
    QCOMPARE(int(t.value()->tags().size()), 1);
    t.value()->close();
    QCOMPARE(int(start.started.size()), 1);
    QCOMPARE(start.started[0].first, pj::krinp_program_path(s.folder()));
    QCOMPARE(start.started[0].second, s.folder());
    QVERIFY(script_->asked().empty());
  }

  void services_per_course() {
    Salon s;
    march_sales(s);
    ScriptedWait wait;
    RecordingStart start;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.period_button(PeriodKind::yearly));
    w.list_box()->setFocus();
    QTest::keyClick(w.list_box(), Qt::Key_Down);
    QCOMPARE(w.form().list_text(), u("상품별"));
    w.sales_box()->setFocus();
    QTest::keyClick(w.sales_box(), Qt::Key_Down);
    QCOMPARE(w.form().sales_text(), u("서비스"));
    click(w.print_button());
    QVERIFY(w.last_result().ok());
    QCOMPARE(s.text_file(), QByteArray(cp949::encode(u("[PrintData]\r\n"
                                                        "Title=settle1;preview;;\r\n"
                                                        "Line1=매출현황(상품별:서비스);기간:2024.01.01~2024.12.31;;\r\n"))));
    const std::vector<Row> want = {
        {3, 0, u("총서비스"), 1, 7000}, {3, 0, u("===================="), 0, 0}, {1, 100, u("클리닉"), 1, 7000}};
    QCOMPARE(s.job_rows(), want);
  }

  void customer_amounts_between_typed_bounds() {
    Salon s;
    s.member("000001", "김철수", 0);
    s.member("000002", "이영희", 0);
    s.member("000003", "홍길동", 0);
    s.visit("2024.05.01", "000001", 80000, 0);
    s.visit("2024.06.01", "000002", 310000, 10000);
    s.visit("2024.07.01", "000003", 600000, 0);
    s.visit("2023.07.01", "000002", 999999, 0);  // another year
    ScriptedWait wait;
    RecordingStart start;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.report_button(ReportKind::customers));
    QCOMPARE(w.list_box()->currentText(), u("매상액"));
    QVERIFY(!shown(w.sales_box()));
    QVERIFY(shown(w.upper_box()) && shown(w.upper_label()) && shown(w.lower_box()) && shown(w.lower_label()));
    QCOMPARE(w.upper_label()->text(), u("이하"));
    QCOMPARE(w.lower_label()->text(), u("이상"));
    // Calculator-style digits; a letter does nothing, Backspace takes the
    // last digit off.
    w.upper_box()->setFocus();
    QTest::keyClicks(w.upper_box(), "5000x000");
    QCOMPARE(w.upper_box()->text(), u("5,000,000"));
    QTest::keyClick(w.upper_box(), Qt::Key_Backspace);
    QCOMPARE(w.upper_box()->text(), u("500,000"));
    w.lower_box()->setFocus();
    QTest::keyClicks(w.lower_box(), "100000");
    QCOMPARE(w.form().lower(), 100000.0);
    click(w.period_button(PeriodKind::yearly));
    click(w.print_button());

    QVERIFY(w.last_result().ok());
    QCOMPARE(s.text_file(),
             QByteArray(cp949::encode(u("[PrintData]\r\n"
                                        "Title=settle2;preview;;\r\n"
                                        "Line1=고객현황(매상액:매출);기간:2024.01.01~2024.12.31;매상액:500,000이하~100,000이상;\r\n"))));
    // 300,000 paid of 980,000 in all: 31%.
    const std::vector<Row> want = {{1, 31, u("000001-000002 이영희"), 1, 300000}};
    QCOMPARE(s.job_rows(), want);
  }

  // The bound boxes take no more digits than the mask "999,999,999" holds
  // and nothing but digits.
  void bound_boxes_keep_to_their_mask() {
    AmountBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    double last = -1;
    connect(&box, &AmountBox::edited, this, [&](double v) { last = v; });
    QTest::keyClicks(&box, "1234567890");
    QCOMPARE(box.text(), u("123,456,789"));
    QCOMPARE(box.value(), 123456789.0);
    QApplication::clipboard()->setText("42");
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(&box, "-.,");
    QCOMPARE(box.value(), 123456789.0);
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.text(), u("0"));
    QCOMPARE(last, 0.0);
    box.set_value(-3);
    QCOMPARE(box.value(), 0.0);
  }

  // The bonus balances are shown in a table window first; what is changed
  // there is printed, and the text file is written only once it is closed.
  void bonus_rows_shown_before_hand_off() {
    Salon s;
    s.member("000002", "이영희", 3000);
    s.member("000001", "김철수", 12000);
    ScriptedWait wait;
    RecordingStart start;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.report_button(ReportKind::customers));
    w.list_box()->setFocus();
    QTest::keyClick(w.list_box(), Qt::Key_Down);
    QCOMPARE(w.list_box()->currentText(), u("보너스"));
    for (QWidget* hidden : std::vector<QWidget*>{w.period_button(PeriodKind::daily), w.previous_button(),
                                                           w.next_button(), w.from_box(), w.tilde_label(), w.to_box()})
      QVERIFY(!shown(hidden));

    bool seen = false;
    bool text_written_early = true;
    QTimer::singleShot(0, this, [&] {
      auto* table = qobject_cast<JobTableWindow*>(QApplication::activeModalWidget());
      if (!table) return;
      seen = true;
      text_written_early = QFile::exists(s.place().text_path());
      CursorModel* m = table->model();
      if (m->rowCount() == 2 && m->columnCount() == 5) {
        QCOMPARE(m->index(0, 2).data().toString(), u("000001-000001 김철수"));
        m->setData(m->index(0, 4), 15000);
      }
      table->close();
    });
    click(w.print_button());

    QVERIFY(seen);
    QVERIFY(!text_written_early);
    QVERIFY(w.last_result().ok());
    QCOMPARE(s.text_file(), QByteArray(cp949::encode(u("[PrintData]\r\n"
                                                        "Title=settle2;preview;;\r\n"
                                                        "Line1=고객현황(보너스:매출);;;\r\n"))));
    const std::vector<Row> want = {{1, 0, u("000001-000001 김철수"), 0, 15000}, {1, 0, u("000001-000002 이영희"), 0, 3000}};
    QCOMPARE(s.job_rows(), want);
    QCOMPARE(int(start.started.size()), 1);
  }

  // A previous job still pending: Esc drops the new one without a word and
  // leaves the first job's files as they were; a job that waits until the
  // first one is gone goes through.
  void waiting_for_the_previous_job() {
    Salon s;
    march_sales(s);
    ScriptedWait wait;
    wait.place = s.place();
    RecordingStart start;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.print_button());  // the first job, never picked up
    QVERIFY(w.last_result().ok());
    const QByteArray first_text = s.text_file();
    const std::vector<Row> first_rows = s.job_rows();

    click(w.period_button(PeriodKind::monthly));
    wait.keys = {pj::KeyWait::key, pj::KeyWait::escape};
    click(w.print_button());
    QCOMPARE(w.last_result().outcome, pj::WriteOutcome::dropped_escape);
    QCOMPARE(wait.waits, 2);
    QCOMPARE(wait.busy, (std::vector<bool>{true, false}));
    QCOMPARE(s.text_file(), first_text);
    QCOMPARE(s.job_rows(), first_rows);
    QCOMPARE(int(start.started.size()), 1);
    QVERIFY(script_->asked().empty());

    wait.waits = 0;
    wait.free_at = 3;  // the print program finishes during the third wait
    click(w.print_button());
    QVERIFY(w.last_result().ok());
    QCOMPARE(wait.waits, 3);
    QVERIFY(s.text_file().contains("2024.03.01~2024.03.31"));
    QCOMPARE(int(start.started.size()), 2);
  }

  // krinp missing: both files stay (the next start of Velmo removes them)
  // and the user is told.
  void print_program_not_started() {
    Salon s;
    ScriptedWait wait;
    RecordingStart start;
    start.succeed = false;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    click(w.print_button());
    QCOMPARE(w.last_result().outcome, pj::WriteOutcome::start_failed);
    QVERIFY(QFile::exists(s.place().table_path()));
    QVERIFY(QFile::exists(s.place().text_path()));
    QCOMPARE(int(script_->asked().size()), 1);
    QVERIFY(script_->last().text.contains(u("krinp")));
    // An empty period still goes out: the headings with zero totals.
    const std::vector<Row> want = {{3, 0, u("총매출"), 0, 0}, {3, 0, u("===================="), 0, 0}};
    QCOMPARE(s.job_rows(), want);
  }

  // A table that could not be opened at start: the user is told and no job
  // is left behind to hold up the next one.
  void missing_table() {
    Salon s;
    ScriptedWait wait;
    RecordingStart start;
    SettleTables tables = s.tables();
    tables.card = nullptr;
    lsettle w(tables, s.folder(), "desk1", nullptr, wednesday);
    w.set_print_seams(&wait, &start);
    click(w.print_button());
    QCOMPARE(w.last_result().outcome, pj::WriteOutcome::table_failed);
    QVERIFY(!QFile::exists(s.place().table_path()));
    QVERIFY(!QFile::exists(s.place().text_path()));
    QVERIFY(start.started.empty());
    QCOMPARE(int(script_->asked().size()), 1);
  }

  // The real hand-off: krinp started from the program folder, its output
  // sent to a PDF file for this workstation by krin.ini.
  void krinp_prints_the_statement() {
    if (!velmo::testing::have_pdftotext()) QSKIP("pdftotext (poppler-utils) is not installed");
    Salon s;
    march_sales(s);
    const QString missing_program = s.add_print_program();
    QVERIFY2(missing_program.isEmpty(), qPrintable(missing_program));
    QVERIFY(ini::write(QDir(s.folder()).filePath("krin.ini"), "krinp", "desk1", "out\\settle.pdf"));
    qputenv("VELMO_CUSER", "desk1");  // krinp takes the workstation from its environment

    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);  // the real wait and start
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.period_button(PeriodKind::monthly));
    w.list_box()->setFocus();
    QTest::keyClick(w.list_box(), Qt::Key_Down);  // 상품별
    click(w.print_button());
    QVERIFY(w.last_result().ok());

    const QString pdf = QDir(s.folder()).filePath("out/settle.pdf");
    // krinp removes the job table last, after the PDF is written.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(s.place().table_path()), 120000);
    QVERIFY(!QFile::exists(s.place().text_path()));
    QVERIFY(QFile::exists(pdf));
    const QString text = velmo::testing::pdf_text(pdf);
    QString missing;
    QVERIFY2(velmo::testing::in_order(text, {u("매출현황(상품별:매출)"), u("기간:2024.03.01~2024.03.31"), u("총매출"), "40,000",
                                             u("보너스사용"), "5,000", u("순매출"), "35,000", u("커트"), "10,000", "25%",
                                             u("펌"), "20,000", "50%", u("염색"), "10,000", "25%"},
                                         &missing),
             qPrintable("missing " + missing + " in\n" + text));
  }

  // The screen as the user sees it, saved for a look (VELMO_SCREENSHOT_DIR
  // when set).
  void screenshot() {
    Salon s;
    lsettle w(s.tables(), s.folder(), "desk1", nullptr, wednesday);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    click(w.report_button(ReportKind::customers));
    w.upper_box()->setFocus();
    QTest::keyClicks(w.upper_box(), "500000");
    w.lower_box()->setFocus();
    QTest::keyClicks(w.lower_box(), "100000");
    click(w.period_button(PeriodKind::monthly));
    QTest::qWait(50);
    const QString dir = qEnvironmentVariableIsEmpty("VELMO_SCREENSHOT_DIR") ? QDir::tempPath()
                                                                              : qEnvironmentVariable("VELMO_SCREENSHOT_DIR");
    const QImage shot = w.grab().toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.save(QDir(dir).filePath("lsettle.png")));
    click(w.report_button(ReportKind::sales));
    QVERIFY(w.grab().save(QDir(dir).filePath("lsettle-sales.png")));

    // The bonus rows' table window.
    s.member("000002", "이영희", 3000);
    s.member("000001", "김철수", 12000);
    xbase::create_table(s.place().table_path().toStdString(), pj::settle_fields(), pj::settle_tags());
    auto job = xbase::open_table(s.place().table_path().toStdString());
    QVERIFY(job.ok());
    {
      xbase::Cursor rows(job.value());
      QVERIFY(dodbf212(s.member1, {}, rows).ok());
      JobTableWindow table(rows, &w);
      table.show();
      QVERIFY(QTest::qWaitForWindowExposed(&table));
      QCOMPARE(table.model()->columnCount(), 5);
      QCOMPARE(table.model()->rowCount(), 2);
      QVERIFY(table.grab().save(QDir(dir).filePath("lsettle-bonus-rows.png")));
    }
    job.value()->close();
  }

 private:
  std::unique_ptr<MessageScript> script_;
};

QTEST_MAIN(LsettleWindow)
#include "lsettle_window_test.moc"
