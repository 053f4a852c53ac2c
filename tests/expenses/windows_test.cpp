// The expense windows, headless: what the user sees and what reaches the
// tables and the settings files.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "common/program_folder.h"
#include "common/ui/message.h"
#include "expenses/fixture.h"
#include "expenses/grid.h"
#include "expenses/lexp.h"
#include "expenses/views.h"
#include "printjob/job_files.h"
#include "printjob/job_text.h"
#include "printjob/writer.h"
#include "settings/settings.h"
#include "shell/screens.h"
#include "support/typing.h"

using velmo::Answer;
using velmo::screens;
namespace ex = velmo::expense;
using ex::testing::booking;
using ex::testing::category;
using ex::testing::text;

namespace {

// Stands in for the wait on an earlier print job and answers escape at once, so a test never
// blocks on a key press.
class NoWait : public velmo::printjob::WaitUi {
 public:
  void set_busy(bool) override {}
  velmo::printjob::KeyWait wait_for_key() override { return velmo::printjob::KeyWait::escape; }
};
// Counts the requests and reports success without starting a program.
class NoStart : public velmo::printjob::ProgramStarter {
 public:
  int started = 0;
  bool start_detached(const QString&, const QString&, QString*) override { return ++started, true; }
};

// Looked up anew on each call, because the window may have been closed or reopened in between. The
// result is null when the screen slot is empty.
velmo::lexp1* daily() { return qobject_cast<velmo::lexp1*>(screens().oexp1.data()); }

// Releases the other windows before the daily one, then delivers the deferred deletes by hand. The
// test slots don't return to an event loop in between, so without that call a window could outlive
// its test and keep its tables open.
void close_all_windows() {
  for (QPointer<QWidget>* p : {&screens().oexpt, &screens().oexp0, &screens().oexp2, &screens().oexp3,
                               &screens().oexp4, &screens().oexp1})
    velmo::release(*p);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int rows_of(ex::ExpenseGrid* g) { return g->row_count(); }

// Does nothing unless the environment variable names a folder, so normal runs write no pictures.
void grab(QWidget* w, const char* name) {
  const QString dir = qEnvironmentVariable("VELMO_EXPENSE_SHOTS");
  if (dir.isEmpty()) return;
  w->grab().save(dir + "/" + name + ".png");
}

}  // namespace

class ExpenseWindows : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp_;
  // The date the windows take for today. It must be set before a window opens to count for that
  // window. init does not set it back, so a slot placed after the report test would start with
  // that test's 2026-01-09.
  QDate today_{2026, 1, 14};  // a Wednesday

 private slots:
  // Runs before each slot and gives it a fresh folder with empty tables and no saved settings, so
  // no remembered companion or option leaks from one test to the next.
  void init() {
    tmp_ = std::make_unique<QTemporaryDir>();
    ex::testing::make_tables(tmp_->path());
    velmo::set_program_folder(tmp_->path());
    velmo::ExpenseContext& cx = velmo::expense_context();
    cx.program_dir = tmp_->path();
    cx.cuser = "desk1";
    // Reads today_ when called, not when installed, so a test can change the date after init.
    cx.today = [this] { return today_; };
    // Turns a reported table error into a test failure. QFAIL returns from this lambda only, so
    // the window code that reported the error carries on.
    cx.error = [](const xbase::Status& s, const char* m, int) { QFAIL(qPrintable(QString(m) + ": " + s.message().c_str())); };
  }
  // The order matters: the windows have to go first, as they hold the views; then the views can be
  // checked; and the folder is deleted last, when its tables are closed.
  void cleanup() {
    close_all_windows();
    QVERIFY(!ex::expense_views().expdmoney);  // every view closed with the last window
    tmp_.reset();
  }

