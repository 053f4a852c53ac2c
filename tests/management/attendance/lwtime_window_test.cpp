// The attendance clock and the work-time settlement as windows, offscreen,
// over real staff tables; questions answered by a MessageScript.
#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "common/cp949.h"
#include "common/ui/message.h"
#include "management/attendance/lwtime1.h"
#include "management/attendance/lwtime2.h"
#include "settings/config_rows.h"
#include "staff_fixture.h"

using velmo::Answer;
using velmo::attend::Action;

namespace {

// A program folder with the staff tables and a clock the test sets.
struct Desk {
  // Separate from the cursors handed to a window, so checks made here read what has reached the
  // tables and do not move the window's current member.
  attend_test::Folder f;  // the tables, and cursors of the test's own
  // A test changes this value to let time pass; the windows read it through clock().
  QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0));
  // Shared by the windows of one Desk, which lets a second window find what the first one stored
  // on closing.
  velmo::settings::MemoryConfigRows rows;

  // Opens another set of cursors on the same folder and gives its ownership to the window. The
  // result is null when the tables do not open.
  std::unique_ptr<velmo::attend::StaffTables> tables() {
    auto t = std::make_unique<velmo::attend::StaffTables>();
    if (!t->open(f.tmp.path()).ok()) return nullptr;
    return t;
  }
  // The lambda holds a pointer to this Desk and reads now at the moment of the call, so a later
  // change is seen. The Desk must therefore outlive the window, which the tests ensure by
  // declaring it first.
  std::function<QDateTime()> clock() {
    return [this] { return now; };
  }
  std::string text(xbase::Cursor& c, uint32_t recno, const char* field) { return f.field(c, recno, field); }
  // Names are stored as CP949 bytes and have to be decoded before they can be compared with a
  // QString. Padding is left on, so callers trim where it matters.
  QString name_of(uint32_t recno) {
    return velmo::cp949::decode(f.field(*f.t.worker, recno, "name"));
  }
};

// Types text as keys with their text (QTest's key clicks know only Latin-1).
void type_text(QWidget* w, const QString& text) {
  for (QChar ch : text) {
    // The key code is 0 because Hangul has no Qt key of its own; a line edit inserts the text
    // carried by the event. Sending one event per character makes handlers for changed text run at
    // every step, as they do for a typing user.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
  }
}

void enter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }

