// The whole run of Velmo in a scratch program folder: start-up dispatch,
// menus, the exit sequence with its backup question, and errors at start.
// Questions are answered by the message script; no box is ever shown.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "common/build_info.h"
#include "common/ui/message.h"
#include "datastore/catalogue/catalogue.h"
#include "datastore/check/check.h"
#include "datastore/check/folder.h"
#include "menu_path.h"
#include "shell/app.h"
#include "settings/ini.h"
#include "shell/screens.h"

using velmo::Answer;

namespace {

using velmo::testing::menu_action;

// A file that is missing or cannot be opened reads as empty, so a comparison with a table that has
// content also shows that the copy exists.
QByteArray bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Finds a window by object name among those now visible, and gives null when there is none. A
// window that is hidden but not yet deleted does not count as open.
QWidget* top_level(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
  return nullptr;
}

}  // namespace

// Each private slot below is one test, and init() runs before each. A test lays out its folder,
// queues the answers for the questions it expects, and calls run(), which returns once the program
// has ended. Checks on the live program go into the function passed to run(); checks on questions
// and files that the exit leaves behind come after it.
class ShellApp : public QObject {
  Q_OBJECT

 private:
  // Replaced by init(), which removes the folder of the test before.
  std::unique_ptr<QTemporaryDir> tmp;
  QString dir;
  QStringList opened;  // addresses given to the web browser

  QString at(const QString& rel) const { return QDir(dir).filePath(rel); }

  // A folder that has had its first check already (a normal start follows).
  void prepare_checked_folder() {
    // Uses the same workstation name that run() passes by default.
    velmo::dbcheck::Check check(dir.toStdString(), "desk1");
    check.open();
    check.run();
    check.close();
    QVERIFY(QFile::exists(at("config.dbf")));
  }

  // Runs Velmo; `inside` runs in the event loop once the start is done (the
  // splash has closed). It must end the loop; a guard ends it otherwise.
  void run(const std::function<void(velmo::main_app&)>& inside, const QString& cuser = "desk1") {
    velmo::EntryOptions o;
    o.program_dir = dir;
    o.cuser = cuser;
    // Called with the program object before its main part runs, the one point at which a test can
    // put its own hooks in.
    o.before_do = [&](velmo::main_app& app) {
      app.restore_wait_seconds = 3;
      // Addresses are recorded and not opened, so no browser starts and a test can check what
      // would have been shown.
      app.open_url = [this](const QUrl& url) { opened << url.toString(); };
      // The second zero timer is set from inside the first, so the test function waits one more
      // pass of the event loop and work queued by the start can run before it. The program object
      // is the timers' context, so they cannot fire after it is gone.
      QTimer::singleShot(0, &app, [&app, &inside] {
        QTimer::singleShot(0, &app, [&app, &inside] {
          inside(app);
          // A test that failed half way must not leave the loop running.
          if (!app.loop_ended()) QTimer::singleShot(30000, &app, [&app] { app.end_loop(); });
        });
      });
    };
    velmo::run_velmo(o);
  }

 private slots:
  // The same object serves each test in turn, so the folder and the list of opened addresses must
  // be made new here.
  void init() {
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
    dir = tmp->path();
    velmo::testing::lay_out_fresh_folder(dir);
    opened.clear();
  }