  // With no settings saved there is no companion to restore, so the daily window comes up by
  // itself.
  void daily_window_opens_alone_on_a_fresh_workstation() {
    velmo::open_daily_expense();
    QVERIFY(daily());
    QCOMPARE(daily()->windowTitle(), QString("일간경비지출"));
    QCOMPARE(daily()->date_text(), QString("2026.01.14"));
    QVERIFY(!screens().oexp0 && !screens().oexp2 && !screens().oexp3);
    velmo::open_daily_expense();  // the menu entry again: the same window
    QCOMPARE(screens().oexp1.data(), static_cast<QWidget*>(daily()));
  }

  void date_positions_on_the_next_expense_or_the_end() {
    {
      // The rows are entered through a separate set of views, closed again before the window opens
      // its own, so the window finds them as data of an earlier run.
      ex::ExpenseViews v;
      v.open(tmp_->path().toStdString());
      booking(*v.expdmoney, "2026.01.10", "A", "", "", 100, "010101");
      booking(*v.expdmoney, "2026.01.20", "B", "", "", 200, "020101");
      v.close_all();
    }
    velmo::open_daily_expense();
    auto* g = daily()->grid();
    // Today is 2026.01.14, between the two bookings, so the window opens on the later one.
    QCOMPARE(g->cell(g->current_row(), 0), QString("2026.01.20"));
    daily()->set_date({2026, 2, 1});
    // Past the last booking the grid has no current row, and the cursor below it is at eof; the
    // two have to agree.
    QCOMPARE(g->current_row(), -1);
    QVERIFY(ex::expense_views().expdmoney->eof());
    daily()->set_date({2026, 1, 1});
    QCOMPARE(g->cell(g->current_row(), 1), QString("A"));
    QCOMPARE(g->cell(g->current_row(), 3), QString("100"));
  }

  // The daily window opens on today, past the last expense: the grid must
  // show the latest rows, where today's entries join, not those of the
  // first year.
  void date_past_the_last_expense_shows_the_latest_rows() {
    {
      ex::ExpenseViews v;
      v.open(tmp_->path().toStdString());
      // Three rows for each of 28 days make 84, enough to need scrolling, and they all lie before
      // today.
      for (int day = 1; day <= 28; ++day)
        for (int n = 0; n < 3; ++n)
          booking(*v.expdmoney, qPrintable(QString("2025.12.%1").arg(day, 2, 10, QChar('0'))), "A", "", "", 100 + n, "010101");
      v.close_all();
    }
    velmo::open_daily_expense();
    auto* g = daily()->grid();
    QVERIFY(ex::expense_views().expdmoney->eof());
    // Guards the next check: if the rows fitted into the grid, value and maximum would both be 0
    // and the comparison would prove nothing.
    QVERIFY(g->verticalScrollBar()->maximum() > 0);  // more rows than the grid shows
    QCOMPARE(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());
    daily()->set_date({2025, 12, 1});
    QCOMPARE(g->cell(g->current_row(), 0), QString("2025.12.01"));
    // Moves to the first day and then past the end again, so the scrolling is also tested on a
    // date change and not just when the window opens.
    daily()->set_date({2026, 3, 1});
    QCOMPARE(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());
  }

  void delete_asks_and_cancel_keeps_the_row() {
    velmo::open_daily_expense();
    // Booked through the window's own view; show_new_row then brings the grid in step with the new
    // row and makes it the one to delete.
    booking(*ex::expense_views().expdmoney, "2026.01.14", "인건비", "급여", "", 5000, "010201");
    daily()->show_new_row();
    velmo::MessageScript script;
    // The answers are used up in order: the first delete is cancelled, the second confirmed.
    script.answer(Answer::cancel).answer(Answer::ok);
    daily()->delete_row();
    QCOMPARE(script.last().text, QString("2026.01.14(인건비/급여/) 항목을 삭제할까요?"));
    QCOMPARE(script.last().title, QString("krin"));
    // Cancel is the preset choice, so a hasty Enter keeps the row.
    QCOMPARE(script.last().preselected(), Answer::cancel);
    QCOMPARE(rows_of(daily()->grid()), 1);
    daily()->delete_row();
    QCOMPARE(rows_of(daily()->grid()), 0);
  }

