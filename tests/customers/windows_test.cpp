// The customer record, customer search and postal lookup windows under the
// offscreen platform, on a program folder made from the shipped seeds: the
// boxes write through, the automatic lookup, confirming into the record,
// the quick search's focus, the delete question, closing by hand-off into a
// real main screen, and the remembered places.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/program_folder.h"
#include "common/ui/message.h"
#include "customer_folder.h"
#include "customers/member1.h"
#include "customers/member11.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include "customers/posddd.h"
#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1.h"
#include "support/typing.h"

using namespace velmo;
using namespace velmo::testing;
using Box = CustomerRecord::Box;
using Level = PostalLookup::Level;

namespace {

// Records the shop and number of each call, in order, so a test can check both how often a window
// handed its customer back and with what. The lambda from fn() keeps a pointer to this object, so
// the object has to stay in place and outlive the window that holds the lambda.
struct HandOffs {
  std::vector<std::pair<QString, QString>> calls;
  auto fn() {
    return [this](const QString& shop, const QString& number) { calls.emplace_back(shop, number); };
  }
};

// A box left after typing, as the desk does it.
void type_into(QLineEdit* e, const QString& text) {
  // setText() replaces the text without key events and clears QLineEdit's modified flag, so the
  // flag is set again by hand before Return ends the edit. Without it, a box that checks
  // isModified() would take the text for unchanged. The order matters: setModified() before
  // setText() would be undone.
  e->setFocus();
  e->setText(text);
  e->setModified(true);
  QTest::keyClick(e, Qt::Key_Return);
}

// Takes the first exact match. When there is none, QVERIFY2 marks the test failed but returns from
// this helper alone, so the calling test still runs on to its next line.
void choose(QListWidget* l, const QString& name) {
  const QList<QListWidgetItem*> found = l->findItems(name, Qt::MatchExactly);
  QVERIFY2(!found.isEmpty(), qPrintable(name));
  l->setFocus();
  l->setCurrentItem(found.front());
}

// Waits until the window is really active, because focus changes and QApplication::focusWidget()
// mean little in an inactive window. Tests that type or check the focus come through here; those
// that just look at a window call show().
void activate(QWidget* w) {
  w->show();
  QApplication::setActiveWindow(w);
  w->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(w));
}

// The other tables a main screen needs, from the same folder.
struct Desk {
  // The screen is declared last and so destroyed first, before the cursors it was built on.
  // member1 is borrowed from the CustomerFolder, which therefore has to be declared before the
  // Desk in a test.
  std::optional<xbase::Cursor> member2, card, work1, work2, work3, menulist;
  std::unique_ptr<hall1> screen;
  Desk(CustomerFolder& f, const QString& shop) {
    member2.emplace(f.open("basedata/member2"));
    card.emplace(f.open("workdata/card"));
    must(card->set_order("workno"), "order workno");
    // The same table is opened three times, which gives the main screen three work cursors that
    // can stand on different rows at once.
    work1.emplace(f.open("workdata/work"));
    work2.emplace(f.open("workdata/work"));
    work3.emplace(f.open("workdata/work"));
    menulist.emplace(f.open("basedata/menulist"));
    screen = std::make_unique<hall1>(
        Hall1Tables{*f.member1, *member2, *card, *work1, *work2, *work3, *menulist}, shop, "tester");
  }
};

}  // namespace

