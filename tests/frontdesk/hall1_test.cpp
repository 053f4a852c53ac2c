// The main screen, course selection and visit history driven as a
// receptionist drives them: numbers typed, buttons and cells clicked, the
// tables checked afterwards. Messages are answered by a script.
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTest>
#include <deque>
#include <memory>

#include "common/program_folder.h"
#include "customers/member2.h"
#include "desk_tables.h"
#include "fixture_tables.h"
#include "grid_editor.h"
#include "frontdesk/cursorgrid.h"
#include "common/ui/message.h"
#include "frontdesk/hall1.h"
#include "frontdesk/menu2.h"
#include "frontdesk/menu3.h"
#include "frontdesk/rowtext.h"
#include "settings/settings.h"

using namespace velmo;
using velmo::testing::open_editor;
using velmo::testing::Put;
using velmo::testing::Tables;

namespace {

void click_cell(CursorGrid* g, int row, int col) {
  QVERIFY2(row < g->rowCount(), "no such row");
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cell_rect(row, col).center());
}

}  // namespace

class Hall1Test : public QObject {
  Q_OBJECT

  std::unique_ptr<Tables> t;
  std::unique_ptr<MessageScript> script;
  QPointer<hall1> w;

  void type_number(const QString& n) {
    w->number_box()->setFocus();
    w->number_box()->clear();
    QTest::keyClicks(w->number_box(), n);
    QTest::keyClick(w->number_box(), Qt::Key_Return);
  }
  long card(const char* f) { return row::number(*t->card, f); }
  QString card_text(const char* f) { return cp949::decode(t->card->text(f)); }
  menu2* selection() { return w->selection(); }
  int course_row(const QString& name) {
    CursorGrid* g = selection()->grid();
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->text(r, 3) == name) return r;
    return -1;
  }
  void order(const QString& name) {
    QVERIFY(selection());
    const int r = course_row(name);
    QVERIFY2(r >= 0, qPrintable(name));
    click_cell(selection()->grid(), r, 3);
  }
  int rows(const char* rel) {
    auto c = t->open(rel);
    int n = 0;
    for (c.first(); !c.eof(); c.next()) ++n;
    return n;
  }

 private slots:
  void init() {
    t = std::make_unique<Tables>();
    script = std::make_unique<MessageScript>();
    set_program_folder(t->folder());
    settings::set_course_category(0, QStringLiteral("커트"));
    settings::set_course_category(1, QStringLiteral("펌"));
    testing::add_course(*t, "0", "01", "01", "남성커트", 10000, 5, 40);
    testing::add_course(*t, "0", "01", "02", "여성커트", 15000, 3, 30);
    testing::add_course(*t, "1", "01", "01", "디지털펌", 80000, 5, 90);
    testing::add_course(*t, "1", "01", "02", "셋팅펌", 325, 0, 60);
    testing::add_customer(*t, "000001", "000012", "김철수", 2500);
    testing::add_customer(*t, "000001", "000013", "이영희");
    w = new hall1(testing::hall1_tables(*t), "000001", "desk1");
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
  }
  void cleanup() {
    delete w.data();
    script.reset();
    t.reset();
  }

  void number_rule_and_unknown_customer() {
    type_number("12");
    QCOMPARE(w->number_box()->text(), QString("000012"));
    QCOMPARE(w->bonus_label()->text(), QString("2,500"));
    QCOMPARE(w->date1_label()->text(), QString("2026.01.05"));
    script->let_time_out();
    type_number("1234567");  // looks up 234567, which is nobody
    QCOMPARE(script->asked().size(), size_t(1));
    QCOMPARE(script->asked()[0].text, QString("정보가 없습니다."));
    QCOMPARE(script->asked()[0].title, QString("Orvane"));
    QCOMPARE(int(script->asked()[0].icon), int(Icon::critical));
    QCOMPARE(script->asked()[0].timeout_ms, 2000);
    QCOMPARE(script->timed_out(), 1);  // it closes by itself
    QCOMPARE(w->number_box()->text(), QString("000012"));  // the last number back
    QCOMPARE(row::text(*t->member1, "id2"), QString("000012"));
  }

  void first_visit_of_the_day_opens_selection_and_history() {
    type_number("12");
    QCOMPARE(card_text("workno"), QString("   1"));
    QCOMPARE(card_text("ymd").trimmed(), w->desk().work_date());
    QCOMPARE(card("stock1"), 2500L);
    // No lines yet: both windows open by themselves.
    QVERIFY(w->selection());
    QVERIFY(w->history());
    QCOMPARE(w->history()->windowTitle(), QString("방문자료(000001-000012)"));
    type_number("13");
    QCOMPARE(card_text("workno"), QString("   2"));
    QCOMPARE(rows("workdata/card.dbf"), 2);
  }

  void unsettled_visit_of_an_earlier_day_is_resumed() {
    Put(*t->card).t("ymd", "2026.11.30").t("workno", "   3").t("id1", "000001")
        .t("id2", "000012").n("check", 0);
    Put(*t->work1).t("id1", "000001").t("id2", "000012").t("ymd", "2026.11.30")
        .t("workno", "   3").t("menu", "남성커트").n("price", 10000).n("bounus", 500)
        .n("time", 40);
    type_number("12");
    QCOMPARE(card_text("ymd"), QString("2026.11.30"));
    QCOMPARE(card_text("workno"), QString("   3"));
    QCOMPARE(rows("workdata/card.dbf"), 1);
    QCOMPARE(w->waiting_grid()->rowCount(), 1);
    QCOMPARE(w->total_label()->text(), QString("10,000"));
    QCOMPARE(w->remaining_box()->text(), QString(" 0:40"));
    QVERIFY(!w->selection());  // the visit has lines: nothing opens by itself
  }

  void ordering_from_selection() {
    type_number("12");
    QVERIFY(selection());
    order("남성커트");  // 40 minutes
    QCOMPARE(w->remaining_box()->text(), QString(" 0:40"));
    selection()->category(1);
    order("디지털펌");  // 90 minutes
    QCOMPARE(w->remaining_box()->text(), QString(" 2:10"));
    order("디지털펌");  // the same course again: a second line
    QCOMPARE(w->waiting_grid()->rowCount(), 3);
    QCOMPARE(card("price"), 170000L);
    QCOMPARE(card("bounus"), 500L + 4000 + 4000);
    QCOMPARE(w->total_label()->text(), QString("170,000"));
    QCOMPARE(w->waiting_grid()->text(0, 0), QString("남성커트"));
    QCOMPARE(w->waiting_grid()->text(0, 1), QString("10,000"));
  }

  void price_edited_in_selection_is_the_lines_price() {
    type_number("12");
    selection()->category(1);
    // The receptionist works in the selection window: it is the active one.
    selection()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(selection()));
    CursorGrid* g = selection()->grid();
    const int r = course_row("셋팅펌");
    g->edit_cell(r, 4);
    auto* editor = open_editor(g);
    QVERIFY(editor);
    QTest::keyClicks(editor, "3250");  // a new value: 325 was there
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits queued
    QCOMPARE(g->text(r, 4), QString("3,250"));
    order("셋팅펌");
    QCOMPARE(row::number(*t->work1, "price"), 3250L);
    QCOMPARE(card("price"), 3250L);
    auto courses = t->open("basedata/menulist.dbf");
    courses.set_order("code");
    courses.seek("10102");
    QCOMPARE(row::number(courses, "price"), 3250L);
  }

  void service_tick_and_untick() {
    type_number("12");
    order("남성커트");  // 10,000 with bonus 500
    order("여성커트");  // 15,000 with bonus 450
    QCOMPARE(card("price"), 25000L);
    click_cell(w->waiting_grid(), 0, 4);  // tick "Sv"
    QCOMPARE(card("price"), 15000L);
    QCOMPARE(card("bounus"), 450L);
    QCOMPARE(w->total_label()->text(), QString("15,000"));
    QCOMPARE(row::number(*t->work1, "service"), 1L);
    QVERIFY(w->waiting_grid()->checked(0, 4));
    click_cell(w->waiting_grid(), 0, 4);  // untick
    QCOMPARE(card("price"), 25000L);
    QCOMPARE(card("bounus"), 950L);
  }

  void deleting_lines_asks_first() {
    type_number("12");
    order("남성커트");
    order("여성커트");
    click_cell(w->waiting_grid(), 0, 4);  // 남성커트 free
    click_cell(w->waiting_grid(), 0, 0);
    script->answer(Answer::cancel);  // Cancel: nothing happens
    QTest::mouseClick(w->button("delete_waiting"), Qt::LeftButton);
    QCOMPARE(script->last().text, QString("남성커트항목을 삭제할까요?"));
    QVERIFY(script->last().buttons == Buttons::ok_cancel);
    QVERIFY(script->last().preselected() == Answer::cancel);
    QCOMPARE(w->waiting_grid()->rowCount(), 2);
    script->answer(Answer::ok);
    QTest::mouseClick(w->button("delete_waiting"), Qt::LeftButton);
    QCOMPARE(w->waiting_grid()->rowCount(), 1);
    QCOMPARE(card("price"), 15000L);  // a free line leaves the totals
    QCOMPARE(card("bounus"), 450L);
    QCOMPARE(w->remaining_box()->text(), QString(" 0:30"));
    // A finished charged line lowers the total.
    QTest::mouseClick(w->button("right"), Qt::LeftButton);
    click_cell(w->finished_grid(), 0, 0);
    script->answer(Answer::ok);
    QTest::mouseClick(w->button("delete_finished"), Qt::LeftButton);
    QCOMPARE(card("price"), 0L);
    QCOMPARE(w->total_label()->text(), QString(""));
    QCOMPARE(w->finished_grid()->rowCount(), 0);
  }

  void moving_lines_changes_minutes_only() {
    type_number("12");
    order("남성커트");  // 40
    order("여성커트");  // 30
    QCOMPARE(w->remaining_box()->text(), QString(" 1:10"));
    click_cell(w->waiting_grid(), 0, 0);
    QTest::mouseClick(w->button("right"), Qt::LeftButton);
    QCOMPARE(w->remaining_box()->text(), QString(" 0:30"));
    QCOMPARE(w->waiting_grid()->rowCount(), 1);
    QCOMPARE(w->finished_grid()->rowCount(), 1);
    QCOMPARE(w->finished_grid()->text(0, 0), QString("남성커트"));
    QCOMPARE(w->total_label()->text(), QString("25,000"));
    QTest::mouseClick(w->button("left"), Qt::LeftButton);
    QCOMPARE(w->remaining_box()->text(), QString(" 1:10"));
    QCOMPARE(w->finished_grid()->rowCount(), 0);
    QCOMPARE(card("price"), 25000L);
    // The countdown: a minute passes.
    w->minute_passed();
    QCOMPARE(w->remaining_box()->text(), QString(" 1: 9"));
  }

  void add_button_reopens_selection_after_done() {
    type_number("12");
    QVERIFY(selection());
    QTest::mouseClick(selection()->done_button(), Qt::LeftButton);
    QVERIFY(!w->selection());
    QVERIFY(!w->history());  // the done button closes the history too
    QTest::mouseClick(w->button("add"), Qt::LeftButton);
    QVERIFY(w->selection());
    QTest::mouseClick(w->button("add"), Qt::LeftButton);  // open: closes it
    QVERIFY(!w->selection());
    QTest::mouseClick(w->button("add"), Qt::LeftButton);
    QVERIFY(w->selection());
  }

  void clearing_the_screen() {
    type_number("12");
    order("남성커트");
    for (const char* typed : {"0", "abc"}) {
      type_number(typed);
      QVERIFY(!w->selection());
      QVERIFY(!w->history());
      QCOMPARE(w->waiting_grid()->rowCount(), 0);
      QCOMPARE(w->remaining_box()->text(), QString("  :  "));
      QCOMPARE(w->total_label()->text(), QString("0"));
      QCOMPARE(w->bonus_label()->text(), QString(""));
      QCOMPARE(w->number_box()->text(), QString(""));
      type_number("12");
      QCOMPARE(w->waiting_grid()->rowCount(), 1);  // the visit is still open
    }
    // Without a customer the add button opens nothing.
    type_number("0");
    QTest::mouseClick(w->button("add"), Qt::LeftButton);
    QVERIFY(!w->selection());
  }

  void visit_history_lists_the_other_visits_newest_first() {
    auto line = [&](const char* ymd, const char* no, const char* menu, const char* id2) {
      Put(*t->work1).t("id1", "000001").t("id2", id2).t("ymd", ymd).t("workno", no)
          .t("menu", menu).n("price", 1000).t("worker", "박실장").n("done", 1);
    };
    line("2026.10.02", "   1", "가을펌", "000012");  // same visit number, other day
    line("2026.12.01", "   4", "겨울커트", "000012");
    line("2026.11.15", "   2", "다른손님", "000013");
    type_number("12");  // today's visit "   1"
    order("남성커트");   // the current visit's own line: not history
    QVERIFY(w->history());
    CursorGrid* g = w->history()->grid();
    QCOMPARE(g->rowCount(), 2);
    QCOMPARE(g->text(0, 1), QString("겨울커트"));
    QCOMPARE(g->text(1, 1), QString("가을펌"));
    QCOMPARE(g->text(0, 2), QString("박실장"));
    // Another customer whose visit has no lines yet: as if the add and the
    // history buttons were pressed, so the open history closes; pressed
    // again it shows the other customer's lines.
    type_number("13");
    QVERIFY(!w->history());
    QVERIFY(!w->selection());
    QTest::mouseClick(w->button("history"), Qt::LeftButton);
    QVERIFY(w->history());
    g = w->history()->grid();
    QCOMPARE(w->history()->windowTitle(), QString("방문자료(000001-000013)"));
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(g->text(0, 1), QString("다른손님"));
  }

  void new_customer_takes_the_next_number() {
    testing::add_customer(*t, "000001", "000041", "박");
    bool record_opened = false;
    w->openers.customer_record = [&] { record_opened = true; };
    script->answer(Answer::cancel);
    QTest::mouseClick(w->button("new_customer"), Qt::LeftButton);
    QCOMPARE(script->last().text, QString("새로운 고객을 등록합니다!!"));
    QVERIFY(!record_opened);
    QCOMPARE(rows("basedata/member1.dbf"), 3);
    script->answer(Answer::ok);
    QTest::mouseClick(w->button("new_customer"), Qt::LeftButton);
    QVERIFY(record_opened);
    QCOMPARE(row::text(*t->member1, "id2"), QString("000042"));
    QCOMPARE(row::text(*t->member1, "date1"), w->desk().work_date());
  }

  void designer_panel_and_line_designer() {
    Put(*t->member2).t("name", "박실장").t("note1", "실장").t("note2", "펌").t("note3", "경력 10년");
    Put(*t->member2).t("name", "최디자").t("note1", "디자이너");
    type_number("12");
    order("남성커트");
    order("여성커트");
    // Profile mode: the workstation's designer.
    auto* d = new member2("profile", *t->member2, "desk1", [this]() -> DesignerDesk* { return w.data(); });
    t->member2->first();
    d->grid()->refresh();
    d->pick_and_close();
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
    QCOMPARE(w->designer_label(0)->text(), QString("박실장"));
    // (Shown with places to break between letters, so long lines wrap.)
    QCOMPARE(w->designer_label(1)->text().remove(QChar(0x200B)), QString("실장"));
    QCOMPARE(w->designer_label(3)->text().remove(QChar(0x200B)), QString("경력 10년"));
    QVERIFY(w->photo_label()->isHidden());  // no photo
    // New lines carry the panel's designer.
    order("남성커트");
    QCOMPARE(row::text(*t->work1, "worker"), QString("박실장"));
    // work1 mode: only the current waiting line changes.
    click_cell(w->waiting_grid(), 0, 0);
    auto* d2 = new member2("work1", *t->member2, "desk1", [this]() -> DesignerDesk* { return w.data(); });
    t->member2->skip(1);
    d2->grid()->refresh();
    d2->pick_and_close();
    QCOMPARE(w->waiting_grid()->text(0, 2), QString("최디자"));
    QCOMPARE(w->waiting_grid()->text(1, 2), QString(""));
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
    QCOMPARE(w->designer_label(0)->text(), QString("박실장"));
    // With the main screen gone, picking changes nothing.
    auto* d3 = new member2("profile", *t->member2, "desk1", [] { return (DesignerDesk*)nullptr; });
    d3->pick_and_close();
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
  }

  void buttons_reach_the_other_windows() {
    int search = 0, record = 0, checkout = 0;
    w->openers.customer_search = [&] { ++search; };
    w->openers.customer_record = [&] { ++record; };
    w->openers.checkout = [&] { ++checkout; };
    QTest::mouseClick(w->button("done"), Qt::LeftButton);  // no customer: nothing
    QCOMPARE(checkout, 0);
    QTest::mouseClick(w->button("search"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QFrame*>("number_frame"), Qt::LeftButton);
    QCOMPARE(search, 2);
    QTest::mouseClick(w->button("detail"), Qt::LeftButton);  // no customer: nothing
    QCOMPARE(record, 0);
    type_number("12");
    QTest::mouseClick(w->button("detail"), Qt::LeftButton);
    QCOMPARE(record, 1);
    // Cleared (as after checkout): member1 still stands on 000012, but
    // there is no customer to show, and no visit may be opened for one.
    type_number("0");
    const int visits = rows("workdata/card.dbf");
    QTest::mouseClick(w->button("detail"), Qt::LeftButton);
    QCOMPARE(record, 1);
    QCOMPARE(rows("workdata/card.dbf"), visits);
    type_number("12");
    QTest::mouseClick(w->button("done"), Qt::LeftButton);
    QCOMPARE(checkout, 1);
    // A click on a line's designer cell opens the designer window for that line.
    order("남성커트");
    click_cell(w->waiting_grid(), 0, 2);
    member2* picker = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<member2*>(top); m && m->isVisible()) picker = m;
    QVERIFY(picker);
    QCOMPARE(picker->mode(), QString("work1"));
    picker->close();
  }

  // A course that would take the visit past 9,999,999 is refused with a
  // message, and nothing is written.
  void order_past_the_visit_limit_is_refused() {
    testing::add_course(*t, "0", "01", "09", "VIP패키지", 9999999, 0, 10);
    type_number("12");
    order("VIP패키지");
    QCOMPARE(card("price"), 9999999L);
    order("남성커트");
    QCOMPARE(script->asked().size(), size_t(1));
    QCOMPARE(script->last().text, QString("남성커트: 이번 방문의 합계가 9,999,999원을 넘게 됩니다!!\n"
                                         "합계를 넘기는 주문은 받을 수 없습니다. 먼저 결재를 마쳐 주세요."));
    QCOMPARE(card("price"), 9999999L);
    QCOMPARE(rows("workdata/work.dbf"), 1);
    QCOMPARE(w->total_label()->text(), QString("9,999,999"));
  }

  // The course menu editor (here: another cursor over the course table)
  // deletes a course while the selection is open: it is not sold even when
  // clicked in the list still showing it. (That the list is read again when
  // the window gets the focus is a test on a desktop: desktop_test.cpp.)
  void selection_never_sells_a_deleted_course() {
    type_number("12");
    QVERIFY(selection());
    QVERIFY(course_row("여성커트") >= 0);
    xbase::Cursor editor = t->open("basedata/menulist.dbf");
    for (editor.first(); !editor.eof() && row::text(editor, "menu") != "여성커트"; editor.next()) {
    }
    QVERIFY(!editor.eof());
    QVERIFY(editor.mark_deleted().ok());
    script->let_time_out();
    order("여성커트");
    QCOMPARE(rows("workdata/work.dbf"), 0);
    QCOMPARE(card("price"), 0L);
    QCOMPARE(script->asked().size(), size_t(1));
    QCOMPARE(script->last().text, QString("삭제된 코스입니다!!\n코스 목록을 다시 읽었습니다."));
    QCOMPARE(course_row("여성커트"), -1);
    order("남성커트");  // the others still sell
    QCOMPARE(card("price"), 10000L);
  }

  // After a load the box shows the confirmed number; coming back to it,
  // typing replaces that number instead of adding to it. The name of the
  // loaded customer is shown beside it.
  void number_box_takes_a_new_number_and_shows_the_name() {
    type_number("12");
    QCOMPARE(w->name_label()->text(), QString("김철수"));
    // Typing on at once, the focus still in the box.
    QTest::keyClicks(w->number_box(), "13");
    QTest::keyClick(w->number_box(), Qt::Key_Return);
    QCOMPARE(w->number_box()->text(), QString("000013"));
    // A click into the box that has the focus already: the caret lands in
    // the confirmed number, and the number typed next must still replace it.
    QVERIFY(w->number_box()->hasFocus());
    QTest::mouseClick(w->number_box(), Qt::LeftButton, {}, QPoint(w->number_box()->width() - 4, 5));
    QTRY_COMPARE(w->number_box()->selectedText(), w->number_box()->text());
    QTest::keyClicks(w->number_box(), "12");
    QTest::keyClick(w->number_box(), Qt::Key_Return);
    QCOMPARE(w->number_box()->text(), QString("000012"));
    for (bool by_click : {false, true}) {
      if (w->selection()) w->selection()->close();
      if (w->history()) w->history()->close();
      w->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(w));
      w->waiting_grid()->setFocus();
      QTRY_VERIFY(!w->number_box()->hasFocus());
      if (by_click) QTest::mouseClick(w->number_box(), Qt::LeftButton, {}, QPoint(5, 5));
      else w->number_box()->setFocus();
      QTRY_COMPARE(w->number_box()->selectedText(), w->number_box()->text());
      QTest::keyClicks(w->number_box(), by_click ? "12" : "13");
      QTest::keyClick(w->number_box(), Qt::Key_Return);
      QCOMPARE(w->number_box()->text(), by_click ? QString("000012") : QString("000013"));
      QCOMPARE(w->name_label()->text(), by_click ? QString("김철수") : QString("이영희"));
    }
    QCOMPARE(script->asked().size(), size_t(0));
    type_number("0");
    QCOMPARE(w->name_label()->text(), QString(""));
  }

  void designer_panel_is_restored_at_opening() {
    Put(*t->member2).t("name", "박실장").t("note1", "실장").t("photo", "nobody.jpg");
    settings::set_designer("desk1", "박실장");
    hall1 other(testing::hall1_tables(*t), "000001", "desk1");
    QCOMPARE(other.designer_label(0)->text(), QString("박실장"));
    QCOMPARE(other.photo_label()->text(), QString("사진 없음"));  // named photo missing
    hall1 nobody(testing::hall1_tables(*t), "000001", "desk2");
    QCOMPARE(nobody.designer_label(0)->text(), QString(""));
  }
};

QTEST_MAIN(Hall1Test)
#include "hall1_test.moc"
