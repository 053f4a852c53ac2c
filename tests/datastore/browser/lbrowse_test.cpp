// The table browser window under the offscreen platform: what opening does
// to the run, the order list and the columns of an opened table, the grid's
// deleted-mark column and label, plain and Shift clicks, the search box, and
// what closing gives back.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "browse_folder.h"
#include "common/ui/message.h"
#include "datastore/browser/lbrowse.h"

using namespace velmo;
using namespace velmo::testing;

// Drives the browser window with real mouse and key events and checks the result in the grid's
// model, the window's lists and the table itself. Each slot builds its own Run: a folder, a staff
// table, and hooks that count their calls and hand over a chosen path. The window gets those hooks
// when it is built, so the Run has to exist first and outlive it. A table is then picked by
// setting the chosen path before opening. Record numbers start at 1 and grid rows at 0, so row 2
// is record 3 while the rows stand in record order.
class LbrowseTest : public QObject {
  Q_OBJECT

  struct Run {
    // Has to stay above staff: members are initialised in the order they are declared, and staff
    // asks folder for its path.
    BrowseFolder folder;
    std::string staff = folder.path("workdata/staff.dbf");
    int minimal = 0, closed = 0, reopened = 0;
    QString chosen;
    // The lambdas capture this, so a Run must not be copied or moved once its hooks are handed
    // out. The path is read when the hook is called, which lets a test change it between two
    // clicks.
    BrowseHooks hooks() {
      BrowseHooks h;
      h.install_minimal_menu = [this] { ++minimal; };
      h.close_tables = [this] { ++closed; };
      h.reopen = [this] { ++reopened; };
      h.choose_table = [this](QWidget*, const QString&) { return chosen; };
      return h;
    }
  };