// Qt Test runs each private slot as a test of its own, with init() before it. Each test makes a
// fresh CustomerFolder and points the program folder at it, so no rows carry over from one test to
// the next. The windows are created with new and no parent, and are expected to leave the screen
// through close(), a button or the loss of activation.
class WindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test, so a window left active by the previous one does not count as active
  // in the next.
  void init() { QApplication::setActiveWindow(nullptr); }

  void the_record_window_writes_each_box_and_hands_the_customer_back() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000123", "000045", "김철수", "010-1234-5678");
    go_customer(*f.member1, "000123", "000045");
    settings::MemoryConfigRows rows;
    HandOffs back;
    auto* w = new member1(*f.member1, *f.tel, "tester", {back.fn(), {}}, rows);
    // A QPointer turns null when its window is deleted. The checks after closing accept either a
    // deleted or a hidden window, so they do not depend on when the deletion takes place.
    QPointer<member1> guard(w);
    activate(w);
    QCOMPARE(w->windowTitle(), QString("000123-000045상세정보"));
    QVERIFY(!(w->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->box(Box::name)->text(), QString("김철수"));
    QCOMPARE(w->box(Box::mobile)->text(), QString("010-1234-5678"));
    // The telephone row is there before anything is typed.
    QCOMPARE(f.tel->table().record_count().value(), 1u);
    // Reached by a click, not by Tab; tool tips of the lookup.
    QCOMPARE(w->box(Box::ddd)->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w->box(Box::adress1)->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(w->box(Box::ddd)->toolTip(), QString("DoubleClick: DDD,우편번호 찾기"));
    QCOMPARE(w->box(Box::post)->toolTip(), QString("DoubleClick: DDD,우편번호 찾기"));
    QVERIFY(w->gender(1)->isChecked());
    for (Box b : {Box::name, Box::adress1, Box::adress2, Box::note})
      QVERIFY(w->box(b)->property("korean_input").toBool());
    for (Box b : {Box::ddd, Box::tel, Box::mobile, Box::mail, Box::post})
      QVERIFY(!w->box(b)->property("korean_input").toBool());
    auto* phone = w->findChild<QPushButton*>("phone");
    QVERIFY(phone);
    QCOMPARE(phone->toolTip(), QString("전화번호,E-Mail및인터넷주소 List를 열고 전화를 겁니다."));
    // The birthday stays blank until the user gives one, and shows blank.
    QVERIFY(!w->birthday()->date().isValid());
    QCOMPARE(w->birthday()->edit()->text(), QString());
    // Compared as raw text: an unset date is ten spaces, the full width of the field, and not an
    // empty string. field() would hide the difference, since it gives the value without its
    // padding.
    QCOMPARE(f.member1->text("date3"), std::string(10, ' '));

    type_into(w->box(Box::name), "김철수가나다");  // 12 bytes into 10
    type_into(w->box(Box::tel), "123-4567");
    type_into(w->box(Box::adress2), "101동 202호");
    type_into(w->birthday()->edit(), "1985.03.07");
    // A Korean syllable takes two bytes in CP949, so five of the six typed fill the ten bytes
    // exactly and the sixth is dropped whole.
    QCOMPARE(field(*f.member1, "name"), QString("김철수가나"));
    QCOMPARE(field(*f.member1, "adress2"), QString("101동 202호"));
    QCOMPARE(field(*f.member1, "date3"), QString("1985.03.07"));
    QCOMPARE(field(*f.tel, "tel"), QString("123-4567"));
    // The telephone row is tied to its customer by the shop ID in id1 and the number in id2, six
    // digits each, so the two joined give twelve.
    QCOMPARE(field(*f.tel, "id1") + field(*f.tel, "id2"), QString("000123000045"));

    w->move(140, 90);
    // Read before close(), because the window may be gone afterwards. The same point is compared
    // with the saved position and with the place where the second window opens.
    const QPoint at = w->pos();
    w->close();
    QVERIFY(guard.isNull() || !guard->isVisible());
    QCOMPARE(back.calls.size(), size_t(1));
    QCOMPARE(back.calls[0].first, QString("000123"));
    QCOMPARE(back.calls[0].second, QString("000045"));
    QVERIFY(rows.window_position("tester", "member1"));
    QCOMPARE(rows.window_position("tester", "member1")->left, at.x());

    // Opened again, also closed without a change: back where it was, and
    // the main screen is told again.
    auto* again = new member1(*f.member1, *f.tel, "tester", {back.fn(), {}}, rows);
    again->show();
    QCOMPARE(again->pos(), at);
    QCOMPARE(again->birthday()->date(), QDate(1985, 3, 7));
    again->close();
    QCOMPARE(back.calls.size(), size_t(2));
    // Still one row: the second opening found the telephone row made by the first and added no
    // other.
    QCOMPARE(f.tel->table().record_count().value(), 1u);
  }

  // Typed and pasted as a desk does it, then read back byte by byte: the
  // table keeps exactly what the box shows, never "?" or a cut copy.
  void the_record_keeps_what_is_typed_and_pasted_byte_for_byte() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000123", "000045", "김철수", "");
    go_customer(*f.member1, "000123", "000045");
    settings::MemoryConfigRows rows;
    MessageScript script;
    auto* w = new member1(*f.member1, *f.tel, "tester", {}, rows);
    activate(w);
    // Unlike type_into(), this sends the text through type_text() instead of setText(), so it
    // passes through the box's own input handling. selectAll() comes first so that the typing
    // replaces the old text and is not added to it.
    const auto enter = [](QLineEdit* e, const QString& text) {
      e->setFocus();
      e->selectAll();
      velmo::testing::type_text(e, text);
      QTest::keyClick(e, Qt::Key_Return);
    };
    // Reads the field with its padding and compares bytes, so a "?" in place of a character or a
    // missing pad space would show up. padded() builds the expected bytes at the field's full
    // width.
    const auto stored = [](const xbase::Cursor& c, const char* field) { return QByteArray::fromStdString(c.text(field)); };
    const auto padded = [](const QString& s, int width) { return QByteArray::fromStdString(cp949::field(s, width)); };

    // The two accented letters and the emoji are left out one by one, while everything around them
    // stays. The space typed before the emoji therefore ends the text, and the field is padded
    // from there to 50 bytes.
    enter(w->box(Box::adress2), "José Nguyễn 😀");
    QCOMPARE(w->box(Box::adress2)->text(), QString("Jos Nguyn "));
    QCOMPARE(stored(*f.member1, "adress2"), padded("Jos Nguyn ", 50));
    enter(w->box(Box::name), "남궁민수아름다운");
    QCOMPARE(w->box(Box::name)->text(), QString("남궁민수아"));
    QCOMPARE(stored(*f.member1, "name"), padded("남궁민수아", 10));
    // The field holds 13 bytes: "+82-10-1234-5" fills it and the last three digits are refused.
    // The telephone field below holds 12, so "02-1234-5678" is kept and "-99" is not. Neither
    // value has any padding left.
    enter(w->box(Box::mobile), "+82-10-1234-5678");
    QCOMPARE(w->box(Box::mobile)->text(), QString("+82-10-1234-5"));
    QCOMPARE(stored(*f.member1, "mobile"), QByteArray("+82-10-1234-5"));
    enter(w->box(Box::tel), "02-1234-5678-99");
    QCOMPARE(stored(*f.tel, "tel"), QByteArray("02-1234-5678"));

    QLineEdit* name = w->box(Box::name);
    name->setFocus();
    name->selectAll();
    // The clipboard text starts with a space and has a line break inside. The leading space goes
    // and the break becomes a single space, which leaves 3 x 2 + 1 + 2 = 9 bytes, padded to 10 in
    // the table.
    QApplication::clipboard()->setText(" 김철수\n두");
    name->paste();
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(name->text(), QString("김철수 두"));
    QCOMPARE(stored(*f.member1, "name"), padded("김철수 두", 10));
    QCOMPARE(script.unanswered(), 0);

    // The birthday: an impossible date is refused and stores nothing, a
    // real one is stored, an emptied box clears it.
    QLineEdit* birthday = w->birthday()->edit();
    enter(birthday, "1985.02.30");
    QCOMPARE(birthday->text(), QString());
    QCOMPARE(stored(*f.member1, "date3"), QByteArray(10, ' '));
    // Eight digits without dots are read as a date and stored in the dotted form, which fills the
    // ten bytes. The impossible date that follows is refused again, but this time there is a
    // stored date to fall back on, where the first refusal left the box empty.
    enter(birthday, "19850307");
    QCOMPARE(birthday->text(), QString("1985.03.07"));
    QCOMPARE(stored(*f.member1, "date3"), QByteArray("1985.03.07"));
    enter(birthday, "1985.02.30");
    QCOMPARE(birthday->text(), QString("1985.03.07"));  // back to what it held
    QCOMPARE(stored(*f.member1, "date3"), QByteArray("1985.03.07"));
    birthday->setFocus();
    birthday->selectAll();
    QTest::keyClick(birthday, Qt::Key_Delete);
    QTest::keyClick(birthday, Qt::Key_Return);
    QCOMPARE(stored(*f.member1, "date3"), QByteArray(10, ' '));
    w->close();
  }

  void the_postal_lookup_opens_by_itself_only_for_a_customer_without_address() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "빈주소");
    add_customer(*f.member1, "000001", "000002", "주소있음");
    go_customer(*f.member1, "000001", "000002");
    // set_text() writes into the record the cursor stands on, hence the go_customer() just before.
    // Of the address fields just the postal code is set here, and that is enough to keep the
    // lookup from opening by itself further down.
    must(f.member1->set_text("post", "03047  "), "post");
    settings::MemoryConfigRows rows;
    int opened = 0;
    // Takes the place of opening the lookup window and merely counts, so no second window appears
    // to take the focus away.
    auto count = [&](member1*) { ++opened; };

    go_customer(*f.member1, "000001", "000001");
    auto* blank = new member1(*f.member1, *f.tel, "tester", {{}, count}, rows);
    activate(blank);
    // The mobile box is not part of the address, so entering it must not open the lookup. Events
    // are processed before the count is read, since the opening may be queued and not happen
    // inside setFocus().
    blank->box(Box::mobile)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QCOMPARE(opened, 0);
    // The window coming back to the front does not count as moving in.
    blank->box(Box::post)->setFocus(Qt::ActiveWindowFocusReason);
    QApplication::processEvents();
    QCOMPARE(opened, 0);
    // The focus has to leave the address boxes first: setFocus() on a box that already has it
    // sends no new focus event. Entering adress1 from here by mouse is then a real move into the
    // address and brings the count from 0 to 1.
    blank->box(Box::mobile)->setFocus(Qt::MouseFocusReason);
    blank->box(Box::adress1)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QCOMPARE(opened, 1);
    // The button opens the lookup on request, whatever the automatic opening has done before, and
    // the count is 2 without waiting for events.
    QTest::mouseClick(blank->findChild<QPushButton*>("lookup"), Qt::LeftButton);
    QCOMPARE(opened, 2);
    blank->close();

    go_customer(*f.member1, "000001", "000002");
    auto* filled = new member1(*f.member1, *f.tel, "tester", {{}, count}, rows);
    activate(filled);
    filled->box(Box::ddd)->setFocus(Qt::MouseFocusReason);
    filled->box(Box::adress1)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QCOMPARE(opened, 2);
    // A double-click in a code box opens it all the same.
    QTest::mouseDClick(filled->box(Box::post), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(opened, 3);
    filled->close();
  }

  void without_a_current_customer_the_record_shows_blank_and_edits_nothing() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    // No customer has this key, so the seek leaves member1 on no record. The window must then show
    // blank IDs in its title, lock the name box and add no telephone row, which would belong to
    // nobody. Closing still hands back once, with an empty number.
    f.member1->seek("999999");
    settings::MemoryConfigRows rows;
    HandOffs back;
    auto* w = new member1(*f.member1, *f.tel, "tester", {back.fn(), {}}, rows);
    w->show();
    QCOMPARE(w->windowTitle(), QString("-상세정보"));
    QVERIFY(w->box(Box::name)->isReadOnly());
    QCOMPARE(f.tel->table().record_count().value(), 0u);
    w->close();
    QCOMPARE(back.calls.size(), size_t(1));
    QVERIFY(back.calls[0].second.isEmpty());
  }

  void confirming_from_the_lists_writes_into_the_record_cut_to_its_fields() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    go_customer(*f.member1, "000001", "000001");
    settings::MemoryConfigRows rows;
    auto* record = new member1(*f.member1, *f.tel, "tester", {}, rows);
    QPointer<member1> held(record);
    record->show();
    // The lookup is given a function that returns the record window, not the window itself. As it
    // reads a QPointer, it gives null once the record is gone, so the lookup is not left with a
    // dangling pointer.
    auto* w = new posddd(*f.posddds, *f.adposddd, "tester", [&] { return held.data(); }, rows);
    QPointer<posddd> lookup(w);
    activate(w);
    QCOMPARE(w->windowTitle(), QString("우편번호,DDD"));
    // A fresh installation: province 1, its district 1, that district's town 1.
    QCOMPARE(w->list(Level::province)->currentItem()->text(), QString("서울특별시"));
    QCOMPARE(w->list(Level::district)->currentItem()->text(), QString("종로구"));
    QCOMPARE(w->list(Level::town)->currentItem()->text(), QString("청운동"));
    QCOMPARE(w->postal_box()->text(), QString("03047"));
    QCOMPARE(w->area_box()->text(), QString("02"));

    // One choice runs down all the levels: the new province selects its first district, that
    // district its first town, and the postal and area code boxes follow the town.
    choose(w->list(Level::province), "부산광역시");
    QCOMPARE(w->list(Level::district)->currentItem()->text(), QString("중구"));
    QCOMPARE(w->list(Level::town)->currentItem()->text(), QString("중앙동"));
    QCOMPARE(w->postal_box()->text(), QString("48939"));
    QCOMPARE(w->area_box()->text(), QString("051"));
    QCOMPARE(w->button("add")->toolTip(), QString("위의 부산광역시.중구.중앙동 항목을 간략찾기에 추가합니다."));
    // A correction of five characters goes into the town's row whole, and
    // into the customer's telephone row cut to three.
    type_into(w->area_box(), "05199");
    // A second cursor on the same table reads the stored row, so the cursor the window works with
    // is not moved. The row is found by the record number of the town selected in the lookup.
    xbase::Cursor town(f.posddds->table_ptr());
    town.go(w->lookup().selected(Level::town)->recno);
    QCOMPARE(field(town, "ddd"), QString("05199"));
    QTest::mouseClick(w->button("ok"), Qt::LeftButton);
    QVERIFY(lookup.isNull() || !lookup->isVisible());
    QCOMPARE(record->box(Box::post)->text(), QString("48939"));
    QCOMPARE(record->box(Box::ddd)->text(), QString("051"));
    QCOMPARE(record->box(Box::adress1)->text(), QString("부산광역시 중구 중앙동"));
    // The record's boxes have been checked above; standing on the customer again and reading the
    // fields shows that the values also reached the table.
    go_customer(*f.member1, "000001", "000001");
    QCOMPARE(field(*f.member1, "post"), QString("48939"));
    QCOMPARE(field(*f.member1, "adress1"), QString("부산광역시 중구 중앙동"));
    record->close();
  }

  void confirming_with_nothing_chosen_keeps_the_customers_address() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    go_customer(*f.member1, "000001", "000001");
    must(f.member1->set_text("post", "03047  "), "post");
    must(f.member1->set_text("adress1", cp949::pad(cp949::to_std("서울특별시 종로구 청운동"), 50)), "adress1");
    settings::MemoryConfigRows rows;
    auto* record = new member1(*f.member1, *f.tel, "tester", {}, rows);
    QPointer<member1> held(record);
    record->show();
    // There are two ways to confirm with nothing chosen: from an empty quick search, and from a
    // district that has no towns. Each round uses a new lookup on the same record, and the address
    // must survive both.
    for (bool quick : {true, false}) {
      auto* w = new posddd(*f.posddds, *f.adposddd, "tester", [&] { return held.data(); }, rows);
      activate(w);
      if (quick) {
        type_into(w->quick_box(), "없는동네");  // no row
        // A search without a hit sends the focus to the town list, so it is put back on the empty
        // grid. Otherwise this round would confirm from the lists, where a town is selected.
        w->grid()->setFocus();
      } else {
        choose(w->list(Level::province), "부산광역시");
        choose(w->list(Level::district), "서구");  // no towns
      }
      QTest::mouseClick(w->button("ok"), Qt::LeftButton);
      QCOMPARE(record->box(Box::post)->text(), QString("03047"));
      QCOMPARE(record->box(Box::adress1)->text(), QString("서울특별시 종로구 청운동"));
      QCOMPARE(field(*f.member1, "post"), QString("03047"));
    }
    record->close();
  }

  void confirming_from_the_menu_changes_no_customer() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    go_customer(*f.member1, "000001", "000001");
    settings::MemoryConfigRows rows;
    // Opened from the menu there is no record window to write into, so the function returns null.
    // Clicking ok must then just close the window, changing neither the customer nor the telephone
    // table.
    auto* w = new posddd(*f.posddds, *f.adposddd, "tester", [] { return static_cast<member1*>(nullptr); },
                         rows);
    QPointer<posddd> guard(w);
    activate(w);
    choose(w->list(Level::province), "경기도");
    w->move(60, 40);
    const QPoint at = w->pos();
    QTest::mouseClick(w->button("ok"), Qt::LeftButton);
    QVERIFY(guard.isNull() || !guard->isVisible());
    QCOMPARE(field(*f.member1, "post"), QString());
    QCOMPARE(field(*f.member1, "adress1"), QString());
    QCOMPARE(f.tel->table().record_count().value(), 0u);
    QVERIFY(rows.window_position("tester", "posddd"));
    auto* again = new posddd(*f.posddds, *f.adposddd, "tester", {}, rows);
    again->show();
    QCOMPARE(again->pos(), at);
    // The province chosen before ok is selected again, so the lookup remembers the last choice as
    // well as its place. Both windows share the same rows object.
    QCOMPARE(again->list(Level::province)->currentItem()->text(), QString("경기도"));
    again->close();
  }

  void the_quick_search_moves_the_focus_and_deleting_asks_first() {
    CustomerFolder f;
    set_program_folder(f.path());
    settings::MemoryConfigRows rows;
    auto* w = new posddd(*f.posddds, *f.adposddd, "tester", {}, rows);
    activate(w);
    // Before any search the grid lists the whole quick table from the seeds, so the later counts
    // of 0 and 1 are the work of the search.
    const int all = w->grid()->rowCount();
    QVERIFY(all > 100);
    w->quick_box()->setFocus();
    QTest::keyClicks(w->quick_box(), "xyz");
    QTest::keyClick(w->quick_box(), Qt::Key_Return);
    QCOMPARE(w->grid()->rowCount(), 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->list(Level::town)));

    // The words are matched separately and in any order: the row reads province, district, town,
    // while the town is typed first here. With a hit the focus goes to the grid, and without one,
    // as above, to the town list.
    type_into(w->quick_box(), "청운동 종로구");
    QCOMPARE(w->grid()->rowCount(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->grid()));
    QCOMPARE(w->button("copy")->toolTip(), QString("간략찾기 서울특별시 종로구 청운동 항목을 하나 더 만듭니다."));
    QCOMPARE(w->button("delete")->toolTip(), QString("간략찾기 서울특별시 종로구 청운동 항목을 삭제합니다."));
    QTest::mouseClick(w->button("copy"), Qt::LeftButton);
    QCOMPARE(w->grid()->rowCount(), 2);
    {
      MessageScript script;
      // The answer has to be queued before the click, because the question is asked and answered
      // while the click is being handled.
      script.answer(Answer::cancel);
      QTest::mouseClick(w->button("delete"), Qt::LeftButton);
      QCOMPARE(int(script.asked().size()), 1);
      const Message& m = script.last();
      QCOMPARE(m.text, QString("(서울특별시 종로구 청운동) 항목을 삭제할까요?"));
      QCOMPARE(m.title, QString("Tovrin27"));
      QCOMPARE(m.buttons, Buttons::ok_cancel);
      QCOMPARE(m.icon, Icon::question);
      // Cancel is the preselected button, so a stray Return deletes nothing.
      QCOMPARE(m.preselected(), Answer::cancel);
      QCOMPARE(w->grid()->rowCount(), 2);
      script.answer(Answer::ok);
      // After copying there were two equal rows. Confirming removes one of them, not every row
      // with the same text.
      QTest::mouseClick(w->button("delete"), Qt::LeftButton);
      QCOMPARE(w->grid()->rowCount(), 1);
      QCOMPARE(script.unanswered(), 0);
    }
    QVERIFY(w->isVisible());  // the question did not close the window
    w->close();

    // The search text comes back with the next opening, searched again.
    auto* again = new posddd(*f.posddds, *f.adposddd, "tester", {}, rows);
    activate(again);
    QCOMPARE(again->quick_box()->text(), QString("청운동 종로구"));
    QCOMPARE(again->grid()->rowCount(), 1);
    again->close();
  }

  // Searching one customer after another, as a desk does: the next search
  // word typed while the grid has the focus renames nobody (customer 000040
  // used to become "최"); a name is edited on F2 only. Numbers are found on
  // their digits, however they were written.
  void searches_rename_nobody_and_numbers_match_on_digits() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000040", "윤서연", "010-1234-5555");
    add_customer(*f.member1, "000001", "000041", "최민수", "01098761234");
    add_tel(*f.tel, "000001", "000041", "02", "555 0190");
    MessageScript script;
    auto* w = new member11(*f.member1, *f.tel, {});
    QPointer<member11> guard(w);
    activate(w);
    QLineEdit* name = w->box(CustomerSearch::Kind::name);
    name->setFocus();
    velmo::testing::type_text(name, "윤");
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->grid()));
    // In a view that starts editing on any key, this text would open an editor over the current
    // name and Return would store it. The name is read back from the table below, as the grid
    // alone would not prove that nothing was written.
    velmo::testing::type_text(w->grid(), "최");  // meant for the name box
    QTest::keyClick(w->grid(), Qt::Key_Return);
    go_customer(*f.member1, "000001", "000040");
    QCOMPARE(field(*f.member1, "name"), QString("윤서연"));

    // Both sides are reduced to their digits before they are compared: "010-1234-5555" becomes
    // "01012345555", which contains "12345555". The next search is the reverse case, with a dash
    // typed and none stored.
    type_into(w->box(CustomerSearch::Kind::mobile), "12345555");
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(w->model()->data(w->model()->index(0, 0)).toString(), QString("윤서연"));
    type_into(w->box(CustomerSearch::Kind::mobile), "9876-1234");
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(w->model()->data(w->model()->index(0, 0)).toString(), QString("최민수"));
    type_into(w->box(CustomerSearch::Kind::mobile), "H.P");  // no digit: nobody
    QCOMPARE(w->model()->rowCount(), 0);
    type_into(w->box(CustomerSearch::Kind::telephone), "5550190");
    QCOMPARE(w->model()->rowCount(), 1);

    // F2 edits the name; what the code page cannot hold stays out.
    type_into(w->box(CustomerSearch::Kind::name), "최");
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_F2);
    QLineEdit* cell = nullptr;
    // The cell editor is a QLineEdit that the view creates inside its viewport. The visible one is
    // taken, because an editor closed earlier may still exist there, hidden, until it is deleted.
    for (QLineEdit* e : w->grid()->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) cell = e;
    QVERIFY(cell);
    cell->selectAll();
    velmo::testing::type_text(cell, "최민수ễ");
    QTest::keyClick(cell, Qt::Key_Return);
    // Qt's item delegates pass the text on through a queued call after Return, so events have to
    // run before the table is read.
    QCoreApplication::processEvents();
    go_customer(*f.member1, "000001", "000041");
    QCOMPARE(f.member1->text("name"), cp949::field(QString("최민수"), 10));
    QCOMPARE(script.unanswered(), 0);
    w->close();
  }

  void the_search_finds_by_telephone_and_hands_another_shops_customer_to_the_main_screen() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수", "010-1234-5678");
    add_customer(*f.member1, "000777", "000005", "김민지", "011-555-1234");
    add_tel(*f.tel, "000001", "000001", "02", "123-4567");
    add_tel(*f.tel, "000001", "000001", "02", "123-9999");
    add_tel(*f.tel, "000777", "000005", "051", "777-1230");
    MessageScript script;
    Desk desk(f, "000001");
    desk.screen->show();
    auto hand = [&](const QString& shop, const QString& number) { desk.screen->load_customer(shop, number); };

    auto* w = new member11(*f.member1, *f.tel, hand);
    QPointer<member11> guard(w);
    activate(w);
    QCOMPARE(w->windowTitle(), QString("고객ID찾기"));
    QCOMPARE(w->model()->headerData(1, Qt::Horizontal).toString(), QString("H.P 번호"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->grid()));
    type_into(w->box(CustomerSearch::Kind::telephone), "123");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->grid()));
    // Two rows belong to the first customer and one to the other shop: "777-1230" matches because
    // its digits, "7771230", contain "123". A customer is listed once per matching telephone row,
    // which is why row 1 repeats a name.
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(w->model()->headerData(1, Qt::Horizontal).toString(), QString("Tel"));
    QCOMPARE(w->model()->data(w->model()->index(1, 0)).toString(), QString("김철수"));
    // Moving the current row in the grid takes the telephone cursor along, and member1 follows to
    // the customer of that row. The hand-off below depends on this, since it passes on the current
    // choice.
    w->grid()->setCurrentIndex(w->model()->index(2, 1));
    QCOMPARE(field(*f.member1, "name"), QString("김민지"));
    QTest::mouseClick(w->findChild<QPushButton*>("back"), Qt::LeftButton);
    QVERIFY(guard.isNull() || !guard->isVisible());
    // Loaded under its own shop ID, not the desk's.
    QCOMPARE(desk.screen->number_box()->text(), QString("000005"));
    QCOMPARE(field(*f.member1, "id1"), QString("000777"));
    // The search leaves member1 in order ID, so the main screen finds its customers by number
    // again and not in the search's order.
    QCOMPARE(f.member1->order(), std::string("ID"));
    QCOMPARE(desk.screen->desk().last_number(), QString("000005"));
    QCOMPARE(script.unanswered(), 0);
  }

  // "CSV로 저장": python's csv module reads back the listed customers as the
  // grid shows them, Korean names and a comma in an address included.
  void the_search_saves_the_listed_customers_as_csv() {
    // The check needs Python as an independent reader of the file; a machine without it skips the
    // test and does not fail it.
    if (QStandardPaths::findExecutable("python3").isEmpty()) QSKIP("no python3");
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수", "010-1234-5678");
    // The comma forces the field into quotes and the quotes inside it have to be doubled, so both
    // CSV rules are tested. At 4 + 6 = 10 bytes the name just fits the field, and nothing is cut
    // before it is saved.
    add_customer(*f.member1, "000001", "000002", "김민, \"주\"", "011-555-1234");
    add_customer(*f.member1, "000001", "000003", "박영희", "010-9999-1234");
    MessageScript script;
    auto* w = new member11(*f.member1, *f.tel, [](const QString&, const QString&) {});
    QPointer<member11> guard(w);
    activate(w);
    type_into(w->box(CustomerSearch::Kind::name), "김");
    QVERIFY(w->model()->rowCount() >= 2);
    QTemporaryDir out;
    const QString path = out.filePath("list.csv");
    w->save_csv(path);
    QProcess p;
    // utf-8-sig drops a byte order mark at the start, and newline='' leaves the line ends to the
    // csv module. json.dumps() writes non-ASCII letters as escapes by default, so the result does
    // not depend on the encoding of Python's output.
    p.start("python3", {"-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))))", path});
    QVERIFY(p.waitForFinished(60000));
    const QJsonArray got = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    const std::vector<QStringList> cells = w->listed_cells();
    QCOMPARE(got.size(), qsizetype(cells.size()));
    // One row more than the model has, for the header, which comes first. The search for names
    // below therefore starts at the second row.
    QCOMPARE(cells.size(), size_t(w->model()->rowCount() + 1));
    for (size_t r = 0; r < cells.size(); ++r) {
      QStringList row;
      for (const auto& v : got[qsizetype(r)].toArray()) row << v.toString();
      QCOMPARE(row, cells[r]);
    }
    QCOMPARE(cells[0][0], w->model()->headerData(0, Qt::Horizontal).toString());
    const auto listed = [&](const QString& name) {
      return std::any_of(cells.begin() + 1, cells.end(), [&](const QStringList& row) { return row.contains(name); });
    };
    QVERIFY(listed(QStringLiteral("김철수")));
    QVERIFY2(listed(QStringLiteral("김민, \"주\"")), qPrintable(cells[1].join("|") + " / " + cells[2].join("|")));
    QCOMPARE(script.unanswered(), 0);
    w->close();
  }

  void an_empty_result_clears_the_main_screen_and_a_double_click_picks() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수", "010-1234-5678");
    add_customer(*f.member1, "000001", "000002", "박영희", "010-9999-1234");
    MessageScript script;
    Desk desk(f, "000001");
    desk.screen->show();
    auto hand = [&](const QString& shop, const QString& number) { desk.screen->load_customer(shop, number); };
    // An empty shop stands for the desk's own, and the short number "1" is filled up to "000001".
    desk.screen->load_customer({}, "1");
    QCOMPARE(desk.screen->desk().last_number(), QString("000001"));

    auto* w = new member11(*f.member1, *f.tel, hand);
    activate(w);
    // An empty mobile search selects nobody, so going back hands over an empty number. The main
    // screen has to drop the customer it was showing, not keep the old one.
    type_into(w->box(CustomerSearch::Kind::mobile), "");
    QCOMPARE(w->model()->rowCount(), 0);
    QTest::mouseClick(w->findChild<QPushButton*>("back"), Qt::LeftButton);
    QCOMPARE(desk.screen->desk().last_number(), QString());
    QCOMPARE(desk.screen->number_box()->text(), QString());

    auto* pick = new member11(*f.member1, *f.tel, hand);
    QPointer<member11> guard(pick);
    activate(pick);
    type_into(pick->box(CustomerSearch::Kind::name), "박");
    QCOMPARE(pick->grid()->currentIndex().row(), 1);
    // A name edited in the grid is the customer's name at once.
    const QModelIndex cell = pick->model()->index(0, 0);
    // Row 0 is edited while the cursor stands on row 1. The new name still sorts before the other
    // customer's, so the rows keep their places and the double-click below hits the row that is
    // meant.
    QVERIFY(pick->model()->setData(cell, QString("김철호")));
    QCOMPARE(field(*f.member1, "name"), QString("박영희"));  // the cursor stays on its row
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates, so both clicks are sent there and not to the grid.
    const QPoint at = pick->grid()->visualRect(pick->model()->index(1, 0)).center();
    QTest::mouseClick(pick->grid()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(pick->isVisible());  // a single click only moves
    QTest::mouseDClick(pick->grid()->viewport(), Qt::LeftButton, {}, at);
    QVERIFY(guard.isNull() || !guard->isVisible());
    QCOMPARE(desk.screen->desk().last_number(), QString("000002"));
    go_customer(*f.member1, "000001", "000001");
    QCOMPARE(field(*f.member1, "name"), QString("김철호"));
    QCOMPARE(script.unanswered(), 0);
  }

  void the_search_and_the_lookup_close_when_the_desk_goes_on_elsewhere() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수", "010-1234-5678");
    settings::MemoryConfigRows rows;
    HandOffs back;
    QWidget elsewhere;
    elsewhere.resize(200, 100);

    auto* search = new member11(*f.member1, *f.tel, back.fn());
    QPointer<member11> s(search);
    activate(search);
    type_into(search->box(CustomerSearch::Kind::mobile), "1234");
    // Another window becoming active is all it takes to close the search. QTRY_VERIFY keeps
    // processing events while it waits, because the closing need not be finished when activate()
    // returns.
    activate(&elsewhere);
    QTRY_VERIFY(s.isNull() || !s->isVisible());
    QCOMPARE(back.calls.size(), size_t(1));
    // Closing this way hands over the found customer just as the back button does, and puts
    // member1 back in order ID.
    QCOMPARE(back.calls[0].second, QString("000001"));
    QCOMPARE(f.member1->order(), std::string("ID"));

    auto* lookup = new posddd(*f.posddds, *f.adposddd, "tester", {}, rows);
    QPointer<posddd> l(lookup);
    activate(lookup);
    activate(&elsewhere);
    QTRY_VERIFY(l.isNull() || !l->isVisible());
    // The position is saved although neither ok nor the title bar was used, so it does not depend
    // on the way the window closes.
    QVERIFY(rows.window_position("tester", "posddd"));
  }

  void a_write_the_store_refuses_is_reported_not_passed_over() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    // The customer table held read-only: every box write is refused.
    f.member1.reset();
    // The writable cursor is released first, then the table is opened again shared and read-only.
    // The new cursor starts without the folder's settings, so its order and its customer have to
    // be set again before the window is built on it.
    auto ro = xbase::open_table(QDir(f.path()).filePath("basedata/member1").toStdString(), {xbase::Share::shared, true});
    QVERIFY(ro.ok());
    xbase::Cursor member1_ro(ro.value());
    QVERIFY(member1_ro.set_order("id").ok());
    go_customer(member1_ro, "000001", "000001");
    settings::MemoryConfigRows rows;
    MessageScript script;
    auto* w = new member1(member1_ro, *f.tel, "tester", {}, rows);
    activate(w);
    type_into(w->box(Box::name), "박영희");
    QCOMPARE(int(script.asked().size()), 1);
    // The message is built in lines: first what failed, with the code of the place, then the
    // reason in Korean, then the store's own words in brackets. The checks below split it at the
    // line breaks, so an extra line would break them.
    QVERIFY(script.last().text.startsWith("자료를 저장하지 못했습니다.\n") && script.last().text.contains("(member1.write)"));
    // Korean first; the store's own words only on the last line, below.
    QCOMPARE(script.last().text.section('\n', 1, 1), QString("읽기 전용 테이블은 고칠 수 없습니다."));
    QVERIFY(script.last().text.section('\n', 2).startsWith("["));
    QCOMPARE(script.last().icon, Icon::critical);
    // The refused name is not in the table. The telephone box that follows writes to another
    // table, so the count of messages must stay at one.
    QCOMPARE(field(member1_ro, "name"), QString("김철수"));
    // The telephone table is writable: its box goes through unreported.
    type_into(w->box(Box::tel), "123-4567");
    QCOMPARE(int(script.asked().size()), 1);
    w->close();
  }

  void closing_the_record_reloads_the_customer_on_the_main_screen() {
    CustomerFolder f;
    set_program_folder(f.path());
    add_customer(*f.member1, "000001", "000001", "김철수");
    MessageScript script;
    Desk desk(f, "000001");
    desk.screen->show();
    desk.screen->load_customer({}, "1");
    settings::MemoryConfigRows rows;
    auto hand = [&](const QString& shop, const QString& number) { desk.screen->load_customer(shop, number); };
    auto* w = new member1(*f.member1, *f.tel, "tester", {hand, {}}, rows);
    w->show();
    // The main screen loads someone else meanwhile; closing brings this one back.
    desk.screen->load_customer({}, "");
    QCOMPARE(desk.screen->desk().last_number(), QString());
    // Closing hands over the record window's own customer, not the one the main screen has at that
    // moment, which here is none. The date label shows that the customer was loaded again in full
    // and not just the number put back.
    w->close();
    QCOMPARE(desk.screen->desk().last_number(), QString("000001"));
    QCOMPARE(desk.screen->date1_label()->text(), QString("2026.01.05"));
    QCOMPARE(script.unanswered(), 0);
  }
};

// Supplies main() with a QApplication and runs the slots of WindowsTest. The .moc include after it
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