// The event is sent directly, so the focus handlers run even when the offscreen window is not
// active. QApplication's real focus widget does not change, which is why the test of focus
// movement does not use this helper.
void focus_in(QWidget* w) {
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}
void focus_out(QWidget* w) {
  QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

QString cell(QTableView* v, int row, int column) {
  return v->model()->index(row, column).data().toString();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. Every slot builds its own Desk, so no
// tables, time or stored places pass from one to the next.
class LwtimeWindows : public QObject {
  Q_OBJECT

 private slots:
  void clock_opens_in_card_mode_with_the_time_in_its_caption() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"));
    // The window takes the tables, the desk name under which its place is stored, the
    // configuration rows and the time source; nothing here reads the real clock.
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("출퇴근(09:00:00)"));
    QVERIFY(w.caption_timer()->isActive());
    QCOMPARE(w.caption_timer()->interval(), 1000);
    // 61 seconds change both the minute and the second, 09:00:00 to 09:01:01. The next line keeps
    // the event loop running, without which the one-second timer could not fire.
    d.now = d.now.addSecs(61);
    QTRY_COMPARE(w.windowTitle(), QStringLiteral("출퇴근(09:01:01)"));  // renewed by the timer
    QVERIFY(w.action_button(Action::clock_in)->isChecked());
    QVERIFY(w.code_box()->isVisible());
    QVERIFY(!w.staff_list()->isVisible());
    QVERIFY(!w.clock_button()->isVisible());
    QCOMPARE(w.name_box()->text(), QStringLiteral("김하나"));  // the first member in code1 order

    // Leaving card mode swaps the code box for the staff list and the clock button; the three
    // checks above are the opposite state.
    w.set_card_mode(false);
    QVERIFY(!w.code_box()->isVisible());
    QVERIFY(w.staff_list()->isVisible());
    QVERIFY(w.clock_button()->isVisible());
  }

  void focus_follows_the_mode_and_the_action() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"));
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    w.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // checks need this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.code_box()->setFocus();
    // false stands for the mode with the staff list, true for card mode with the code box.
    w.mode_button(false)->click();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.staff_list()));
    w.mode_button(true)->click();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.code_box()));
    // Choosing an action in card mode must leave the caret in the code box, so that a code can be
    // entered right after it.
    w.action_button(Action::clock_out)->click();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.code_box()));
    // The same colour as the header of the clock-out column in the record list.
    QCOMPARE(w.action_group()->palette().color(QPalette::Window), QColor(255, 187, 119));
  }

  void typed_code_clocks_the_member_in_and_out() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000002", "3120", QStringLiteral("이둘"));
    // This member comes first in code1 order and has "12" in the name, so finding 이둘 proves that
    // the staff number was looked at first.
    d.f.member("W000001", "77", QStringLiteral("김12"));
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    type_text(w.code_box(), "12");
    enter(w.code_box());
    // Enter empties the box, found or not, so the next code does not get appended to the last one.
    QCOMPARE(w.code_box()->text(), QString());
    QCOMPARE(w.name_box()->text(), QStringLiteral("이둘"));  // staff number before name
    QCOMPARE(w.record_list()->model()->rowCount(), 1);
    QCOMPARE(cell(w.record_list(), 0, 0), QStringLiteral("2024.03.05 09:00:00"));

    w.set_action(Action::clock_out);
    // The shift was opened at 09:00:00, so this stamp gives 09:30:15 in the third column.
    d.now = QDateTime(QDate(2024, 3, 5), QTime(18, 30, 15));
    type_text(w.code_box(), QStringLiteral("이둘"));
    enter(w.code_box());
    QCOMPARE(cell(w.record_list(), 0, 1), QStringLiteral("2024.03.05 18:30:15"));
    QCOMPARE(cell(w.record_list(), 0, 2), QStringLiteral("09:30:15"));

    // A name found nowhere leaves the member and the records alone.
    type_text(w.code_box(), QStringLiteral("없는사람"));
    // The action is still clock-out and 이둘 is still the current member, so the text must be
    // refused before anything is clocked for the member shown.
    enter(w.code_box());
    QCOMPARE(w.code_box()->text(), QString());
    QCOMPARE(w.name_box()->text(), QStringLiteral("이둘"));
    QCOMPARE(d.f.rows(*d.f.t.worktime), 1);
  }

  void picked_member_is_clocked_by_enter_double_click_and_button() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"));
    d.f.member("W000002", "2", QStringLiteral("이둘"));
    // One closed shift for the second member and none for the first, so the row count shows whose
    // records are listed.
    d.f.shift("W000002", "2024.03.04 09:00:00", "2024.03.04 18:00:00", "09:00:00");
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    w.set_card_mode(false);
    // The window starts on the first member, W000001, who has no shifts yet.
    QCOMPARE(w.record_list()->model()->rowCount(), 0);
    // Moving the current row of the staff list is enough to change the member; the name box and
    // the record list have to follow without a click or a key.
    w.staff_list()->setCurrentIndex(w.staff_list()->model()->index(1, 0));
    QCOMPARE(w.name_box()->text(), QStringLiteral("이둘"));
    QCOMPARE(w.record_list()->model()->rowCount(), 1);
    // Enter in the list clocks the picked member with the chosen action, here the initial
    // clock-in, and adds a second row to the one closed the day before.
    enter(w.staff_list());
    QCOMPARE(w.record_list()->model()->rowCount(), 2);
    QCOMPARE(w.record_list()->currentIndex().row(), 1);  // on the latest
    enter(w.staff_list());                               // already open: nothing
    QCOMPARE(w.record_list()->model()->rowCount(), 2);
    w.set_action(Action::clock_out);
    d.now = d.now.addSecs(3600);
    // The shift opened at 09:00:00 is closed an hour later by the button, so row 1 shows 01:00:00
    // and the older row 0 is left alone.
    w.clock_button()->click();
    QCOMPARE(cell(w.record_list(), 1, 2), QStringLiteral("01:00:00"));
    // Back to the first member: its own (no) records.
    w.staff_list()->setCurrentIndex(w.staff_list()->model()->index(0, 0));
    QCOMPARE(w.record_list()->model()->rowCount(), 0);
    // Back to clock-in first: with clock-out still chosen, the double click below would find no
    // open shift and add no row.
    w.set_action(Action::clock_in);
    QTest::mouseClick(w.staff_list()->viewport(), Qt::LeftButton, {},
                      w.staff_list()->visualRect(w.staff_list()->model()->index(0, 1)).center());
    QCOMPARE(w.record_list()->model()->rowCount(), 0);  // a click only picks
    QTest::mouseDClick(w.staff_list()->viewport(), Qt::LeftButton, {},
                       w.staff_list()->visualRect(w.staff_list()->model()->index(0, 1)).center());
    QCOMPARE(w.record_list()->model()->rowCount(), 1);
  }

  void record_columns_choose_the_action_and_carry_its_colour() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"));
    d.f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 18:00:00", "09:00:00");
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    auto* m = w.record_list()->model();
    // Column 0 holds the clock-in stamps, column 1 the clock-out stamps and column 2 the time
    // worked. The first two header colours are repeated as the background of the action group, so
    // the colour tells which action is chosen.
    QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(214, 214, 235));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 187, 119));
    QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 255, 128));
    QCOMPARE(w.action_group()->palette().color(QPalette::Window), QColor(214, 214, 235));
    // A click in the clock-out column picks that action. The shift in this row is already closed;
    // the click chooses an action and does not clock.
    QTest::mouseClick(w.record_list()->viewport(), Qt::LeftButton, {},
                      w.record_list()->visualRect(m->index(0, 1)).center());
    QVERIFY(w.action_button(Action::clock_out)->isChecked());
    QCOMPARE(w.action_group()->palette().color(QPalette::Window), QColor(255, 187, 119));
    auto* header = w.record_list()->horizontalHeader();
    // The point lies five pixels inside the first section and at half the header's height, in
    // viewport coordinates, so it hits the section and not its edge, where a press would begin a
    // resize.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    QVERIFY(w.action_button(Action::clock_in)->isChecked());
    // The worked-time column chooses nothing.
    QTest::mouseClick(w.record_list()->viewport(), Qt::LeftButton, {},
                      w.record_list()->visualRect(m->index(0, 2)).center());
    QVERIFY(w.action_button(Action::clock_in)->isChecked());
  }

  void empty_staff_table_only_empties_the_box() {
    Desk d;
    QVERIFY(d.f.ok);
    velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    type_text(w.code_box(), "12");
    enter(w.code_box());
    QCOMPARE(w.code_box()->text(), QString());
    QCOMPARE(d.f.rows(*d.f.t.worktime), 0);
    // The button is hidden in card mode, but click() works on a hidden button, so the path without
    // a current member is reached here too.
    w.clock_button()->click();
    QCOMPARE(d.f.rows(*d.f.t.worktime), 0);
  }

  void place_and_day_memo_are_kept_when_the_clock_closes() {
    Desk d;
    QVERIFY(d.f.ok);
    {
      // The inner scope destroys this window before another is opened, so what the second one
      // shows can come only from stored data.
      velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
      w.show();
      w.move(130, 90);
      w.memo_box()->setPlainText(QStringLiteral("이둘 오후 반차"));
      // Closing is the step that stores the place and the memo; the checks below depend on it.
      w.close();
    }
    // The place is filed under the desk name together with "lwkr", the key that the clock and the
    // settlement share.
    const auto at = d.rows.window_position("desk1", "lwkr");
    QVERIFY(at);
    QCOMPARE(at->left, 130);
    QCOMPARE(at->top, 90);
    {
      velmo::lwtime1 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
      // Checked without showing the window: the memo is already read when the constructor returns.
      // The test's time has not moved, so both windows are on the same day.
      QCOMPARE(w.memo_box()->toPlainText(), QStringLiteral("이둘 오후 반차"));
    }
    // The settlement opens where the clock was and writes no place itself.
    velmo::lwtime2 s(d.tables(), "desk1", d.rows, nullptr, d.clock());
    s.show();
    QCOMPARE(s.pos(), QPoint(130, 90));
    // Moved well away from the stored place before closing, so that a write by the settlement
    // would show as 300 instead of 130.
    s.move(300, 300);
    s.close();
    QCOMPARE(d.rows.window_position("desk1", "lwkr")->left, 130);
  }

  void pay_asks_then_pays_the_member() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"), 9000);
    d.f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 17:30:40", "08:30:40");
    d.f.shift("W000001", "2024.03.05 09:00:00", "2024.03.05 16:45:30", "07:45:30");
    // Both date boxes start from this day. The time is past the two shifts, so the default until
    // date covers them.
    d.now = QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0));
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("근무정산"));
    QCOMPARE(w.until_text(), QStringLiteral("2024.03.10"));
    QCOMPARE(w.paydate_text(), QStringLiteral("2024.03.10"));
    // Changing the pay date must not pull the until date along; the question below still names
    // 2024.03.10 as the end of the period.
    w.paydate_box()->setDate(QDate(2024, 3, 15));
    velmo::MessageScript script;
    // Answers are used up in the order given: the first press of the button is cancelled, the
    // second is confirmed.
    script.answer(Answer::cancel).answer(Answer::ok);
    w.pay_button()->click();
    QCOMPARE(script.asked().size(), size_t(1));
    const velmo::Message& m = script.last();
    QCOMPARE(m.text, QStringLiteral("김하나님의 2024.03.10까지의 급여를2024.03.15자로 지불처리 할까요?"));
    QCOMPARE(m.title, QStringLiteral("krin"));
    QVERIFY(m.buttons == velmo::Buttons::ok_cancel);
    QVERIFY(m.icon == velmo::Icon::question);
    // Cancel is preselected, so a stray Enter does not pay anybody.
    QVERIFY(m.preselected() == Answer::cancel);
    QCOMPARE(w.pay_list()->model()->rowCount(), 0);  // Cancel: nothing
    w.pay_button()->click();
    QCOMPARE(w.pay_list()->model()->rowCount(), 1);
    // The pay record begins with the start of the first paid shift and ends with the end of the
    // last one.
    QCOMPARE(cell(w.pay_list(), 0, 0), QStringLiteral("2024.03.04 09:00:00"));
    QCOMPARE(cell(w.pay_list(), 0, 1), QStringLiteral("2024.03.05 16:45:30"));
    // 08:30:40 and 07:45:30 add up to 16:16:10, written with four hour digits because a total can
    // pass 99 hours.
    QCOMPARE(cell(w.pay_list(), 0, 2), QStringLiteral("0016:16:10"));
    QCOMPARE(cell(w.pay_list(), 0, 3).trimmed(), QStringLiteral("9,000"));
    // 16:16:10 is 58,570 seconds; times 9,000 an hour and divided by 3,600 that is exactly
    // 146,425.
    QCOMPARE(cell(w.pay_list(), 0, 4).trimmed(), QStringLiteral("146,425"));
    QCOMPARE(cell(w.pay_list(), 0, 5), QStringLiteral("2024.03.15"));
    // Both scripted answers were used, so the second press asked its question as well.
    QCOMPARE(script.unanswered(), 0);
  }

  void delete_asks_and_makes_the_shifts_unpaid() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"), 9000);
    const uint32_t s1 = d.f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 10:00:00", "01:00:00");
    d.now = QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0));
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    velmo::MessageScript script;
    // In order: confirm the payment, cancel the first deletion, confirm the second.
    script.answer(Answer::ok).answer(Answer::cancel).answer(Answer::ok);
    w.pay_button()->click();
    // Paying marks the shift with the pay date, and this mark is what the deletion has to take
    // away again.
    QCOMPARE(d.text(*d.f.t.worktime, s1, "time4"), "2024.03.10");
    w.delete_button()->click();
    QCOMPARE(script.last().text, QStringLiteral("김하나님의2024.03.10일자 지불 급여 내역을 삭제할까요?"));
    QVERIFY(script.last().preselected() == Answer::cancel);
    QCOMPARE(w.pay_list()->model()->rowCount(), 1);  // Cancel
    w.delete_button()->click();
    // Confirmed, the pay record goes and, checked next, the shift's pay date is blanked, so a
    // later run can pay it again.
    QCOMPARE(w.pay_list()->model()->rowCount(), 0);
    QCOMPARE(d.text(*d.f.t.worktime, s1, "time4"), "");
    QCOMPARE(script.asked().size(), size_t(3));
    // Without a pay record nothing is asked.
    w.delete_button()->click();
    QCOMPARE(script.asked().size(), size_t(3));
  }

  void pay_all_pays_everyone_and_keeps_the_current_member() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"), 9000);
    d.f.member("W000002", "2", QStringLiteral("이둘"), 10000);
    d.f.shift("W000001", "2024.03.04 09:00:00", "2024.03.04 10:00:00", "01:00:00");
    d.f.shift("W000002", "2024.03.04 09:00:00", "2024.03.04 11:00:00", "02:00:00");
    d.now = QDateTime(QDate(2024, 3, 10), QTime(12, 0, 0));
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    // The second member is picked so that a run which ended on the first or the last row visited
    // would not pass by starting from the default row.
    w.staff_list()->setCurrentIndex(w.staff_list()->model()->index(1, 0));
    QCOMPARE(w.box("name")->text(), QStringLiteral("이둘"));
    velmo::MessageScript script;
    // A single answer is enough, because the run asks once for the whole staff and not once per
    // member.
    script.answer(Answer::ok);
    w.pay_all_button()->click();
    QCOMPARE(script.last().text, QStringLiteral("모든 사원의 2024.03.10까지의 급여를2024.03.10자로 일괄 지불 처리 할까요?"));
    QVERIFY(script.last().preselected() == Answer::cancel);
    QCOMPARE(d.f.rows(*d.f.t.preport), 2);
    // The run has to visit the other members, then bring the window back to the one shown before.
    // The pay list must belong to that member too: two hours at 10,000 are 20,000.
    QCOMPARE(w.box("name")->text(), QStringLiteral("이둘"));
    QCOMPARE(cell(w.pay_list(), 0, 4).trimmed(), QStringLiteral("20,000"));
  }

  void add_twice_adds_one_member_and_boxes_write_as_typed() {
    Desk d;
    QVERIFY(d.f.ok);
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    w.add_button()->click();
    // The first press added a member whose name is still blank; while that is so, another press
    // adds nobody. Without this rule repeated presses would fill the table with empty rows.
    w.add_button()->click();
    QCOMPARE(d.f.rows(*d.f.t.worker), 1);
    QCOMPARE(w.staff_list()->model()->rowCount(), 1);
    type_text(w.box("name"), QStringLiteral("박셋"));
    type_text(w.box("tel"), "010-1234-5678");
    type_text(w.box("payrate"), "9860");
    type_text(w.box("payrate"), "x");  // refused by the box
    w.memo_box()->setPlainText(QStringLiteral("주말 근무"));
    // A fresh cursor on the table: the values read are those written by the boxes while typing,
    // with no save step and no change of focus in between.
    xbase::Cursor c(d.f.t.worker->table_ptr());
    c.first();
    QCOMPARE(velmo::cp949::decode(c.text("name")).trimmed(), QStringLiteral("박셋"));
    QCOMPARE(QString::fromStdString(c.text("tel")).trimmed(), QStringLiteral("010-1234-5678"));
    // The refused "x" must not have disturbed the number already written.
    QCOMPARE(c.number("payrate"), 9860.0);
    QCOMPARE(velmo::cp949::decode(c.memo("memo")), QStringLiteral("주말 근무"));
    QCOMPARE(cell(w.staff_list(), 0, 1), QStringLiteral("박셋"));  // the list follows
    // Now the last member has a name: the next one is added.
    w.add_button()->click();
    QCOMPARE(d.f.rows(*d.f.t.worker), 2);
    // The window has moved on to the new member, whose boxes are empty.
    QCOMPARE(w.box("name")->text(), QString());
  }

  void changing_a_name_asks_and_cancel_restores_it() {
    Desk d;
    QVERIFY(d.f.ok);
    const uint32_t r = d.f.member("W000001", "1", QStringLiteral("김하나"), 9000);
    // The blank name is needed further down, where filling one in must not raise the question.
    d.f.member("W000002", "2", QString(), 9000);
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    QLineEdit* name = w.box("name");
    velmo::MessageScript script;
    script.answer(Answer::cancel).answer(Answer::ok);
    // Entering the box comes first because the question on leaving compares the name with the one
    // that stood there before the typing.
    focus_in(name);
    // With the old name selected, the first character typed replaces it instead of being appended.
    name->selectAll();
    type_text(name, QStringLiteral("김두나"));
    QCOMPARE(d.name_of(r).trimmed(), QStringLiteral("김두나"));  // written as typed
    // Leaving the box raises the question. The table already holds the new name by then, so Cancel
    // has to write the old one back to the table as well as to the box.
    focus_out(name);
    QCOMPARE(script.last().text, QStringLiteral("성명 [김하나]을 [김두나]로 변경합니다."));
    // OK is preselected here, unlike in the questions about paying and deleting.
    QVERIFY(script.last().preselected() == Answer::ok);
    QCOMPARE(name->text(), QStringLiteral("김하나"));
    QCOMPARE(d.name_of(r).trimmed(), QStringLiteral("김하나"));
    // OK keeps the staff number's change.
    QLineEdit* code2 = w.box("code2");
    focus_in(code2);
    // Focus by Tab selects the whole text of a line edit. Moving the caret to the end drops that
    // selection, so the typed 5 follows the 1 and gives 15.
    code2->end(false);
    type_text(code2, "5");
    focus_out(code2);
    QCOMPARE(script.last().text, QStringLiteral("사번 [1]을 [15]로 변경합니다."));
    QCOMPARE(code2->text(), QStringLiteral("15"));
    // A blank name filled in asks nothing; neither does leaving unchanged.
    w.staff_list()->setCurrentIndex(w.staff_list()->model()->index(1, 0));
    focus_in(name);
    type_text(name, QStringLiteral("이둘"));
    focus_out(name);
    focus_in(name);
    focus_out(name);
    // Still the two questions from the changed name and the changed staff number.
    QCOMPARE(script.asked().size(), size_t(2));
    // An edit in the staff list's cell is written and shown, unasked.
    auto* list = w.staff_list()->model();
    // This goes through the list's model and not through the name box, so no box is left and the
    // question is not raised.
    QVERIFY(list->setData(list->index(0, 1), QStringLiteral("김세나")));
    QCOMPARE(d.name_of(r).trimmed(), QStringLiteral("김세나"));
    w.staff_list()->setCurrentIndex(list->index(0, 0));
    QCOMPARE(name->text(), QStringLiteral("김세나"));
    QCOMPARE(script.asked().size(), size_t(2));
  }

  void remarks_grow_while_focused_and_address_caret_goes_past_the_text() {
    Desk d;
    QVERIFY(d.f.ok);
    const uint32_t r = d.f.member("W000001", "1", QStringLiteral("김하나"));
    {
      xbase::Cursor c(d.f.t.worker->table_ptr());
      c.go(r);
      c.set_text("adress", velmo::cp949::to_std(QStringLiteral("서울시 강남구")));
    }
    d.f.member("W000002", "", QStringLiteral("이둘"));
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    // Measured before the focus arrives, since the box has to return to exactly this height
    // afterwards.
    const int small = w.memo_box()->height();
    focus_in(w.memo_box());
    QVERIFY(w.memo_box()->height() > small);
    focus_out(w.memo_box());
    QCOMPARE(w.memo_box()->height(), small);

    QLineEdit* adress = w.box("adress");
    focus_in(adress);
    // The address has seven characters, counting the space, so position 8 requires one more
    // character after it. The check waits, which lets a caret move made from the event loop take
    // effect.
    QTRY_COMPARE(adress->cursorPosition(), 8);  // "서울시 강남구" and one more
    focus_out(adress);
    // A member with staff number, department and address all blank: the
    // caret is left where the box puts it.
    w.staff_list()->setCurrentIndex(w.staff_list()->model()->index(1, 0));
    // The second member has no address, and entering the box must not put any text into it.
    QCOMPARE(adress->text(), QString());
    focus_in(adress);
    QCOMPARE(adress->text(), QString());
  }

  void empty_staff_table_settles_nothing() {
    Desk d;
    QVERIFY(d.f.ok);
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    QVERIFY(!w.box("name")->isEnabled());
    velmo::MessageScript script;
    // One answer for three presses: the first two must not ask, and the count of questions is
    // checked before the third.
    script.answer(Answer::ok);
    w.pay_button()->click();     // nobody to pay: no question
    w.delete_button()->click();  // no pay record: no question
    QCOMPARE(script.asked().size(), size_t(0));
    w.pay_all_button()->click();  // asked, then nothing to do
    QCOMPARE(script.asked().size(), size_t(1));
    QCOMPARE(d.f.rows(*d.f.t.preport), 0);
    // Qt drops key events for a disabled widget, so no text reaches a handler that would write to
    // a missing member.
    type_text(w.box("tel"), "010");  // a disabled box takes nothing
    QCOMPARE(d.f.rows(*d.f.t.worker), 0);
  }

  void phone_button_opens_the_contact_grid() {
    Desk d;
    QVERIFY(d.f.ok);
    d.f.member("W000001", "1", QStringLiteral("김하나"));
    velmo::lwtime2 w(d.tables(), "desk1", d.rows, nullptr, d.clock());
    w.show();
    QCOMPARE(w.phone_button()->toolTip(), QStringLiteral("고객과 통신(전화,메일,인터넷)을 연결합니다"));
    w.phone_button()->click();
    // The contact window exists once the button has been clicked; the check comes before the calls
    // made through its pointer.
    QVERIFY(w.phone_window());
    QVERIFY(w.phone_window()->isVisible());
    QCOMPARE(w.phone_window()->grid1()->objectName(), QStringLiteral("grid1"));
    // One row for the single member in the staff table.
    QCOMPARE(w.phone_window()->grid1()->model()->rowCount(), 1);
  }
};

QTEST_MAIN(LwtimeWindows)
#include "lwtime_window_test.moc"
