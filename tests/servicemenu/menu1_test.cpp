// The course menu editor driven through its buttons, name box and cells.
#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QTest>
#include <deque>
#include <memory>

#include "../frontdesk/fixture_tables.h"
#include "../frontdesk/grid_editor.h"
#include "common/program_folder.h"
#include "frontdesk/cursorgrid.h"
#include "common/ui/message.h"
#include "frontdesk/rowtext.h"
#include "servicemenu/menu1.h"
#include "settings/settings.h"

using namespace velmo;
using velmo::testing::open_editor;
using velmo::testing::Tables;

// Drives the menu1 window over a scratch menulist table and a scratch program folder, using mouse
// clicks and key presses. Each test first stores courses and category names, then opens the
// window, acts on its widgets, and compares the grid with the table or config.ini. The window
// works on the cursor t->menulist, so code() shows which course it has made current. The tables
// must outlive the window, which holds as each test owns its window as a local that is gone before
// cleanup() runs.
class Menu1Test : public QObject {
  Q_OBJECT

  std::unique_ptr<Tables> t;
  std::unique_ptr<MessageScript> script;

  std::unique_ptr<menu1> open() {
    auto w = std::make_unique<menu1>(*t->menulist);
    w->show();
    return w;
  }
  QString code() {
    return row::text(*t->menulist, "sort") + row::text(*t->menulist, "code1") +
           row::text(*t->menulist, "code2");
  }
  // Types `key` into cell (row, col) with the caret where the editor puts it.
  void type_into(menu1& w, int r, int col, const char* digits) {
    CursorGrid* g = w.grid();
    g->edit_cell(r, col);
    // The editor widget exists only while a cell is being edited, so it is looked up after
    // edit_cell and anew for every cell.
    auto* e = open_editor(g);
    QVERIFY(e);
    QTest::keyClicks(e, digits);
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits queued
  }

 private slots:
  void init() {
    t = std::make_unique<Tables>();
    // Makes settings read and write config.ini in this test's own folder, so category names set by
    // one test do not reach the next. It has to come before any settings call or window.
    set_program_folder(t->folder());
    script = std::make_unique<MessageScript>();
  }
  void cleanup() {
    script.reset();
    t.reset();
  }

  void category_names_come_from_and_go_to_config_ini() {
    settings::set_course_category(0, "커트");
    settings::set_course_category(3, "클리닉");
    auto w = open();
    QCOMPARE(w->category_button(0)->text(), QString("커트"));
    QCOMPARE(w->category_button(3)->text(), QString("클리닉"));
    QCOMPARE(w->category_button(1)->text(), QString(""));
    // The window opens on category 0, so the name box starts with that category's name.
    QCOMPARE(w->name_box()->text(), QString("커트"));
    QTest::mouseClick(w->category_button(3), Qt::LeftButton);
    // The table is empty here, so no course can set the category; the clicked digit itself becomes
    // the current one and decides which name the box edits.
    QCOMPARE(w->current_digit(), 3);
    w->name_box()->setFocus();
    w->name_box()->setText("  두피 클리닉 ");
    QTest::keyClick(w->name_box(), Qt::Key_Return);
    QCOMPARE(w->category_button(3)->text(), QString("두피 클리닉"));
    QCOMPARE(settings::course_category(3), QString("두피 클리닉"));
  }

  void add_buttons_on_an_empty_menu() {
    auto w = open();
    QTest::mouseClick(w->findChild<QPushButton*>("add_group"), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton*>("add_item"), Qt::LeftButton);
    // With no current course there is no category or group to add to, so both clicks leave the
    // grid empty. Only add_category can make the first course.
    QCOMPARE(w->grid()->rowCount(), 0);
    QTest::mouseClick(w->findChild<QPushButton*>("add_category"), Qt::LeftButton);
    QCOMPARE(w->grid()->rowCount(), 1);
    QCOMPARE(code(), QString("00101"));
    QTest::mouseClick(w->findChild<QPushButton*>("add_group"), Qt::LeftButton);
    QCOMPARE(code(), QString("00201"));
    QTest::mouseClick(w->findChild<QPushButton*>("add_item"), Qt::LeftButton);
    QCOMPARE(code(), QString("00202"));
    QCOMPARE(w->grid()->rowCount(), 3);
    QCOMPARE(w->grid()->currentRow(), 2);  // the new course, in code order
  }

