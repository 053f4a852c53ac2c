// Message boxes (scripted and real, headless) and remembered window places.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "common/ui/message.h"
#include "common/ui/qt_korean.h"
#include "common/ui/window_place.h"

using velmo::Answer;
using velmo::Buttons;
using velmo::Icon;
using velmo::Message;
using velmo::MessageScript;

// Qt Test runs the private slots as test cases in the order they are declared; the two helpers
// stand in the plain private section so that they are not run as tests. A test that holds a
// MessageScript gets its answers from the script, while one without it puts up a real box and has
// to see to it that the box closes.
class UiTest : public QObject {
  Q_OBJECT

 private:
  // Leaving out the preselected answer leaves the choice to Message::preselected(), which falls
  // back to the first button.
  static Message box(Buttons b, std::optional<Answer> preselected = std::nullopt, int timeout = 0) {
    Message m;
    m.text = QStringLiteral("자료를 백업저장 할까요?");
    m.title = velmo::brand::orvane;
    m.buttons = b;
    m.icon = Icon::information;
    m.default_answer = preselected;
    m.timeout_ms = timeout;
    return m;
  }

  // Runs `act` on the message box once it is up.
  static void when_box_shows(std::function<void(QMessageBox*)> act) {
    // Call this before ask(), which does not return until the box is answered; the timer fires
    // from the event loop that runs meanwhile. It lives on the heap because this function has
    // returned by then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      // Until a message box is the active modal widget the cast gives null, and the timer tries
      // again 10 ms later.
      if (auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // One call serves one box. The timer stops before `act` runs, so it cannot fire again on
        // the same box, and it is deleted later because this is still its own signal being
        // handled.
        timer->stop();
        timer->deleteLater();
        act(b);
      }
    });
    timer->start();
  }

 private slots:
  // Qt's own buttons and dialogs speak Korean once the translations are in.
  void qt_speaks_korean() {
    // The English text is checked before loading, so the Korean text below can only come from
    // load_qt_korean().
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    QVERIFY(velmo::load_qt_korean(*QCoreApplication::instance()));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("취소"));
    QVERIFY(QCoreApplication::translate("QPrintDialog", "Print") != QString("Print"));
  }

  void script_answers_in_order_and_records_what_was_asked() {
    MessageScript script;
    // Answers are used in the order they were queued: cancel goes to the first question, yes to
    // the second.
    script.answer(Answer::cancel).answer(Answer::yes);
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel)), Answer::cancel);
    QVERIFY(velmo::ask_yes_no(QStringLiteral("삭제할까요?"), velmo::brand::quellax));
    QCOMPARE(script.asked().size(), size_t(2));
    QCOMPARE(script.asked()[0].text, QStringLiteral("자료를 백업저장 할까요?"));
    QCOMPARE(script.asked()[0].title, QStringLiteral("Orvane"));
    QCOMPARE(script.asked()[1].buttons, Buttons::yes_no);
    QCOMPARE(script.last().title, QStringLiteral("Quellax"));
    QCOMPARE(script.unanswered(), 0);
    // Both counts matter: unanswered() at zero means no question went without an answer, pending()
    // at zero means no answer was left over.
    QCOMPARE(script.pending(), 0);
  }

  void an_empty_script_takes_the_default_and_says_so() {
    MessageScript script;
    // The expected warning has to be announced before the call that logs it. Qt Test also fails
    // the test if the warning never comes, so this line is a check in itself.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no scripted answer"));
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel, Answer::cancel)), Answer::cancel);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no scripted answer"));
    QCOMPARE(velmo::ask(box(Buttons::yes_no)), Answer::yes);  // first button without a default
    QCOMPARE(script.unanswered(), 2);
  }

  void an_answer_the_box_does_not_offer_is_not_taken() {
    MessageScript script;
    // Yes is queued, but the box offers only OK and Cancel. The preselected Cancel is returned
    // instead, and the question counts as unanswered.
    script.answer(Answer::yes);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a button"));
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel, Answer::cancel)), Answer::cancel);
    QCOMPARE(script.unanswered(), 1);
  }

  void confirm_preselects_cancel() {
    MessageScript script;
    // A time-out takes a place in the queue like an answer. The first confirm() therefore ends
    // with the preselected Cancel and returns false; the second gets OK and returns true.
    script.let_time_out().answer(Answer::ok);
    QVERIFY(!velmo::confirm(QStringLiteral("지울까요?"), velmo::brand::krin));
    QVERIFY(velmo::confirm(QStringLiteral("지울까요?"), velmo::brand::krin));
    QCOMPARE(script.asked()[0].buttons, Buttons::ok_cancel);
    QCOMPARE(script.asked()[0].preselected(), Answer::cancel);
    QCOMPARE(script.timed_out(), 1);
  }

  void scripts_nest() {
    MessageScript outer;
    outer.answer(Answer::no);
    {
      // The innermost script takes the questions while it lives. When its block ends, the outer
      // one takes over again with its No still queued, and its record holds only the question
      // asked after that.
      MessageScript inner;
      inner.answer(Answer::ok);
      velmo::tell(QStringLiteral("저장되었습니다."), velmo::brand::tovrin27, Icon::none, 2000);
      QCOMPARE(inner.asked().size(), size_t(1));
      QCOMPARE(inner.last().timeout_ms, 2000);
    }
    QVERIFY(!velmo::ask_yes_no(QStringLiteral("?"), velmo::brand::orvane));
    QCOMPARE(outer.asked().size(), size_t(1));
  }

  void preselected_falls_back_to_the_first_button() {
    // A default counts only if the box has that button: Cancel on an OK box gives OK, OK on a
    // yes/no box gives Yes, while No on a yes/no box is kept.
    QCOMPARE(box(Buttons::ok, Answer::cancel).preselected(), Answer::ok);
    QCOMPARE(box(Buttons::yes_no, Answer::ok).preselected(), Answer::yes);
    QCOMPARE(box(Buttons::yes_no, Answer::no).preselected(), Answer::no);
  }

  // The real box, shown headless: title, text, icon, buttons and default as
  // asked, and the button pressed is the answer.
  void the_real_box_shows_what_was_asked() {
    // The lambda copies the values out and the checks follow after ask(). A failing QCOMPARE
    // inside it would only leave the lambda, skip the click and keep the box open.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QString preselected;
    when_box_shows([&](QMessageBox* b) {
      title = b->windowTitle();
      text = b->text();
      icon = b->icon();
      buttons = int(b->buttons().size());
      preselected = b->defaultButton() ? b->defaultButton()->text() : QString();
      // OK is pressed while Cancel is the default, so the answer must come from the button and not
      // from the default.
      b->button(QMessageBox::Ok)->click();
    });
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel, Answer::cancel)), Answer::ok);
    QCOMPARE(title, QStringLiteral("Orvane"));
    QCOMPARE(text, QStringLiteral("자료를 백업저장 할까요?"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, 2);
    // The label is compared with that of a fresh box and not with a fixed word, because it depends
    // on whether Qt's translations are loaded.
    QCOMPARE(preselected, QMessageBox().addButton(QMessageBox::Cancel)->text());
  }

  void escape_answers_cancel_and_no() {
    when_box_shows([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel, Answer::ok)), Answer::cancel);
    // The helper is armed again, as each call serves one box. A yes/no box has no Cancel, so
    // Escape has to give No, although Yes is the first button.
    when_box_shows([](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); });
    QCOMPARE(velmo::ask(box(Buttons::yes_no)), Answer::no);
  }

  void a_real_box_closes_itself_with_its_default() {
    QCOMPARE(velmo::ask(box(Buttons::ok, std::nullopt, 30)), Answer::ok);
    QCOMPARE(velmo::ask(box(Buttons::ok_cancel, Answer::cancel, 30)), Answer::cancel);
    // No is not the first button, so this case tells the asked default apart from the fallback.
    QCOMPARE(velmo::ask(box(Buttons::yes_no, Answer::no, 30)), Answer::no);
  }

  void a_window_without_a_row_opens_centred_and_writes_its_row_on_close() {
    velmo::settings::MemoryConfigRows rows;
    QWidget w;
    w.resize(300, 200);
    velmo::keep_window_place(&w, QStringLiteral("front"), QStringLiteral("member1"), true, rows);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole pixels, so each axis may be off by one.
    QVERIFY((w.frameGeometry().center() - screen.center()).manhattanLength() <= 2);
    w.show();
    w.move(40, 60);
    // Moving the window writes nothing yet; the row appears on close.
    QVERIFY(!rows.window_position(QStringLiteral("front"), QStringLiteral("member1")));
    w.close();
    const auto at = rows.window_position(QStringLiteral("front"), QStringLiteral("member1"));
    QVERIFY(at.has_value());
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(*at, (velmo::settings::WindowPosition{40, 60}));
    // Rows are kept per program and member: the same member under another program has none.
    QVERIFY(!rows.window_position(QStringLiteral("back"), QStringLiteral("member1")));
  }

  void a_window_opens_where_it_was_closed() {
    velmo::settings::MemoryConfigRows rows;
    rows.set_window_position(QStringLiteral("front"), QStringLiteral("posddd"), {25, 35});
    QWidget w;
    w.resize(200, 100);
    QVERIFY(velmo::place_window(&w, QStringLiteral("front"), QStringLiteral("posddd"), rows));
    QCOMPARE(w.pos(), QPoint(25, 35));
  }

  void a_place_no_screen_shows_is_not_used() {
    velmo::settings::MemoryConfigRows rows;
    rows.set_window_position(QStringLiteral("front"), QStringLiteral("lwkr"), {9000, 9000});
    QWidget w;
    w.resize(200, 100);
    // False means the stored place was not used; the window still has to end up on the primary
    // screen.
    QVERIFY(!velmo::place_window(&w, QStringLiteral("front"), QStringLiteral("lwkr"), rows));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(w.frameGeometry().center()));
  }

  void a_read_only_place_is_never_written() {
    velmo::settings::MemoryConfigRows rows;
    QWidget w;
    w.resize(200, 100);
    // The same call as in the centring test, but with false for writing, so closing leaves no row.
    velmo::keep_window_place(&w, QStringLiteral("front"), QStringLiteral("ctmo"), false, rows);
    w.show();
    w.close();
    QVERIFY(!rows.window_position(QStringLiteral("front"), QStringLiteral("ctmo")));
  }
};

// The class is declared in a .cpp file, so its moc output is included right after this line; it
// holds the meta-object through which Qt Test finds the slots.
QTEST_MAIN(UiTest)
#include "ui_test.moc"