  // Starts in a folder that has not been checked yet, so the start itself has to create the
  // tables. The answers are used in the order given: OK to the exit question, Cancel to the backup
  // question.
  void first_start_checks_the_folder_and_shows_the_main_window() {
    QVERIFY(QFile::exists(at("install/menulist.dbf")));
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      QCOMPARE(app.window()->windowTitle(), velmo::main_caption());
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QVERIFY(app.cursors().all_open());
      QCOMPARE(app.errorn, 0);
      QCOMPARE(app.seqno().size(), 6);
      // Triggering the entry goes through the whole exit question before it returns, so the loop
      // is already marked as ended on the next line.
      menu_action(app.window(), {"종료", "종료"})->trigger();
      QVERIFY(app.loop_ended());
    });
    // Walks the catalogue instead of a list kept here, so a table added to it is covered without a
    // change to this test.
    for (const velmo::catalogue::TableDef& def : velmo::catalogue::tables())
      QVERIFY2(QFile::exists(QString::fromStdString(velmo::catalogue::table_path(def, dir.toStdString()))),
               def.name.c_str());
    QVERIFY(!velmo::testing::column(at("basedata/adposddd.dbf").toStdString(), "adress").empty());
    QVERIFY(QFile::exists(at("config.ini")));
    QVERIFY(!velmo::testing::column(at("basedata/menulist.dbf").toStdString(), "menu").empty());
    // The exit question, then the backup question (this is the only workstation).
    QCOMPARE(int(script.asked().size()), 2);
    QCOMPARE(script.asked()[0].text, QString("프로그램을 종료합니다."));
    QCOMPARE(script.asked()[0].title, QString("Orvane"));
    // Cancel is preselected, so confirming the box without choosing keeps the program running.
    QCOMPARE(script.asked()[0].preselected(), Answer::cancel);
    QVERIFY(script.asked()[0].icon == velmo::Icon::question);
    QCOMPARE(script.asked()[1].text, QString("자료를 백업저장 할까요?"));
    QVERIFY(script.asked()[1].icon == velmo::Icon::information);
    QVERIFY(!QFile::exists(at("backup/basedata/member1.dbf")));  // Cancel: no backup
  }

  // Print job files are named "pd" and the workstation ID. The start as desk1 removes its own pair
  // and must leave that of desk2, which may be in use by the other workstation.
  void normal_start_deletes_own_print_jobs_and_backs_up_on_ok() {
    prepare_checked_folder();
    for (const char* f : {"pddesk1.dbf", "pddesk1.txt", "pddesk2.dbf", "pddesk2.txt"}) {
      QFile file(at(f));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::ok);
    run([&](velmo::main_app& app) {
      QVERIFY(!QFile::exists(at("pddesk1.dbf")));
      QVERIFY(!QFile::exists(at("pddesk1.txt")));
      QVERIFY(QFile::exists(at("pddesk2.dbf")));
      QVERIFY(QFile::exists(at("pddesk2.txt")));
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QCOMPARE(app.errorn, 0);
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(int(script.asked().size()), 2);
    // Compared after run() has returned, when the program no longer writes to its tables, so
    // original and copy are at rest.
    QCOMPARE(bytes(at("backup/basedata/member1.dbf")), bytes(at("basedata/member1.dbf")));
    QCOMPARE(bytes(at("backup/workdata/work.dbf")), bytes(at("workdata/work.dbf")));
    QVERIFY(QFile::exists(at("backup/config.dbf")));
    QVERIFY(QFile::exists(at("backup/config.ini")));
    // Every window was closed and the screen globals emptied themselves.
    QVERIFY(!velmo::holds(velmo::screens().hall1));
  }

  // The first answer refuses the exit; the second and third belong to the second try, for the exit
  // and the backup. Three questions in all show that a refused exit does not go on to the backup.
  void exit_question_cancelled_keeps_the_program_running() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::cancel).answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      menu_action(app.window(), {"종료", "종료"})->trigger();
      QVERIFY(!app.loop_ended());
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      menu_action(app.window(), {"종료", "종료"})->trigger();
      QVERIFY(app.loop_ended());
    });
    QCOMPARE(int(script.asked().size()), 3);
  }

  // The script gets no answers, since neither the exit nor the backup question may appear. The
  // value 10 in errorn sets this way out apart from a normal end, where it stays 0.
  void upgrade_ends_without_any_question() {
    prepare_checked_folder();
    velmo::MessageScript script;
    run([&](velmo::main_app& app) {
      menu_action(app.window(), {"종료", "업그레이드"})->trigger();
      QCOMPARE(app.errorn, 10);
      QVERIFY(app.loop_ended());
    });
    QVERIFY(script.asked().empty());
    QCOMPARE(opened, QStringList{velmo::update_list_url()});
    QVERIFY(!QFile::exists(at("backup/basedata/member1.dbf")));
  }

  // One answer is enough: errorn is above 0 after the first error, and that leaves out the backup
  // question at the end. The second error must not raise errorn again, so it is still 1.
  void an_error_in_the_run_leaves_without_the_backup_question() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::ok);
    run([&](velmo::main_app& app) {
      app.Error(1705, "test", 12, "held elsewhere");
      QCOMPARE(app.errorn, 1);
      QVERIFY(velmo::holds(velmo::screens().service));
      // An automation error is not counted.
      app.Error(1429, "test", 13, "browser");
      QCOMPARE(app.errorn, 1);
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(int(script.asked().size()), 1);
    QVERIFY(!velmo::holds(velmo::screens().service));
  }

  // A second process holds config.dbf open, as another workstation would. The exit then asks one
  // question and not two, since the backup is offered to the last workstation only.
  void another_workstation_on_the_folder_means_no_backup_question() {
    prepare_checked_folder();
    QProcess holder;
    holder.start(QStringLiteral(SHELL_HOLDER), {at("config.dbf")});
    QVERIFY(holder.waitForStarted());
    QVERIFY(holder.waitForReadyRead(20000));
    // The run must not start before the table is really held, so the test waits for the holder to
    // say so; a started process alone does not show that.
    QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
    {
      // The script has a block of its own, so it is gone before the second one is made below.
      velmo::MessageScript script;
      script.answer(Answer::ok);
      run([&](velmo::main_app& app) {
        QVERIFY(app.cursors().all_open());  // shared use goes on beside the other workstation
        menu_action(app.window(), {"종료", "종료"})->trigger();
      });
      QCOMPARE(int(script.asked().size()), 1);
    }
    // Closing its input is the signal for the holder to end. Waiting for the process makes sure
    // its hold on the table is released before the second run.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(20000));
    {
      // Now this is the last workstation: the backup is offered.
      velmo::MessageScript script;
      script.answer(Answer::ok).answer(Answer::cancel);
      run([&](velmo::main_app& app) { menu_action(app.window(), {"종료", "종료"})->trigger(); });
      QCOMPARE(int(script.asked().size()), 2);
      QCOMPARE(script.asked()[1].text, QString("자료를 백업저장 할까요?"));
    }
  }

  // Opening the tables fails on the missing tel.dbf, which raises errorn and opens the service
  // screen; the check then makes the table again and the start goes on. The error stays counted
  // after the repair, so a single answer is queued.
  void failing_table_at_start_runs_the_mode_1_check_after_the_splash() {
    prepare_checked_folder();
    QVERIFY(QFile::remove(at("basedata/tel.dbf")));
    QFile::remove(at("basedata/tel.cdx"));
    velmo::MessageScript script;
    script.answer(Answer::ok);
    run([&](velmo::main_app& app) {
      QVERIFY(app.errorn >= 1);
      QVERIFY(velmo::holds(velmo::screens().service));
      // The check ran when the splash closed: tel is back, the run goes on.
      QVERIFY(QFile::exists(at("basedata/tel.dbf")));
      QVERIFY(app.cursors().all_open());
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(int(script.asked().size()), 1);  // no backup question after an error
  }

  // The row with "restored" is added to the copy in tbackup only, so finding it in config.dbf
  // after the run shows that the table was replaced by that copy.
  void restore_marker_brings_back_the_saved_settings_table() {
    prepare_checked_folder();
    QDir(dir).mkpath("tbackup");
    QVERIFY(QFile::copy(at("config.dbf"), at("tbackup/config.dbf")));
    {
      // The block and the explicit close release the copied table before the program starts and
      // needs it.
      auto t = xbase::open_table(at("tbackup/config.dbf").toStdString());
      QVERIFY(t.ok());
      xbase::Cursor c(t.value());
      QVERIFY(c.append_blank().ok());
      QVERIFY(c.set_text("id1", "y ").ok());
      QVERIFY(c.set_text("item2", "restored").ok());
      t.value()->close();
    }
    // An empty file is enough, as its presence is the signal. The start removes it, so the next
    // start does not restore once more.
    QFile(at("configb.dbf")).open(QIODevice::WriteOnly);
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      QVERIFY(!QFile::exists(at("configb.dbf")));
      QVERIFY(velmo::holds(velmo::screens().hall1));
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(velmo::testing::column(at("config.dbf").toStdString(), "item2"),
             (std::vector<std::string>{"restored"}));
  }

  // Pads are compared as one list, so their order and number count too. Entries are only looked up
  // by their path, so an extra entry would not fail here.
  void menu_bar_has_every_pad_and_entry() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      QStringList pads;
      for (QAction* a : app.window()->menuBar()->actions()) pads << a->text();
      QCOMPARE(pads, (QStringList{"주화면", "고객자료", "기초자료", "운영관리", "자료정리", "보너스카드기", "종료"}));
      const QList<QStringList> entries{{"고객자료", "고객자료"}, {"고객자료", "ID찾기"},   {"기초자료", "메뉴표"},
                                       {"기초자료", "직원등록"}, {"기초자료", "우편번호"}, {"운영관리", "경비지출"},
                                       {"운영관리", "결산서"},   {"운영관리", "출퇴근", "출퇴근"},
                                       {"운영관리", "출퇴근", "정산"},
                                       {"자료정리", "Browse"},   {"자료정리", "색인작성"}, {"자료정리", "자료백업"},
                                       {"자료정리", "환경설정"}, {"보너스카드기", "초기화"},
                                       {"보너스카드기", "다시읽기"}, {"종료", "Brenholt"}, {"종료", "업그레이드"},
                                       {"종료", "종료"}};
      for (const QStringList& e : entries) QVERIFY2(menu_action(app.window(), e), qPrintable(e.join(">")));
      // Entries whose screens are not in this build are there but disabled.
      QCOMPARE(menu_action(app.window(), {"운영관리", "결산서"})->isEnabled(), bool(velmo::openers().settlement));
      QVERIFY(menu_action(app.window(), {"자료정리", "색인작성"})->isEnabled());
      QVERIFY(menu_action(app.window(), {"자료정리", "자료백업"})->isEnabled());
      // This entry hands an address to open_url, which run() has replaced, so the list of opened
      // addresses shows the result.
      menu_action(app.window(), {"종료", "Brenholt"})->trigger();
      QCOMPARE(opened, QStringList{velmo::maker_home()});
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
  }

  // The copies are checked while the program still runs, and the backup offered at the exit is
  // declined, so they can only come from the menu command.
  void backup_command_copies_and_brings_the_main_screen_back() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      // A QPointer turns null when its widget is deleted. Held from before the command, it tells a
      // main screen that was closed and made again from one that stayed open.
      QPointer<QWidget> before = velmo::screens().hall1.data();
      menu_action(app.window(), {"자료정리", "자료백업"})->trigger();
      QVERIFY(script.asked().empty());  // no question, no message
      QVERIFY(QFile::exists(at("backup/basedata/member1.dbf")));
      QVERIFY(QFile::exists(at("backup/workdata/card.dbf")));
      QVERIFY(QFile::exists(at("backup/config.ini")));
      QVERIFY(before.isNull());  // the old main screen was closed
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QVERIFY(app.cursors().all_open());
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
  }

  // The table and its index are read before the start and compared after the end, so a rewrite at
  // any point of the run would show, not just one made by the check window.
  void check_from_the_menu_cancelled_touches_nothing() {
    prepare_checked_folder();
    const QByteArray member1 = bytes(at("basedata/member1.dbf"));
    const QByteArray cdx = bytes(at("basedata/member1.cdx"));
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      menu_action(app.window(), {"자료정리", "색인작성"})->trigger();
      QWidget* w = top_level("reindex");
      QVERIFY(w);
      QCOMPARE(app.window()->menuBar()->objectName(), QString("minimal_menu"));
      // The check needs the tables to itself, so the main screen is closed with them; Cancel has
      // to open the tables again before that screen can come back.
      QVERIFY(!velmo::holds(velmo::screens().hall1));
      QVERIFY(!app.cursors().config);  // every table closed while the window is open
      w->findChild<QPushButton*>("cancel")->click();
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      QVERIFY(app.cursors().all_open());
      QVERIFY(velmo::holds(velmo::screens().hall1));
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(bytes(at("basedata/member1.dbf")), member1);
    QCOMPARE(bytes(at("basedata/member1.cdx")), cdx);
  }

  // The blank customer has no shop part, and the check takes it out. Physical rows are counted, so
  // a row merely marked as deleted would still fail the test.
  void check_from_the_menu_runs_on_go() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      QVERIFY(app.cursors().member1->append_blank().ok());  // a customer without a shop part
      menu_action(app.window(), {"자료정리", "색인작성"})->trigger();
      QWidget* w = top_level("reindex");
      QVERIFY(w);
      w->findChild<QPushButton*>("go")->click();
      // The check runs inside the click, so the window is already gone here and no waiting is
      // needed.
      QVERIFY(!top_level("reindex"));
      QVERIFY(velmo::holds(velmo::screens().hall1));
      QCOMPARE(app.window()->menuBar()->objectName(), QString("main_menu"));
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(velmo::testing::physical_rows(at("basedata/member1.dbf").toStdString()), 0u);
  }

  // The exit of the minimal menu skips the exit question, so the one queued answer goes to the
  // backup question. The open check window must be closed on the way out.
  void minimal_menu_exit_ends_at_once_and_still_offers_the_backup() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      menu_action(app.window(), {"자료정리", "색인작성"})->trigger();
      QCOMPARE(app.window()->menuBar()->objectName(), QString("minimal_menu"));
      QAction* exit = menu_action(app.window(), {"&Exit"});
      QVERIFY(exit);
      QVERIFY(menu_action(app.window(), {"&Help"}));
      exit->trigger();
      QVERIFY(app.loop_ended());
    });
    QCOMPARE(int(script.asked().size()), 1);
    QCOMPARE(script.asked()[0].text, QString("자료를 백업저장 할까요?"));
    QVERIFY(!top_level("reindex"));
  }

  // The real screens are replaced by plain widgets and counters, which tests the rules of the menu
  // alone: which entry opens a new window, which one shows the old one, and which closes the rest.
  void single_windows_from_the_menu() {
    prepare_checked_folder();
    int records = 0, expenses = 0, settlements = 0, terminal_checks = 0;
    velmo::openers().card_init = [&] { ++terminal_checks; };
    // Does what the menu relies on in a real screen: it puts the window into its screen global and
    // has it deleted on closing, so the global empties itself.
    auto single = [](QPointer<QWidget>& global, const char* name) {
      auto* w = new QWidget;
      w->setObjectName(name);
      w->setAttribute(Qt::WA_DeleteOnClose);
      global = w;
      w->show();
    };
    velmo::openers().customer_search = [&] {
      ++records;
      single(velmo::screens().member11, "member11");
    };
    velmo::openers().daily_expense = [&] {
      ++expenses;
      single(velmo::screens().oexp1, "lexp1");
    };
    velmo::openers().settlement = [&] {
      ++settlements;
      single(velmo::screens().lstl, "lsettle");
    };
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      // "ID찾기" twice leaves one customer search window, the newer one.
      menu_action(app.window(), {"고객자료", "ID찾기"})->trigger();
      QPointer<QWidget> first = velmo::screens().member11.data();
      menu_action(app.window(), {"고객자료", "ID찾기"})->trigger();
      // Two calls with the first window gone mean that the old search was closed and a new one
      // made.
      QCOMPARE(records, 2);
      QVERIFY(first.isNull());
      QVERIFY(velmo::holds(velmo::screens().member11));
      // "경비지출" twice shows the same expense window.
      menu_action(app.window(), {"운영관리", "경비지출"})->trigger();
      QPointer<QWidget> expense = velmo::screens().oexp1.data();
      menu_action(app.window(), {"운영관리", "경비지출"})->trigger();
      // Still one call after the second command: the window that is open is brought forward and
      // the opener is not used again.
      QCOMPARE(expenses, 1);
      QCOMPARE(velmo::screens().oexp1.data(), expense.data());
      // "결산서" closes every window, the main screen included.
      menu_action(app.window(), {"운영관리", "결산서"})->trigger();
      QCOMPARE(settlements, 1);
      QVERIFY(expense.isNull());
      QVERIFY(!velmo::holds(velmo::screens().member11));
      QVERIFY(!velmo::holds(velmo::screens().hall1));
      QVERIFY(velmo::holds(velmo::screens().lstl));
      // The terminal entries do nothing while no main screen is open; "주화면" brings it back.
      menu_action(app.window(), {"보너스카드기", "초기화"})->trigger();
      QCOMPARE(terminal_checks, 0);
      menu_action(app.window(), {"주화면"})->trigger();
      QVERIFY(velmo::holds(velmo::screens().hall1));
      menu_action(app.window(), {"보너스카드기", "초기화"})->trigger();
      QCOMPARE(terminal_checks, 1);
      menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    // The openers are global and refer to counters of this function, so they must be emptied
    // before it returns, or a later test could call into variables that no longer exist.
    velmo::openers() = velmo::Openers{};
    QCOMPARE(int(script.asked().size()), 2);
  }

  // The topic comes from where help is asked for: the menu shows topic 0, and F1 in the check
  // window shows 2630. Both use one window, whose page changes, so the pointer taken first stays
  // valid to the end.
  void help_shows_topic_0_and_topic_2630() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      menu_action(app.window(), {"자료정리", "색인작성"})->trigger();
      menu_action(app.window(), {"&Help"})->trigger();
      auto* help = qobject_cast<QTextBrowser*>(top_level("help"));
      QVERIFY(help);
      QVERIFY(help->source().toLocalFile().endsWith("help/0.html"));
      QVERIFY(help->toPlainText().contains(QString::fromUtf8("Velmo 도움말")));
      QTest::keyClick(top_level("reindex"), Qt::Key_F1);
      QCOMPARE(qobject_cast<QTextBrowser*>(top_level("help")), help);  // one help window
      QVERIFY(help->source().toLocalFile().endsWith("help/2630.html"));
      QVERIFY(help->toPlainText().contains(QString::fromUtf8("색인작성")));
      app.show_help(4711);  // a topic without a page shows the general page
      QVERIFY(help->source().toLocalFile().endsWith("help/0.html"));
      menu_action(app.window(), {"&Exit"})->trigger();
    });
  }

  // The telephone number and the web address each add their own piece to the caption: "1644-0190"
  // alone gives "Velmora A/S:1644-0190", and an address alone stands in brackets. With neither,
  // the usual caption remains.
  void normal_start_takes_the_caption_from_the_support_lines() {
    prepare_checked_folder();
    struct Case {
      QByteArray tel, web;
      QString caption;
    };
    const QList<Case> cases{{"02-555-0190", "www.support.example", "Velmora A/S:02-555-0190[www.support.example]"},
                            {"", "www.support.example", "[www.support.example]"},
                            {"1644-0190", "", "Velmora A/S:1644-0190"},
                            {"", "", velmo::main_caption()}};
    for (const Case& c : cases) {
      // The four runs share one folder, so lines left by the case before must go first.
      QFile::remove(at("config.ini"));
      velmo::ini::write(at("config.ini"), "A/S", "Tel", c.tel);
      velmo::ini::write(at("config.ini"), "A/S", "Web", c.web);
      velmo::MessageScript script;
      script.answer(Answer::ok).answer(Answer::cancel);
      QString caption;
      run([&](velmo::main_app& app) {
        // Kept for a check after the run: a failed comparison in here would return before the exit
        // command and leave the loop to the 30-second guard.
        caption = app.window()->windowTitle();
        menu_action(app.window(), {"종료", "종료"})->trigger();
      });
      QCOMPARE(caption, c.caption);
    }
  }

  // Closing the window counts as the decision to leave, so the exit question is skipped, but the
  // exit still goes through its usual steps up to the backup question.
  void closing_the_main_window_leaves_in_order() {
    prepare_checked_folder();
    velmo::MessageScript script;
    script.answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      app.window()->close();
      QVERIFY(app.loop_ended());
    });
    QCOMPARE(int(script.asked().size()), 1);  // only the backup question
  }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(ShellApp)
#include "app_test.moc"