  void price_cell_shifts_digits_in_below_a_million() {
    testing::add_course(*t, "0", "01", "01", "커트", 325, 5, 9);
    testing::add_course(*t, "0", "01", "02", "펌", 1200000, 5, 99);
    auto w = open();
    // The first digit typed in a cell just entered starts a new value (it
    // used to append: 325 and "0" made 3,250); the next ones shift in.
    type_into(*w, 0, 4, "3250");
    QCOMPARE(w->grid()->text(0, 4), QString("3,250"));
    // The seventh digit still shifts, since 123456 is below a million, and gives 1234567. The
    // eighth finds the value past the limit and only replaces the last digit: 1234568.
    type_into(*w, 1, 4, "12345678");
    QCOMPARE(w->grid()->text(1, 4), QString("1,234,568"));  // no shift past a million
    type_into(*w, 0, 6, "95");   // minutes 9 -> 95
    type_into(*w, 1, 6, "997");  // minutes 99 -> 997
    // Reads the stored records through a separate cursor, to show that the edits reached the table
    // and not just the grid. Code order puts 00101 first, matching grid row 0.
    auto c = t->open("basedata/menulist.dbf");
    c.set_order("code");
    c.first();
    QCOMPARE(row::number(c, "price"), 3250L);
    QCOMPARE(row::number(c, "time"), 95L);
    c.next();
    QCOMPARE(row::number(c, "price"), 1234568L);
    QCOMPARE(row::number(c, "time"), 997L);
  }

  void category_without_courses_goes_to_the_next() {
    testing::add_course(*t, "1", "01", "01", "일", 1, 1, 1);
    testing::add_course(*t, "5", "01", "01", "오", 1, 1, 1);
    settings::set_course_category(5, "다섯");
    auto w = open();
    QTest::mouseClick(w->category_button(3), Qt::LeftButton);
    QCOMPARE(w->grid()->rowCount(), 2);  // never filtered
    // Row 1 is the course of category 5, the next one after the empty category 3.
    QCOMPARE(w->grid()->currentRow(), 1);
    QCOMPARE(row::text(*t->menulist, "menu"), QString("오"));
    // Moving to a row shows its category.
    w->grid()->setCurrentCell(0, 3);
    QCOMPARE(w->current_digit(), 1);
    w->grid()->setCurrentCell(1, 3);
    QCOMPARE(w->current_digit(), 5);
    QCOMPARE(w->name_box()->text(), QString("다섯"));
  }

  void delete_asks_with_the_course_name() {
    testing::add_course(*t, "0", "01", "01", "남성 커트", 1, 1, 1);
    auto w = open();
    // The answer has to be set before the click, because the question is asked and answered while
    // the click is being handled.
    script->answer(Answer::cancel);
    QTest::mouseClick(w->findChild<QPushButton*>("delete"), Qt::LeftButton);
    QCOMPARE(script->last().text, QString("남성 커트항목을 삭제할까요?"));
    QCOMPARE(script->last().title, QString("Orvane"));
    QVERIFY(script->last().buttons == Buttons::ok_cancel);
    // Cancel keeps the course, so the second round with ok starts from the same row.
    QCOMPARE(w->grid()->rowCount(), 1);
    script->answer(Answer::ok);
    QTest::mouseClick(w->findChild<QPushButton*>("delete"), Qt::LeftButton);
    QCOMPARE(w->grid()->rowCount(), 0);
  }
};

QTEST_MAIN(Menu1Test)
#include "menu1_test.moc"