  // Clicks in column 1, the first field, because column 0 holds the deleted mark. The event goes
  // to the viewport, where a Qt item view takes its mouse input.
  static void click_row(lbrowse& w, int row, Qt::KeyboardModifiers mods = {}) {
    QTableView* g = w.grid();
    const QRect r = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, r.center());
  }
  // Looks through a cursor of its own, so the browser's current record does not move. A record
  // that cannot be reached counts as not marked.
  static bool marked(lbrowse& w, uint32_t recno) {
    xbase::Cursor c(w.browser().cursor().table_ptr());
    return c.go(recno).ok() && c.deleted();
  }

 private slots:
  void opening_a_table_fills_orders_fields_and_columns() {
    Run run;
    make_staff(run.staff, {{"0000001", "가", 1, ""}, {"0000002", "나", 2, ""}});
    auto* w = new lbrowse(run.folder.dir.path(), run.hooks());
    // The hooks have run and deleted records are visible as soon as the window is built, before a
    // table is chosen.
    QCOMPARE(run.minimal, 1);
    QCOMPARE(run.closed, 1);
    QVERIFY(xbase::deleted_visible());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QString("Browse"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);

    // Without a table the buttons and the search do nothing.
    for (const char* b : {"Pack", "삭제", "복구", "복사", "추가", "From", "retry"})
      QTest::mouseClick(w->button(QString::fromUtf8(b)), Qt::LeftButton);
    QCOMPARE(w->grid()->model(), nullptr);

    run.chosen = QString::fromStdString(run.staff);
    QTest::mouseClick(w->button("Open"), Qt::LeftButton);
    QCOMPARE(w->windowTitle(), QDir::toNativeSeparators(run.chosen));
    QStringList orders;
    for (int i = 0; i < w->order_list()->count(); ++i) orders << w->order_list()->itemText(i);
    // The blank entry comes first, so a table's first tag is at index 1, and that is the one an
    // opened table starts with.
    QCOMPARE(orders, QStringList({"", "CODE1", "NAME"}));
    QCOMPARE(w->order_list()->currentIndex(), 1);
    QCOMPARE(w->order_list()->itemData(2, Qt::ToolTipRole).toString().toLower(), QString("name"));
    QStringList fields;
    for (int i = 0; i < w->field_list()->count(); ++i) fields << w->field_list()->itemText(i);
    QCOMPARE(fields, QStringList({"CODE1", "NAME", "PAY", "MEMO"}));
    QCOMPARE(w->field_list()->currentIndex(), 0);
    // Four fields and the mark column make five, so field i is shown in column i + 1 and NAME in
    // column 2.
    QCOMPARE(w->grid()->model()->columnCount(), 5);
    QCOMPARE(w->grid()->model()->headerData(2, Qt::Horizontal).toString(), QString("NAME"));
    // The two widths come to 59 and 80 pixels.
    QCOMPARE(w->grid()->columnWidth(1), 7 * 7 + 10);
    QCOMPARE(w->grid()->columnWidth(2), 10 * 7 + 10);
    QCOMPARE(w->grid()->font().family(), QString("굴림"));
    QCOMPARE(w->grid()->model()->index(1, 2).data().toString(), QString("나"));

    // Choosing a field empties the search box.
    w->search_box()->setText("x");
    // The list stands at 0 after opening, so going to 1 is a real change. Setting the index it
    // already has would send no signal.
    w->field_list()->setCurrentIndex(1);
    QCOMPARE(w->search_box()->text(), QString());

    // Choosing the blank order goes back to record order.
    w->order_list()->setCurrentIndex(0);
    QCOMPARE(w->browser().order(), std::string());

    w->close();
    // The reopen hook runs on closing, and not more than once.
    QCOMPARE(run.reopened, 1);
    QVERIFY(!xbase::deleted_visible());
    auto t = xbase::open_table(run.staff);  // no longer held
    QVERIFY(t.ok());
    t.value()->close();
  }

  void marks_from_buttons_ticks_and_shift_clicks() {
    Run run;
    std::vector<StaffRow> rows;
    const char* codes[] = {"0000001", "0000002", "0000003", "0000004", "0000005", "0000006", "0000007", "0000008"};
    for (const char* c : codes) rows.push_back({c, "x", 1, ""});
    make_staff(run.staff, rows);
    lbrowse w(run.folder.dir.path(), run.hooks());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    run.chosen = QString::fromStdString(run.staff);
    // Goes straight to the method; the path still comes through the choose_table hook.
    w.open_table();
    QCOMPARE(w.grid()->model()->rowCount(), 8);

    // "삭제" marks the current row and moves on; the label follows the row.
    click_row(w, 0);
    QVERIFY(!w.deleted_label()->isVisible());
    QTest::mouseClick(w.button("삭제"), Qt::LeftButton);
    QVERIFY(marked(w, 1));
    // The mark went to record 1 and row 1 became current. That row is unmarked, so the label stays
    // hidden until row 0 is clicked again.
    QCOMPARE(w.grid()->currentIndex().row(), 1);
    QVERIFY(w.grid()->hasFocus());
    QVERIFY(!w.deleted_label()->isVisible());
    click_row(w, 0);
    QVERIFY(w.deleted_label()->isVisible());
    QCOMPARE(w.grid()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Works on the current row, which is row 0 again since the click above.
    QTest::mouseClick(w.button("복구"), Qt::LeftButton);
    QVERIFY(!marked(w, 1));

    // The deleted-mark column marks the row it is ticked in.
    QVERIFY(w.grid()->model()->setData(w.grid()->model()->index(7, 0), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(marked(w, 8));

    // A plain click on record 3, a Shift-click on record 7: 4, 5, 6 change.
    click_row(w, 2);
    click_row(w, 6, Qt::ShiftModifier);
    for (uint32_t r : {4u, 5u, 6u}) QVERIFY2(marked(w, r), qPrintable(QString::number(r)));
    for (uint32_t r : {1u, 2u, 3u, 7u}) QVERIFY2(!marked(w, r), qPrintable(QString::number(r)));
    // Row 4 is record 5, in the middle of the range: the model shows the new mark too.
    QCOMPARE(w.grid()->model()->index(4, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Next to each other: nothing changes.
    click_row(w, 2);
    // Nothing lies between records 3 and 4. Record 4 keeps the mark it got from the range before.
    click_row(w, 3, Qt::ShiftModifier);
    QVERIFY(!marked(w, 3));
    QVERIFY(marked(w, 4));
    // A Ctrl-click sets no anchor and toggles nothing.
    click_row(w, 0, Qt::ControlModifier);
    click_row(w, 5, Qt::ShiftModifier);
    // This also shows that a Shift-click leaves the anchor alone. Had it moved to record 4, only 5
    // would have been toggled and 4 would still be marked.
    QVERIFY(!marked(w, 4) && !marked(w, 5));  // between 3 and 6: 4, 5 toggled back

    // "Pack" removes the marked rows for good.
    QTest::mouseClick(w.button("Pack"), Qt::LeftButton);
    // Records 6 and 8 are the ones still marked, so 8 - 2 = 6 rows remain.
    QCOMPARE(w.grid()->model()->rowCount(), 6);
    if (qEnvironmentVariableIsSet("VELMO_SCREENSHOT_DIR")) {
      click_row(w, 2);
      QTest::mouseClick(w.button("삭제"), Qt::LeftButton);
      // Marking moved on to the next row, so the marked one is clicked again to have its label in
      // the picture.
      click_row(w, 2);
      w.grab().save(qEnvironmentVariable("VELMO_SCREENSHOT_DIR") + "/lbrowse.png");
    }
  }

  void search_box_seeks_and_filters() {
    Run run;
    make_staff(run.staff, {{"0000001", "나영희", 1, ""}, {"0000002", "가나다", 2, ""},
                           {"0000003", "박가영", 3, ""}, {"0000004", "하늘", 4, ""}});
    lbrowse w(run.folder.dir.path(), run.hooks());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    run.chosen = QString::fromStdString(run.staff);
    w.open_table();
    w.order_list()->setCurrentIndex(2);  // NAME
    // Has to come before the text is set, as choosing a field empties the search box.
    w.field_list()->setCurrentIndex(1);
    w.search_box()->setText("하");
    QTest::keyClick(w.search_box(), Qt::Key_Return);
    // In name order the rows are 가나다, 나영희, 박가영, 하늘, so the start "하" leads to the last one, row 3.
    QCOMPARE(w.grid()->currentIndex().row(), 3);
    QCOMPARE(w.grid()->model()->index(3, 2).data().toString(), QString("하늘"));

    w.search_box()->setText("@가");
    QTest::keyClick(w.search_box(), Qt::Key_Return);
    QCOMPARE(w.search_box()->text(), QString("가"));
    // The text may stand anywhere in the name: 가나다 and 박가영 both hold "가". The "@" itself is taken
    // out of the box.
    QCOMPARE(w.grid()->model()->rowCount(), 2);
    QCOMPARE(w.grid()->currentIndex().row(), 0);

    // The "@" button adds the box's text as another condition.
    w.search_box()->setText("영");
    QTest::mouseClick(w.findChild<QToolButton*>("filter"), Qt::LeftButton);
    // Both conditions hold together. "영" alone would also let 나영희 through and give two rows.
    QCOMPARE(w.grid()->model()->rowCount(), 1);
    QCOMPARE(w.grid()->model()->index(0, 2).data().toString(), QString("박가영"));

    // The last-record and first-record buttons.
    w.search_box()->setText("나");
    QTest::keyClick(w.search_box(), Qt::Key_Return);  // a plain search removes the filter
    QCOMPARE(w.grid()->model()->rowCount(), 4);
    QTest::mouseClick(w.last_button(), Qt::LeftButton);
    QCOMPARE(w.grid()->currentIndex().row(), 3);
    QTest::mouseClick(w.first_button(), Qt::LeftButton);
    QCOMPARE(w.grid()->currentIndex().row(), 0);

    // "복사" and "추가" append, the copy current.
    QTest::mouseClick(w.button("복사"), Qt::LeftButton);
    QCOMPARE(w.grid()->model()->rowCount(), 5);
    // Checked by record number, since in name order a new record need not be in the last row.
    QCOMPARE(w.browser().cursor().recno(), 5u);
    QTest::mouseClick(w.button("추가"), Qt::LeftButton);
    QCOMPARE(w.browser().cursor().recno(), 6u);
  }

  void esc_stops_from_and_a_held_table_is_given_up_silently() {
    Run run;
    make_staff(run.staff, {{"0000001", "가", 1, ""}});
    const std::string source = run.folder.path("backup.dbf");
    std::vector<std::string> codes;
    for (int i = 0; i < 400; ++i) codes.push_back(std::to_string(2000000 + i));
    std::vector<StaffRow> rows;
    // The list of codes is complete before pointers into it are taken; growing it later could move
    // the strings.
    for (const std::string& c : codes) rows.push_back({c.c_str(), "x", 1, ""});
    make_staff(source, rows);
    lbrowse w(run.folder.dir.path(), run.hooks());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    run.chosen = QString::fromStdString(run.staff);
    w.open_table();
    // Esc pressed while the source is read stops it part of the way.
    run.chosen = QString::fromStdString(source);
    // Queued before the click, because the whole read runs inside it. Qt deletes a posted event
    // itself, so it has to come from new.
    QCoreApplication::postEvent(w.grid(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QTest::mouseClick(w.button("From"), Qt::LeftButton);
    const int count = w.grid()->model()->rowCount();
    // The table's own row and all 400 of the source would make 401, so the bounds mean that some
    // rows came over but not all.
    QVERIFY2(count > 1 && count < 401, qPrintable(QString::number(count)));

    // A table that is held elsewhere: nothing is browsed, no message, the
    // window goes on working.
    velmo::MessageScript script(velmo::MessageScript::WhenEmpty::abort);
    auto held = xbase::open_table(source);
    QVERIFY(held.ok());
    {
      // The chosen path is still the source, which this test now holds. The block ends the cursor
      // before its table is closed.
      xbase::Cursor c(held.value());
      QTest::mouseClick(w.button("Open"), Qt::LeftButton);
      QCOMPARE(w.windowTitle(), QString("Browse"));
      // The failed opening has also let go of the staff table that was open before.
      QVERIFY(!w.browser().browsing());
      QCOMPARE(w.grid()->model(), nullptr);
      QTest::mouseClick(w.button("삭제"), Qt::LeftButton);
    }
    held.value()->close();
    run.chosen = QString::fromStdString(run.staff);
    QTest::mouseClick(w.button("Open"), Qt::LeftButton);
    QVERIFY(w.browser().browsing());
    QCOMPARE(script.asked().size(), size_t(0));
  }

  void cell_edits_go_into_the_table() {
    Run run;
    make_staff(run.staff, {{"0000001", "나영희", 1, ""}});
    lbrowse w(run.folder.dir.path(), run.hooks());
    run.chosen = QString::fromStdString(run.staff);
    w.open_table();
    QAbstractItemModel* m = w.grid()->model();
    QVERIFY(m->setData(m->index(0, 2), QString("김철수"), Qt::EditRole));
    QVERIFY(m->setData(m->index(0, 3), 12345, Qt::EditRole));
    // Reads the record through a second cursor, so the check does not rest on what the model
    // shows. Text comes back as code page 949 bytes, hence the decoding and trimming.
    xbase::Cursor c(w.browser().cursor().table_ptr());
    c.go(1);
    QCOMPARE(cp949::decode(c.text("name")).trimmed(), QString("김철수"));
    QCOMPARE(c.number("pay"), 12345.0);
  }
};

// Makes a main that sets up the application and runs the private slots in the order they are
// declared. The moc include below is needed because a Q_OBJECT class stands in a .cpp file.
QTEST_MAIN(LbrowseTest)
#include "lbrowse_test.moc"
