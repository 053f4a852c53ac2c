// The designer window: edits go straight into member2, picking per mode.
#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

#include "../frontdesk/fixture_tables.h"
#include "../frontdesk/grid_editor.h"
#include "common/program_folder.h"
#include "common/ui/message.h"
#include "customers/member2.h"
#include "customers/store_failure.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/rowtext.h"
#include "settings/settings.h"

using namespace velmo;
using velmo::testing::open_editor;
using velmo::testing::Put;
using velmo::testing::Tables;

namespace {
// A main screen stand-in that records what it was told.
struct Desk : DesignerDesk {
  // Holds the last profile shown. An empty name means that no named designer has been shown.
  DesignerProfile shown;
  // One entry per call, in order: the line list's number and the designer's name.
  std::vector<std::pair<int, QString>> lines;
  void show_designer(const DesignerProfile& p) override { shown = p; }
  void set_line_designer(int list, const QString& name) override { lines.emplace_back(list, name); }
};

// A box left after typing, as the desk does it.
void type_into(QLineEdit* e, const QString& text) {
  // setText() alone does not count as a finished edit in QLineEdit; the Return key is what ends
  // the entry.
  e->setFocus();
  e->setText(text);
  QTest::keyClick(e, Qt::Key_Return);
}

// The designer table reopened read-only: every change is refused.
xbase::Cursor reopen_read_only(Tables& t) {
  // The writable cursor is dropped before the file is opened again. Afterwards t.member2 is empty,
  // so the caller must work through the returned cursor.
  t.member2.reset();
  auto ro = xbase::open_table(t.path("basedata/member2.dbf"), {xbase::Share::shared, true});
  velmo::testing::must(ro.status(), "member2 read-only");
  return xbase::Cursor(ro.value());
}
}  // namespace

// Each test drives a real member2 window over fixture tables and then reads the row itself, since
// the window and the test share one cursor. Desk stands in for the main screen and is reached
// through the callback given to the window. Where a store failure may be reported, a MessageScript
// answers in place of a real box.
class Member2Test : public QObject {
  Q_OBJECT

 private slots:
  void edits_go_into_the_table_and_add_appends_a_blank_designer() {
    Tables t;
    set_program_folder(t.folder());
    Put(*t.member2).t("name", "박실장").t("note1", "실장");
    Desk desk;
    auto* w = new member2("profile", *t.member2, "desk1", [&] { return &desk; });
    w->show();
    // The boxes count from 0 and the fields from 1: box(0) shows note1, box(1) shows note2.
    QCOMPARE(w->box(0)->text(), QString("실장"));
    w->box(1)->setFocus();
    w->box(1)->setText("염색");
    QTest::keyClick(w->box(1), Qt::Key_Return);
    QCOMPARE(row::text(*t.member2, "note2"), QString("염색"));
    // Adding also moves the shared cursor to the new row, which is why the name read further down
    // is that of the second designer.
    QTest::mouseClick(w->findChild<QPushButton*>("add"), Qt::LeftButton);
    QCOMPARE(w->grid()->rowCount(), 2);
    QCOMPARE(w->grid()->currentRow(), 1);
    QCOMPARE(w->box(0)->text(), QString(""));
    // The name is typed into the grid.
    w->grid()->edit_cell(1, 0);
    auto* e = open_editor(w->grid());
    QVERIFY(e);
    e->setText("최디자");
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits queued
    QCOMPARE(row::text(*t.member2, "name"), QString("최디자"));
    // "사진" picks and stays open; "<<" picks and closes.
    QPointer<member2> guard(w);
    // Picking does two things in this mode: it shows the designer on the desk and stores the name
    // for workstation "desk1".
    QTest::mouseClick(w->findChild<QPushButton*>("pick"), Qt::LeftButton);
    QCOMPARE(desk.shown.name, QString("최디자"));
    QCOMPARE(settings::designer("desk1"), QString("최디자"));
    QVERIFY(w->isVisible());
    QTest::mouseClick(w->findChild<QPushButton*>("pick_close"), Qt::LeftButton);
    QVERIFY(!w->isVisible());
  }

  void line_modes_name_the_line_and_keep_the_workstation_designer() {
    Tables t;
    set_program_folder(t.folder());
    settings::set_designer("desk1", "박실장");
    Put(*t.member2).t("name", "박실장");
    Put(*t.member2).t("name", "최디자");
    Desk desk;
    for (int list : {1, 2}) {
      member2 w(list == 1 ? "work1" : "work2", *t.member2, "desk1", [&] { return &desk; });
      // The test moves the shared cursor itself, so the grid has to be refreshed before pick() to
      // stand on the second designer.
      t.member2->last();
      w.grid()->refresh();
      w.pick();
      QCOMPARE(desk.lines.back(), std::make_pair(list, QString("최디자")));
    }
    // The desk's profile is still the empty one it started with: the line modes report through
    // set_line_designer() alone.
    QCOMPARE(desk.shown.name, QString());
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
    // Renaming a designer leaves the stored workstation designer as it was.
    t.member2->first();
    // The setting keeps the name as it was picked and does not follow the row, which now says 박원장.
    row::set_text(*t.member2, "name", "박원장");
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
  }

