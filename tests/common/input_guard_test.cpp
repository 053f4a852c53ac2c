// The input guard and the grid editing rules: what is typed or pasted into a
// box or a cell is what the table keeps, byte for byte.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "common/cp949.h"
#include "common/ui/cell_editing.h"
#include "common/ui/input_guard.h"
#include "common/ui/table_model.h"
#include "xbase/table.h"
#include "support/typing.h"

using velmo::TextRule;
using velmo::testing::type_text;

namespace {

// Code-page bytes of a text, for comparing with what the table holds.
QByteArray cp(const QString& s) { return velmo::cp949::encode(s); }

// An item view puts its cell editors into the viewport. A closed editor can remain a child there
// until its deferred deletion runs, so only a visible one counts. The result is null when no edit
// is open.
QLineEdit* open_editor(QAbstractItemView* v) {
  QLineEdit* found = nullptr;
  for (QLineEdit* e : v->viewport()->findChildren<QLineEdit*>())
    if (e->isVisible()) found = e;
  return found;
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it. A slot
// whose name ends in _data supplies the rows for the slot of the same name. So each test and each
// data row starts with a fresh table of one record.
class InputGuardTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so its files carry over from one test to the next.
  QTemporaryDir dir_;
  std::shared_ptr<xbase::Table> table_;
  std::unique_ptr<xbase::Cursor> cursor_;

  // Reads record 1, the only one in the table, through a cursor of its own. The result has all ten
  // bytes of the field, so expected values need their trailing blanks.
  QByteArray stored(const char* field) {
    xbase::Cursor c(table_);
    c.go(1);
    return QByteArray::fromStdString(c.text(field));
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    const std::string path = dir_.filePath(QStringLiteral("customers.dbf")).toStdString();
    // The folder outlasts a single test, so the previous test's table may still be there and has
    // to go first.
    QFile::remove(QString::fromStdString(path));
    QVERIFY(xbase::create_table(path, {{"name", 'C', 10, 0}, {"note", 'M', 0, 0}}, {}).ok());
    auto t = xbase::open_table(path);
    QVERIFY(t.ok());
    table_ = t.value();
    cursor_ = std::make_unique<xbase::Cursor>(table_);
    QVERIFY(cursor_->append_blank().ok());
    // Three syllables take six of the ten bytes. Later checks therefore expect the name with four
    // blanks after it.
    QVERIFY(cursor_->set_text("name", cp(QStringLiteral("윤서연")).toStdString()).ok());
  }
  void cleanup() {
    // The cursor goes before the table that it was made from.
    cursor_.reset();
    table_.reset();
  }

  // The names given here must match those in QFETCH below, and each row must supply its values in
  // this order.
  void clean_text_keeps_what_the_code_page_and_the_width_hold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("no_lead");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("too_long");
    QTest::addColumn<int>("caret_after");
    const QString vn = QStringLiteral("José Nguyễn 😀");
    // The caret starts at the end, and the emoji takes two UTF-16 units of that length. With the
    // two letters and the emoji gone, ten characters remain and the caret stands after the last.
    QTest::newRow("foreign letters and emoji") << vn << 50 << false << int(vn.size()) << QStringLiteral("Jos Nguyn ")
                                               << QStringLiteral("éễ😀") << false << 10;
    // Eight syllables need 16 bytes and the width is 10, so five stay. Nothing is reported as
    // refused, since the code page holds them all; only too_long is set.
    QTest::newRow("hangul counts two") << QStringLiteral("남궁민수아름다운") << 10 << false << 8
                                       << QStringLiteral("남궁민수아") << QString() << true << 5;
    // 4+2+6 bytes are two over the width. The caret at 4 stands just after XY, as if that had been
    // typed there, so XY goes and 민수아 behind it stays. The caret falls back to 2.
    QTest::newRow("over the width in the middle keeps the tail")
        << QStringLiteral("남궁XY민수아") << 10 << false << 4 << QStringLiteral("남궁민수아") << QString() << true << 2;
    // The leading blank goes, the line feed and the tab become one blank each, and the final CR LF
    // becomes a single blank. That leaves eight characters, with the caret after the last.
    QTest::newRow("paste with breaks and tabs into a name")
        << QStringLiteral(" 김철수\n두\t셋\r\n") << 20 << true << 10 << QStringLiteral("김철수 두 셋 ") << QString() << false
        << 8;
    QTest::newRow("leading blanks are kept where a field may begin with them")
        << QStringLiteral("    .  .15") << 10 << false << 10 << QStringLiteral("    .  .15") << QString() << false << 10;
    // The full-width blank U+3000 counts as a leading blank too. Its removal moves the caret from
    // 3 to 2.
    QTest::newRow("full-width blank and hanja the code page holds")
        << QStringLiteral("\u3000金海") << 10 << true << 3 << QStringLiteral("金海") << QString() << false << 2;
  }
  void clean_text_keeps_what_the_code_page_and_the_width_hold() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, no_lead);
    QFETCH(int, caret);
    QFETCH(QString, expected);
    QFETCH(QString, refused);
    QFETCH(bool, too_long);
    QFETCH(int, caret_after);
    velmo::Refusal r;
    // The caret goes in as the position in the old text and comes back as the matching position in
    // the new one.
    const QString out = velmo::clean_text(text, TextRule{width, no_lead}, &caret, &r);
    QCOMPARE(out, expected);
    QCOMPARE(r.characters, refused);
    QCOMPARE(r.too_long, too_long);
    QCOMPARE(caret, caret_after);
    QVERIFY(velmo::cp949::decode(cp(out)) == out);  // nothing would turn into "?"
  }

  void memo_box_keeps_its_line_breaks() {
    // The third value of the rule keeps line breaks, with CR LF reduced to LF. A width of 0 means
    // no limit, since the whole text comes through.
    QCOMPARE(velmo::clean_text(QStringLiteral("첫줄\r\n둘째 é"), TextRule{0, false, true}), QStringLiteral("첫줄\n둘째 "));
  }

  void a_box_shows_what_is_typed_and_pasted_and_nothing_more() {
    QLineEdit box;
    velmo::guard_box(&box, TextRule{50, false});
    box.show();
    // The notices come from one shared object, so the spy collects those of both boxes in this
    // test. That's why the checks look at the last notice.
    QSignalSpy notices(&velmo::InputNotices::instance(), &velmo::InputNotices::refused);
    type_text(&box, QStringLiteral("José Nguyễn 😀"));
    QCOMPARE(box.text(), QStringLiteral("Jos Nguyn "));
    QVERIFY(notices.count() >= 1);
    QVERIFY(notices.last().at(1).toString().contains(QStringLiteral("저장할 수 없어")));
    // QLineEdit::setText() clears this flag. The box must still count as changed after the guard
    // has taken characters out, or the input could be passed over as untouched.
    QVERIFY(box.isModified());

    QLineEdit name;
    velmo::guard_box(&name, TextRule{10, true});
    name.show();
    QApplication::clipboard()->setText(QStringLiteral(" 김철수\n두"));
    name.paste();
    QCOMPARE(name.text(), QStringLiteral("김철수 두"));
    type_text(&name, QStringLiteral("리아라"));  // 김철수 두 is 9 bytes: nothing more fits
    QCOMPARE(name.text(), QStringLiteral("김철수 두"));
    // The notice names the limit in bytes, because a limit in characters would depend on how much
    // of the text is Hangul.
    QVERIFY(notices.last().at(1).toString().contains(QStringLiteral("10바이트")));
    name.clear();
    type_text(&name, QStringLiteral("+82-10-1234-5678"));
    // ASCII takes one byte a character, so exactly ten of the sixteen are kept.
    QCOMPARE(name.text(), QStringLiteral("+82-10-123"));
  }

  void a_memo_box_refuses_what_the_code_page_cannot_hold() {
    QPlainTextEdit memo;
    velmo::guard_box(&memo, TextRule{0, false, true});
    memo.show();
    type_text(&memo, QStringLiteral("월요일 ☕ 휴무"));
    // Only the symbol disappears. The blanks on both sides of it were typed and stay, which leaves
    // two in a row.
    QCOMPARE(memo.toPlainText(), QStringLiteral("월요일  휴무"));
  }

  // A grid whose cells write into the table: editing starts on F2 only,
  // the editor keeps to the field, and a button finishes the edit first.
  void cells_start_on_a_deliberate_step_and_keep_to_the_field() {
    QWidget window;
    auto* lay = new QVBoxLayout(&window);
    auto* view = new QTableView(&window);
    // A click on a tool button leaves the keyboard focus where it is, so the editor doesn't close
    // by losing it. The open edit has to be finished by other means, which
    // commit_edits_before_buttons() below provides.
    auto* button = new QToolButton(&window);  // takes no focus from the editor
    lay->addWidget(view);
    lay->addWidget(button);
    velmo::Column name{"name", QStringLiteral("성명"), {}, true};
    name.no_leading_blanks = true;
    velmo::CursorModel model(*cursor_, {name});
    view->setModel(&model);
    view->setItemDelegate(new velmo::GuardedDelegate(view));
    view->setEditTriggers(velmo::kDeliberateEditing);
    velmo::commit_edits_before_buttons(&window);
    QByteArray seen_by_the_command;
    // Reads the table while the click is being handled, so it shows what a command behind the
    // button would find. Reading after the click would not reveal an edit stored too late.
    connect(button, &QToolButton::clicked, this, [&] { seen_by_the_command = stored("name"); });
    window.show();
    view->setFocus();
    view->setCurrentIndex(model.index(0, 0));

    // A search word typed while the grid has the focus renames nobody.
    type_text(view, QStringLiteral("최"));
    // If the typed letter had opened an editor, Return would store it over the name. The next
    // check would then find 최.
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(stored("name"), cp(QStringLiteral("윤서연    ")));
    QVERIFY(!open_editor(view));

    QTest::keyClick(view, Qt::Key_F2);
    QLineEdit* e = open_editor(view);
    QVERIFY(e);
    e->selectAll();
    // Two leading blanks, a letter outside the code page and a tab in one paste. The result is
    // 5+1+2 bytes, eight of the field's ten.
    QApplication::clipboard()->setText(QStringLiteral("  Nguyễn\t김"));
    e->paste();
    QCOMPARE(e->text(), QStringLiteral("Nguyn 김"));
    QTest::mouseClick(button, Qt::LeftButton);
    // The full ten bytes with two trailing blanks were already in the table when the button's
    // handler ran.
    QCOMPARE(seen_by_the_command, cp(QStringLiteral("Nguyn 김  ")));
    QVERIFY(!open_editor(view));
  }

  void finishing_without_an_open_editor_does_nothing() {
    QTableView view;
    velmo::CursorModel model(*cursor_, {velmo::Column{"name", QStringLiteral("성명"), {}, true}});
    view.setModel(&model);
    // With no editor open there is nothing to store, and the false result tells the caller so.
    QVERIFY(!velmo::finish_editing(&view));
    QCOMPARE(stored("name"), cp(QStringLiteral("윤서연    ")));
  }
};

// Creates the QApplication that the widgets and the clipboard need. The moc output is included
// after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(InputGuardTest)
#include "input_guard_test.moc"
