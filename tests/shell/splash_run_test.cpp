// Velmo's normal start with the full splash, in a scratch program folder,
// against an HTTP server and an FTP server on 127.0.0.1: the splash animates
// and then opens the main screen; the update reply is handled; an error
// report sends a file to the support server; the run ends through the menu,
// the report or an accepted update; the closing notice goes out.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "common/build_info.h"
#include "common/ui/message.h"
#include "datastore/check/folder.h"
#include "net_servers.h"
#include "settings/ini.h"
#include "shell/app.h"
#include "shell/menu_path.h"
#include "shell/error_report.h"
#include "shell/screens.h"
#include "shell/splash.h"
#include "shell/support_transfer.h"
#include "support/checked_folder.h"
#include "common/cp949.h"
#ifdef SPLASH_RUN_WIRED
#include "wiring.h"
#endif

using velmo::Answer;
using velmo::testing::FtpServer;
using velmo::testing::HttpServer;

namespace {

QWidget* splash_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "splash") return w;
  return nullptr;
}

}  // namespace

class SplashRun : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp;
  QString dir;
  QStringList opened;

  QString at(const QString& rel) const { return QDir(dir).filePath(rel); }

  void ini(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    QVERIFY(velmo::ini::write(at("config.ini"), section, key, value));
  }

  void run(const std::function<void(velmo::main_app&)>& inside) {
    velmo::EntryOptions o;
    o.program_dir = dir;
    o.cuser = "desk1";
    o.before_do = [&](velmo::main_app& app) {
      app.open_url = [this](const QUrl& url) { opened << url.toString(); };
      QTimer::singleShot(0, &app, [&app, &inside] {
        inside(app);
        if (!app.loop_ended()) QTimer::singleShot(30000, &app, [&app] { app.end_loop(); });
      });
    };
    velmo::run_velmo(o);
  }

 private slots:
  void initTestCase() {
#ifdef SPLASH_RUN_WIRED
    velmo::wire_screens();
#endif
    velmo::install_splash();
  }

  void init() {
    tmp = std::make_unique<QTemporaryDir>();
    dir = tmp->path();
    velmo::testing::lay_out_checked_folder(dir);
    QVERIFY(QFile::exists(at("config.dbf")));
    opened.clear();
  }

  // First contact: nothing is asked, the number is stored; the splash hands
  // on to the main screen when its logo has arrived. An error then brings
  // up the report, whose panel sends a file to the support server, and
  // "프로그램 종료" ends the run without the backup question.
  void first_contact_then_report_and_file_to_support() {
    HttpServer web;
    web.answer.body = "Upseq;31;안내;";
    QTemporaryDir server_root;
    FtpServer ftp(server_root.path());
    velmo::splash_options().server = web.url();
    velmo::splash_options().wait_second = [] {};
    ini("ThisShop", "ID", "77");
    ini("A/S", "Tel", "02-333-4444");
    ini("A/S", "Web", "www.support.example");
    ini("A/S", "FtpUser", "support");
    ini("A/S", "FtpPass", "s3cret");
    velmo::MessageScript script;
    script.answer(Answer::ok);  // the "sent" notice
    bool reached = false;
    run([&](velmo::main_app& app) {
      QWidget* s = splash_window();
      QVERIFY(s && s->isVisible());
      QVERIFY(!velmo::holds(velmo::screens().hall1));  // not before the logo has arrived
      QVERIFY(app.window()->windowTitle().startsWith("Velmora A/S:02-333-4444[www.support.example]"));
      QTRY_VERIFY_WITH_TIMEOUT(velmo::holds(velmo::screens().hall1), 30000);
      QVERIFY(s->isHidden());
      QVERIFY(splash_window());  // it lives on, hidden
      QTRY_COMPARE_WITH_TIMEOUT(velmo::ini::read(at("config.ini"), "Information", "Update", 10), QByteArray("31"), 10000);
      QVERIFY(script.asked().empty());

      app.Error(1705, "dbopen", 212, QStringLiteral("파일을 열 수 없습니다."));
      QCOMPARE(app.errorn, 1);
      auto* report = qobject_cast<velmo::service*>(velmo::screens().service.data());
      QVERIFY(report);
      QCOMPARE(report->value_label("place")->text(), QString("dbopen,212"));
      // The FTP server of this test stands in for the preset one.
      velmo::FtpLogin l = velmo::support_login();
      QCOMPARE(l.user, QByteArray("support"));
      l.host = "127.0.0.1";
      l.port = ftp.port();
      delete report;
      report = new velmo::service("dbopen,212", 1705, QStringLiteral("파일을 열 수 없습니다."), l);
      velmo::screens().service = report;
      report->show();
      QTest::mouseClick(report->button("support"), Qt::LeftButton);
      QCOMPARE(report->height(), 350);
      report->set_path("c:\\marwick\\shop\\config.ini");
      QCOMPARE(report->path_box()->text(), QString("shop\\config.ini"));
      report->path_box()->setText("config.ini");
      report->slot_box()->setValue(5);
      QTest::mouseClick(report->button("send"), Qt::LeftButton);
      QTRY_COMPARE_WITH_TIMEOUT(int(script.asked().size()), 1, 10000);
      QCOMPARE(script.last().text, QString("File [config.ini]를 전송하였습니다."));
      QVERIFY(QFile::exists(QDir(server_root.path()).filePath("service/dornex/5/send/config.ini")));
      QTest::mouseClick(report->button("quit"), Qt::LeftButton);
      QVERIFY(app.loop_ended());
      reached = true;
    });
    QVERIFY(reached);
    QCOMPARE(int(script.asked().size()), 1);  // no backup question after an error
    QTRY_VERIFY_WITH_TIMEOUT(web.methods.contains("HEAD"), 10000);
    QCOMPARE(web.targets.last(), QByteArray("/listadd/listadd.aspx?para1=velmo2&para2=77"));
  }

  // A stored number and an offer: OK stores the new number, opens the
  // update list and ends the run at once, without the backup question.
  void accepted_offer_ends_the_run() {
    HttpServer web;
    web.answer.body = velmo::cp949::encode(QStringLiteral("Upseq;15;새 판이 나왔습니다;"));
    velmo::splash_options().server = web.url();
    velmo::splash_options().wait_second = [] {};
    ini("Information", "Update", "0012");
    velmo::MessageScript script;
    script.answer(Answer::ok);
    bool reached = false;
    run([&](velmo::main_app& app) {
      QTRY_VERIFY_WITH_TIMEOUT(app.loop_ended(), 10000);
      QCOMPARE(app.errorn, 10);
      reached = true;
    });
    QVERIFY(reached);
    QCOMPARE(web.targets.value(0), QByteArray("/information/appuplist.aspx?para1=8&para2=12"));
    QCOMPARE(int(script.asked().size()), 1);
    QCOMPARE(script.asked()[0].text, QString("[업그레이드 정보가 있습니다.]\n새 판이 나왔습니다\n<<업그레이드 할까요?>>"));
    QCOMPARE(script.asked()[0].buttons, velmo::Buttons::ok_cancel);
    QCOMPARE(opened, QStringList{velmo::update_list_url()});
    QCOMPARE(velmo::ini::read(at("config.ini"), "Information", "Update", 10), QByteArray("15"));
  }

  // An answer that comes after the splash has hidden itself is offered the
  // same way, over the main screen.
  void late_offer_is_asked_over_the_main_screen() {
    HttpServer web;
    web.answer.kind = velmo::testing::HttpAnswer::Kind::held;
    web.answer.body = "Upseq;40;늦은 안내;";
    web.answer.body = velmo::cp949::encode(QString::fromUtf8(web.answer.body));
    velmo::splash_options().server = web.url();
    velmo::splash_options().wait_second = [] {};
    ini("Information", "Update", "39");
    velmo::MessageScript script;
    script.answer(Answer::ok);
    run([&](velmo::main_app& app) {
      QTRY_VERIFY_WITH_TIMEOUT(velmo::holds(velmo::screens().hall1), 30000);
      QTRY_COMPARE_WITH_TIMEOUT(web.targets.size(), 1, 10000);
      QVERIFY(script.asked().empty());
      web.release();
      QTRY_VERIFY_WITH_TIMEOUT(app.loop_ended(), 10000);
      QCOMPARE(app.errorn, 10);
    });
    QCOMPARE(int(script.asked().size()), 1);
    QCOMPARE(script.asked()[0].text, QString("[업그레이드 정보가 있습니다.]\n늦은 안내\n<<업그레이드 할까요?>>"));
    QCOMPARE(velmo::ini::read(at("config.ini"), "Information", "Update", 10), QByteArray("40"));
    QCOMPARE(opened, QStringList{velmo::update_list_url()});
  }

  // Declined: nothing stored; the main screen comes after the splash and the
  // menu's exit offers the backup as usual.
  void declined_offer_then_exit_through_the_menu() {
    HttpServer web;
    web.answer.body = "Upseq;15;x;";
    velmo::splash_options().server = web.url();
    velmo::splash_options().wait_second = [] {};
    ini("Information", "Update", "12");
    velmo::MessageScript script;
    script.answer(Answer::cancel).answer(Answer::ok).answer(Answer::cancel);
    run([&](velmo::main_app& app) {
      QTRY_VERIFY_WITH_TIMEOUT(velmo::holds(velmo::screens().hall1), 30000);
      QTRY_COMPARE_WITH_TIMEOUT(int(script.asked().size()), 1, 10000);
      QCOMPARE(app.errorn, 0);
      velmo::testing::menu_action(app.window(), {"종료", "종료"})->trigger();
    });
    QCOMPARE(int(script.asked().size()), 3);
    QCOMPARE(script.asked()[2].text, QString("자료를 백업저장 할까요?"));
    QCOMPARE(velmo::ini::read(at("config.ini"), "Information", "Update", 10), QByteArray("12"));
    QVERIFY(opened.isEmpty());
  }
};

QTEST_MAIN(SplashRun)
#include "splash_run_test.moc"