  void amounts_take_digits_calculator_style() {
    velmo::open_daily_expense();
    booking(*ex::expense_views().expdmoney, "2026.01.14", "A", "", "", 55000, "010101");
    daily()->show_new_row();
    auto* g = daily()->grid();
    // Column 3 holds the amount in this grid; editing it brings up an AmountEdit, which is then
    // looked up as a child of the grid.
    g->go_cell(0, 3);
    g->edit(g->model_of()->index(0, 3));
    auto* editor = g->findChild<ex::AmountEdit*>();
    QVERIFY(editor);
    // The first digit starts a new value (it used to append: 55,000 then
    // "66000" made 55,000,660); then each digit shifts in, letters refused.
    QTest::keyClicks(editor, "66x000");
    QCOMPARE(editor->value(), 66000L);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QCOMPARE(editor->value(), 6600L);
    // A value set by code is extended, not replaced: the first 9 turns 9,999,999 into 99,999,999,
    // and the second is refused because the result would exceed that limit.
    editor->set_value(9999999);
    QTest::keyClicks(editor, "99");  // the second 9 would pass 99,999,999
    QCOMPARE(editor->value(), 99999999L);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the editor queued
    // The field holds the plain number; the thousands separators exist in the grid's display
    // alone.
    QCOMPARE(ex::expense_views().expdmoney->number("money"), 99999999.0);
    QCOMPARE(g->cell(0, 3), QString("99,999,999"));
  }

  void past_row_lands_under_the_daily_date_and_by_item_hides_other_categories() {
    // The first digit is the companion window (1 base data, 2 plan, 3 past), the second the view
    // (1 all, 2 by item).
    velmo::settings::set_lexp1("desk1", "32");  // 지난자료, 항목별
    {
      ex::ExpenseViews v;
      v.open(tmp_->path().toStdString());
      booking(*v.expdmoney, "2026.01.14", "A", "x", "", 100, "010201");
      booking(*v.expdmoney, "2025.12.02", "Z", "", "", 4500, "090101", "카드");
      v.close_all();
    }
    velmo::open_daily_expense();
    auto* past = qobject_cast<velmo::lexp3*>(screens().oexp3.data());
    QVERIFY(past);  // the remembered companion opened with the daily window
    QVERIFY(daily()->by_item_button()->isChecked());
    QCOMPARE(rows_of(daily()->grid()), 2);  // the option is only set, no filter
    // The filter takes its item from the current row. The window opened on 2026.01.14, the A/x
    // row, so the Z row disappears.
    daily()->show_by_item();                // now on A/x
    QCOMPARE(rows_of(daily()->grid()), 1);
    // No expense on 12.01, so the past window lands on the Z row of 12.02, which select then
    // copies.
    past->set_date({2025, 12, 1});
    QCOMPARE(text(*ex::expense_views().expd1, "exp1"), QString("Z"));
    past->select();
    // A separate cursor has no filter, so it can see the copy that the daily grid hides. Its last
    // row is the one just appended.
    xbase::Cursor check(ex::expense_views().expdmoney->table_ptr());
    check.last();
    QCOMPARE(QString::fromStdString(check.text("ymd")), QString("2026.01.14"));
    QCOMPARE(text(check, "note"), QString("카드"));
    QCOMPARE(rows_of(daily()->grid()), 1);  // stored, not shown under 항목별
    grab(daily(), "lexp1");
    grab(past, "lexp3");
  }

