// The designer window: edits go straight into member2, picking per mode.
#include <QApplication>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTest>

#include "../frontdesk/fixture_tables.h"
#include "../frontdesk/grid_editor.h"
#include "common/program_folder.h"
#include "customers/member2.h"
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
  DesignerProfile shown;
  std::vector<std::pair<int, QString>> lines;
  void show_designer(const DesignerProfile& p) override { shown = p; }
  void set_line_designer(int list, const QString& name) override { lines.emplace_back(list, name); }
};
}  // namespace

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
    QCOMPARE(w->box(0)->text(), QString("실장"));
    w->box(1)->setFocus();
    w->box(1)->setText("염색");
    QTest::keyClick(w->box(1), Qt::Key_Return);
    QCOMPARE(row::text(*t.member2, "note2"), QString("염색"));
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
      t.member2->last();
      w.grid()->refresh();
      w.pick();
      QCOMPARE(desk.lines.back(), std::make_pair(list, QString("최디자")));
    }
    QCOMPARE(desk.shown.name, QString());
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
    // Renaming a designer leaves the stored workstation designer as it was.
    t.member2->first();
    row::set_text(*t.member2, "name", "박원장");
    QCOMPARE(settings::designer("desk1"), QString("박실장"));
  }
};

QTEST_MAIN(Member2Test)
#include "member2_test.moc"