  void a_write_the_store_refuses_is_reported_and_the_box_shows_the_row() {
    Tables t;
    set_program_folder(t.folder());
    Put(*t.member2).t("name", "박실장").t("note1", "실장");
    xbase::Cursor ro = reopen_read_only(t);
    QVERIFY(ro.table().read_only());
    // The script must be there before the first refused write, or a real box would open and wait
    // for someone to press it. The three answers are for the three refusals below: a box, the add
    // button and the grid.
    MessageScript script;
    script.answer(Answer::ok).answer(Answer::ok).answer(Answer::ok);
    Desk desk;
    auto* w = new member2("profile", ro, "desk1", [&] { return &desk; });
    w->show();
    // Opening the window on a read-only table is no failure; only a change is reported.
    QCOMPARE(int(script.asked().size()), 0);

    type_into(w->box(1), "염색");
    QCOMPARE(int(script.asked().size()), 1);
    QVERIFY(script.last().text.startsWith("자료를 저장하지 못했습니다.\n") && script.last().text.contains("(member2.write)"));
    QCOMPARE(script.last().icon, Icon::critical);
    QCOMPARE(row::text(ro, "note2"), QString());
    // The refused text does not stay in the box, which goes back to the row's empty note2.
    QCOMPARE(w->box(1)->text(), QString());
    // A box left as it was is no write, so nothing to report.
    type_into(w->box(0), "실장");
    QCOMPARE(int(script.asked().size()), 1);

    QTest::mouseClick(w->findChild<QPushButton*>("add"), Qt::LeftButton);
    QCOMPARE(int(script.asked().size()), 2);
    QVERIFY(script.last().text.startsWith("자료를 저장하지 못했습니다.\n") && script.last().text.contains("(member2.add_designer)"));
    // The refused add leaves no extra line in the grid.
    QCOMPARE(w->grid()->rowCount(), 1);

    // A name typed into the grid.
    w->grid()->edit_cell(0, 0);
    auto* e = open_editor(w->grid());
    QVERIFY(e);
    e->setText("박원장");
    QTest::keyClick(e, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(int(script.asked().size()), 3);
    // The name in brackets tells which path failed: boxes, add button and grid each report their
    // own.
    QVERIFY(script.last().text.startsWith("자료를 저장하지 못했습니다.\n") && script.last().text.contains("(member2.grid)"));
    QCOMPARE(row::text(ro, "name"), QString("박실장"));

    // With the application's handler in place, the failure goes there.
    std::vector<std::string> handled;
    // The handler captures `handled` by reference, so it has to be taken out again before this
    // test ends. The QVERIFY inside leaves only the lambda, not the test.
    set_store_failure_handler([&](const xbase::Status& st, const char* method) {
      QVERIFY(!st.ok());
      handled.emplace_back(method);
    });
    type_into(w->photo_box(), "kim.jpg");
    set_store_failure_handler({});
    QCOMPARE(handled, std::vector<std::string>{"member2.write"});
    // Still three: the handler takes the place of the message box and does not come on top of it.
    QCOMPARE(int(script.asked().size()), 3);
    QCOMPARE(row::text(ro, "photo"), QString());
    QCOMPARE(script.unanswered(), 0);
    w->close();
  }

  void the_boxes_take_no_entry_until_there_is_a_designer() {
    Tables t;
    set_program_folder(t.folder());
    MessageScript script;
    Desk desk;
    auto* w = new member2("profile", *t.member2, "desk1", [&] { return &desk; });
    w->show();
    // The five note boxes are numbered 0 to 4; the photo box is reached separately.
    for (int i = 0; i < 5; ++i) QVERIFY(w->box(i)->isReadOnly());
    QVERIFY(w->photo_box()->isReadOnly());
    // The table was empty, so this adds the first designer, and that is what opens the boxes for
    // entry.
    QTest::mouseClick(w->findChild<QPushButton*>("add"), Qt::LeftButton);
    for (int i = 0; i < 5; ++i) QVERIFY(!w->box(i)->isReadOnly());
    QVERIFY(!w->photo_box()->isReadOnly());
    // The text takes 16 bytes in CP949, so it fits note3 and is stored uncut.
    type_into(w->box(2), "2015 미용실 근무");
    t.member2->first();
    QCOMPARE(row::text(*t.member2, "note3"), QString("2015 미용실 근무"));
    QCOMPARE(int(script.asked().size()), 0);
    w->close();
  }
};

// The widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(Member2Test)
#include "member2_test.moc"