  // Opens plan, report and base data beside the daily window and then closes the daily one. Plan
  // and report depend on it and close too, while base data can live on and keeps just the view it
  // needs.
  void closing_daily_closes_its_companions_and_reopening_brings_the_remembered_one() {
    velmo::open_daily_expense();
    daily()->companion_box()->setCurrentIndex(1);  // 계획자료
    daily()->open_companion();
    daily()->open_report();
    QVERIFY(screens().oexp2 && screens().oexp4);
    daily()->companion_box()->setCurrentIndex(0);  // 기초자료
    daily()->open_companion();
    QVERIFY(screens().oexp0);
    daily()->all_button()->click();
    daily()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!screens().oexp1 && !screens().oexp2 && !screens().oexp4);
    QVERIFY(screens().oexp0);  // the base-data window stays
    // Written on closing: companion index 0 is stored as 1, and the "all" view as 1.
    QCOMPARE(velmo::settings::lexp1("desk1"), QString("11"));
    QVERIFY(ex::expense_views().expmoney);
    // The view used for past expenses is closed, even though the base window still holds the
    // category table open.
    QVERIFY(!ex::expense_views().expd1);
    // The base window has to go before reopening, so that the windows found afterwards come from
    // the new setting "21" alone.
    velmo::release(screens().oexp0);
    velmo::settings::set_lexp1("desk1", "21");
    velmo::open_daily_expense();
    QVERIFY(screens().oexp2);
    // A companion opened along with the daily window takes over its date.
    QCOMPARE(qobject_cast<velmo::lexp2*>(screens().oexp2.data())->date_text(), QString("2026.01.14"));
  }

  void tree_adds_renames_and_filters_the_plan() {
    velmo::settings::set_lexp2("desk1", "12");
    ex::ExpenseViews& v = ex::expense_views();
    velmo::open_daily_expense();
    // The categories are stored before the tree opens, since the tree is built from them: A with
    // child s, and B.
    category(*v.expmoney, "A", "", "", "010101");
    category(*v.expmoney, "A", "s", "", "010201");
    category(*v.expmoney, "B", "", "", "020101");
    booking(*v.exppmoney, "2026.01.05", "A", "s", "d", 10, "010202");
    booking(*v.exppmoney, "2026.01.06", "A", "", "", 20, "010101");
    booking(*v.exppmoney, "2026.01.07", "B", "", "", 30, "020101");
    daily()->companion_box()->setCurrentIndex(1);
    daily()->open_companion();
    auto* plan = qobject_cast<velmo::lexp2*>(screens().oexp2.data());
    QVERIFY(plan->tree_button()->isVisible());
    plan->show_by_item();
    auto* tree = qobject_cast<velmo::lexpt*>(screens().oexpt.data());
    QVERIFY(tree);
    QCOMPARE(tree->windowTitle(), QString("내역분류"));
    QCOMPARE(tree->opener_kind(), QString("exp2"));
    QTreeWidget* view = tree->tree_view();
    QCOMPARE(view->topLevelItemCount(), 2);
    // A click on A/s shows A/s's plan rows, whatever their detail item.
    QTreeWidgetItem* s = view->topLevelItem(0)->child(0);
    tree->click_node(s);
    QCOMPARE(rows_of(plan->grid()), 1);
    // A click on A shows the rows booked on A alone.
    tree->click_node(view->topLevelItem(0));
    QCOMPARE(rows_of(plan->grid()), 1);
    QCOMPARE(plan->grid()->cell(0, 3), QString("20"));

    // Renaming B to A is refused with the message; the old text stays.
    velmo::MessageScript script;
    // Changing the item's text has the same effect as the user finishing an edit, so the name
    // check runs inside this call.
    view->topLevelItem(1)->setText(0, "A");
    QCOMPARE(script.asked().size(), size_t(1));
    QCOMPARE(script.last().text, QString("이미 동일 항목이 있습니다!"));
    QCOMPARE(view->topLevelItem(1)->text(0), QString("B"));
    view->topLevelItem(1)->setText(0, "재료비");
    // 020101 is the highest code, so last() in code1 order is the renamed main item; this shows
    // that the new name reached the table and not just the tree.
    v.expmoney->set_order("code1");
    v.expmoney->last();
    QCOMPARE(text(*v.expmoney, "exp1"), QString("재료비"));

    tree->add_main();
    QCOMPARE(view->topLevelItemCount(), 3);
    QCOMPARE(view->currentItem()->text(0), QString("type4_"));
    grab(tree, "lexpt");
    grab(plan, "lexp2");
    // "전체" releases the tree.
    plan->show_all();
    // The tree window is deleted deferred, so its pointer clears only once that event is
    // delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!screens().oexpt);
    QVERIFY(!plan->tree_button()->isVisible());
    // With the tree gone its filter must go too, and the three plan rows are back.
    QCOMPARE(rows_of(plan->grid()), 3);
  }

  // Follows one category through its schedules. The date in the base window feeds the pattern,
  // while a booking made from there uses the date of the daily window.
  void base_data_schedules_and_select() {
    ex::ExpenseViews& v = ex::expense_views();
    velmo::open_daily_expense();
    category(*v.expmoney, "임대료", "", "", "010101", 500000);
    daily()->companion_box()->setCurrentIndex(0);
    // Set before the companion opens, because the base window takes its starting date from the
    // daily one.
    daily()->set_date({2026, 1, 13});  // a Tuesday
    daily()->open_companion();
    auto* base = qobject_cast<velmo::lexp0*>(screens().oexp0.data());
    QVERIFY(base);
    QCOMPARE(base->date_text(), QString("01.13.화"));
    base->grid()->go_cell(0);
    base->choose_schedule(ex::Schedule::weekly);
    QCOMPARE(v.expmoney->text("ymd"), "    .  ." + ex::testing::b("화"));
    // 2026-03-05 is a Thursday, so the weekly pattern changes from 화 to 목 without the schedule
    // being chosen again.
    base->user_date({2026, 3, 5});  // the user's change rewrites the pattern
    QCOMPARE(v.expmoney->text("ymd"), "    .  ." + ex::testing::b("목"));
    // The button applies the date already set: from 03.05 a monthly pattern keeps the 05.
    base->schedule_button(ex::Schedule::monthly)->click();
    QCOMPARE(v.expmoney->text("ymd"), std::string("    .  .05"));
    base->select();
    xbase::Cursor check(v.expdmoney->table_ptr());
    check.last();
    // Booked under the daily window's 01.13, although the base window now stands on 03.05.
    QCOMPARE(QString::fromStdString(check.text("ymd")), QString("2026.01.13"));
    QCOMPARE(check.text("code"), std::string("010101"));
    QCOMPARE(check.number("money"), 500000.0);
    base->add_row();
    // The new detail follows 010101, the single row there is.
    QCOMPARE(v.expmoney->text("code1"), std::string("010102"));
    grab(base, "lexp0");
    base->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The options are saved when the window closes, so the setting is read after close().
    QCOMPARE(velmo::settings::lexp0("desk1"), QString("03"));
  }

  // "추가" pressed while an amount is being typed: the amount is kept on
  // its row, and the next name typed names the new detail line (it used to
  // drop the amount and rename another row).
  void add_with_an_open_cell_keeps_the_amount_and_names_the_new_line() {
    ex::ExpenseViews& v = ex::expense_views();
    velmo::open_daily_expense();
    // In the grid 010000 is row 0 and 010101 row 1, so go_cell(1, 2) below is the amount of 기본급.
    category(*v.expmoney, "인건비", "", "", "010000", 0);
    category(*v.expmoney, "인건비", "급여", "기본급", "010101", 55000);
    daily()->companion_box()->setCurrentIndex(0);
    daily()->open_companion();
    auto* base = qobject_cast<velmo::lexp0*>(screens().oexp0.data());
    QVERIFY(base);
    base->show();
    ex::ExpenseGrid* g = base->grid();
    g->go_cell(1, 2);
    g->setFocus();
    // Plain digits on a selected cell must not open an editor, or a stray key would overwrite the
    // amount.
    QTest::keyClicks(g, "66");  // no edit without F2 or a double-click
    QCOMPARE(v.expmoney->number("money"), 55000.0);
    QTest::keyClick(g, Qt::Key_F2);
    auto* amount = g->findChild<ex::AmountEdit*>();
    QVERIFY(amount && amount->isVisible());
    QTest::keyClicks(amount, "66000");
    // The button is found by its caption and clicked with the mouse, not called as a method,
    // because the test is about what happens to the open editor when the user presses it.
    QToolButton* add = nullptr;
    for (QToolButton* b : base->findChildren<QToolButton*>())
      if (b->text() == QStringLiteral("추가")) add = b;
    QVERIFY(add);
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(rows_of(g), 3);
    // A cursor of its own, so these seeks don't move the window off the new line, whose name is
    // still to be typed.
    xbase::Cursor check(v.expmoney->table_ptr());
    check.set_order("code1");
    check.seek("010101");
    QCOMPARE(check.number("money"), 66000.0);
    // Adding opens a name editor in the grid. The visibility test skips line edits that are still
    // children of the viewport but already finished.
    QLineEdit* name = nullptr;
    for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) name = e;
    QVERIFY(name);
    velmo::testing::type_text(name, QStringLiteral("식대"));
    QTest::keyClick(name, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The new line got the code after 010101. The checks that follow make sure the typed name did
    // not end up on 기본급 or on the main row 010000.
    check.seek("010102");
    QVERIFY(check.found());
    QCOMPARE(ex::testing::text(check, "exp3"), QStringLiteral("식대"));
    check.seek("010101");
    QCOMPARE(ex::testing::text(check, "exp3"), QStringLiteral("기본급"));
    check.seek("010000");
    QCOMPARE(ex::testing::text(check, "exp3"), QString());
  }

  // The hand-made row of March shows whether the rebuild ran: it is alone after the cancel and
  // gone after the confirmation, replaced by twelve rows for the 25th of each month.
  void plan_rebuild_asks_and_cancel_changes_nothing() {
    ex::ExpenseViews& v = ex::expense_views();
    velmo::open_daily_expense();
    category(*v.expmoney, "임대료", "", "", "010101", 500000, "    .  .25");
    booking(*v.exppmoney, "2026.03.01", "손", "", "", 1, "990101", "메모");
    daily()->companion_box()->setCurrentIndex(1);
    daily()->open_companion();
    auto* plan = qobject_cast<velmo::lexp2*>(screens().oexp2.data());
    velmo::MessageScript script;
    script.answer(Answer::cancel).answer(Answer::ok);
    plan->rebuild();
    QCOMPARE(script.last().text, QString("2026년도 계획자료를 모두 지우고\n기초자료를 사용하여 다시 작성합니다."));
    QCOMPARE(rows_of(plan->grid()), 1);
    plan->rebuild();
    QCOMPARE(rows_of(plan->grid()), 12);
    QCOMPARE(plan->grid()->cell(plan->grid()->current_row(), 0), QString("2026.01.25"));

    // A plan row copied into the ledger keeps its remark, under the daily date.
    plan->grid()->go_cell(0);
    // go_cell moves the view's cursor along, so the remark is written to the first plan row, the
    // one select copies.
    v.exppmoney->set_text("note", ex::testing::b("자동이체"));
    plan->select();
    xbase::Cursor check(v.expdmoney->table_ptr());
    check.last();
    // The copy is dated today, not 2026.01.25 as in the plan.
    QCOMPARE(QString::fromStdString(check.text("ymd")), QString("2026.01.14"));
    QCOMPARE(text(check, "note"), QString("자동이체"));
    QCOMPARE(rows_of(daily()->grid()), 1);
  }

  void report_opens_on_the_month_before_and_prints() {
    // Must come before the windows open, as the report derives its first period from today: 9
    // January 2026 gives December 2025.
    today_ = QDate(2026, 1, 9);
    ex::ExpenseViews& v = ex::expense_views();
    velmo::open_daily_expense();
    booking(*v.expdmoney, "2025.12.10", "A", "B", "C", 1000, "010202");
    booking(*v.exppmoney, "2025.12.01", "A", "", "", 800, "010101");
    velmo::settings::set_lexp4("desk1", "010");
    daily()->open_report();
    auto* rep = qobject_cast<velmo::lexp4*>(screens().oexp4.data());
    QVERIFY(rep);
    QCOMPARE(rep->period().from, QDate(2025, 12, 1));
    QCOMPARE(rep->period().to, QDate(2025, 12, 31));
    QVERIFY(!rep->sub_box()->isChecked());
    QVERIFY(rep->detail_box()->isHidden());  // hidden while 부항목 is unchecked
    auto* g = rep->grid();
    // The single A/B/C booking produces the total, A, A/B and A/B/C.
    QCOMPARE(rows_of(g), 4);
    QCOMPARE(g->cell(0, 0), QString("전체"));
    // Columns 3 to 5 are planned, spent and the difference: 1,000 - 800 = 200.
    QCOMPARE(g->cell(0, 3).trimmed(), QString("800"));
    QCOMPARE(g->cell(0, 4).trimmed(), QString("1,000"));
    QCOMPARE(g->cell(0, 5).trimmed(), QString("200"));
    QCOMPARE(g->cell(3, 0), QString(""));  // A/B/C shows only its detail name
    QCOMPARE(g->cell(3, 2), QString("C"));
    // An end before the start is pulled up to the start, 12-01; next_month then still moves on to
    // January.
    rep->user_to({2025, 11, 1});
    QCOMPARE(rep->period().to, QDate(2025, 12, 1));
    rep->next_month();
    QCOMPARE(rep->period().from, QDate(2026, 1, 1));
    QCOMPARE(rows_of(g), 4);  // the rows stay, with zero sums
    QCOMPARE(g->cell(3, 4).trimmed(), QString("0"));

    // The "~" opens the list of the period's expenses; the report stays as it was.
    QTest::mouseClick(rep->tilde_label(), Qt::LeftButton);
    QWidget* list = nullptr;
    // The list has no accessor here, so it is found among the visible top-level windows by its
    // title, which is the period.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "2026.01.01 ~ 2026.01.31") list = w;
    QVERIFY(list);
    QCOMPARE(rows_of(g), 4);
    QCOMPARE(rep->period().from, QDate(2026, 1, 1));

    NoWait wait;
    NoStart start;
    rep->set_print_seams(&wait, &start);
    rep->print(true);
    QVERIFY(rep->last_print_started());
    const velmo::printjob::JobPlace place{tmp_->path(), "desk1"};
    // print(true) asks for a preview, and the job file written for this desk records it.
    QCOMPARE(velmo::printjob::read_value(place.text_path(), "Title"), QByteArray("exprep1;preview;;"));
    // The three flags after the period match the stored setting "010".
    QCOMPARE(velmo::printjob::read_value(place.text_path(), "Line1"),
             QByteArray::fromStdString(velmo::cp949::to_std(QStringLiteral("기간:2026.01.01~2026.01.31;0;1;0;;"))));
    rep->print(false);  // the first job is still there: the wait drops it
    QVERIFY(!rep->last_print_started());
    // Still 1: the second print met the first job's files, got escape from the wait and gave up
    // before starting anything.
    QCOMPARE(start.started, 1);
    grab(rep, "lexp4");
    rep->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Neither the period changes nor the printing altered the options, so the same setting is
    // written back.
    QCOMPARE(velmo::settings::lexp4("desk1"), QString("010"));
    velmo::printjob::remove_job_files(place);
  }
};

QTEST_MAIN(ExpenseWindows)
#include "windows_test.moc"
