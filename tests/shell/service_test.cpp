// The error report window and its file exchange with an FTP server on
// 127.0.0.1: the commands built from the path box and the slot, the file
// that arrives on the server or comes back, refusals, a silent server,
// names that would leave the slot's folder, and the window's own rules
// (height, width for long messages, the program's path cutting, delete).
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "common/program_folder.h"
#include "common/ui/message.h"
#include "net_servers.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "shell/error_report.h"
#include "shell/screens.h"
#include "shell/support_transfer.h"

using velmo::Answer;
using velmo::FtpClient;
using velmo::FtpCommand;
using velmo::testing::FtpServer;

namespace {

// The marker for a file that cannot be opened keeps a missing file distinct from an empty one in a
// comparison.
QByteArray bytes(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Creates the missing parent folders. The file is closed on return, so its content can be read
// straight away. A failed QVERIFY here marks the test as failed but leaves only this helper, not
// the test that called it.
void put_file(const QString& file, const QByteArray& content) {
  QDir().mkpath(QFileInfo(file).path());
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(content);
}

// The resident memory of this process, in kB.
qint64 resident_kb() {
  // This file exists on Linux. Where it cannot be opened the result is 0 for each reading, so the
  // growth computed from two readings is 0 as well.
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  return 0;
}

}  // namespace

// Each test function, and each data row, starts with two empty folders made by init(): at() gives
// paths in the program's folder, on_server() paths in the folder that FtpServer serves. Tests of a
// transfer put a file on one side, run the exchange and compare it with the other side.
class ServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> local;   // the program folder
  std::unique_ptr<QTemporaryDir> remote;  // the server's folder
  // The current directory belongs to the whole process, so it is kept here and put back after each
  // test.
  QString old_dir;

  QString at(const QString& rel) const { return QDir(local->path()).filePath(rel); }
  QString on_server(const QString& rel) const { return QDir(remote->path()).filePath(rel); }

  // User and password are the defaults of FtpServer. The port has to be asked of the running
  // server, as the system chose it.
  velmo::FtpLogin login(const FtpServer& server) const {
    velmo::FtpLogin l;
    l.host = "127.0.0.1";
    l.port = server.port();
    l.user = "support";
    l.password = "s3cret";
    return l;
  }

 private slots:
  void init() {
    // Assigning a new folder deletes the one of the test before, which is why cleanup() has
    // already moved the current directory out of it.
    local = std::make_unique<QTemporaryDir>();
    remote = std::make_unique<QTemporaryDir>();
    old_dir = QDir::currentPath();
    QVERIFY(velmo::set_program_folder(local->path()));
    // Program folder and current directory are the same scratch folder, so a relative path leads
    // there by either way.
    QDir::setCurrent(local->path());
  }
  // Qt Test calls this after a failed test too, so one failure does not leave the next test in the
  // wrong directory.
  void cleanup() { QDir::setCurrent(old_dir); }

  // An empty `put` or `get` means that no command may be built from the path. The folder on the
  // server is "send" for files going out and "reci" for files coming back.
  void commands_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("put");
    QTest::addColumn<QString>("get");
    // The local side keeps the path as given, with its backslashes, while the server's side gets
    // only the last part, "member1.dbf", below the folder of the slot.
    QTest::newRow("slot 7") << "shop\\basedata\\member1.dbf" << 7
                            << "put shop\\basedata\\member1.dbf service/dornex/7/send/member1.dbf"
                            << "get service/dornex/7/reci/member1.dbf shop\\basedata\\member1.dbf";
    QTest::newRow("slot 1") << "basedata\\member1.dbf" << 1
                            << "put basedata\\member1.dbf service/dornex/1/send/member1.dbf"
                            << "get service/dornex/1/reci/member1.dbf basedata\\member1.dbf";
    QTest::newRow("plain name, slot 99") << "config.ini" << 99 << "put config.ini service/dornex/99/send/config.ini"
                                         << "get service/dornex/99/reci/config.ini config.ini";
    // A "/" path keeps only its last part as the name on the server.
    QTest::newRow("slashes") << "basedata/../../x.dbf" << 2 << "put basedata/../../x.dbf service/dornex/2/send/x.dbf"
                             << "get service/dornex/2/reci/x.dbf basedata/../../x.dbf";
    // Nothing is left after the last separator, so there is no name to use on the server.
    QTest::newRow("ends in a separator") << "basedata\\" << 1 << "" << "";
    // The last part would be "..", which on the server means the folder above the slot's "send" or
    // "reci".
    QTest::newRow("dot dot") << "basedata\\.." << 1 << "" << "";
    // FTP commands end at a line break, so this path would put a second command, "DELE x", on the
    // control connection.
    QTest::newRow("line break") << "a.dbf\r\nDELE x" << 1 << "" << "";
  }
  void commands() {
    QFETCH(QString, path);
    QFETCH(int, slot);
    QFETCH(QString, put);
    QFETCH(QString, get);
    const auto s = velmo::send_command(path, slot);
    const auto r = velmo::receive_command(path, slot);
    // A refused path gives no command object; it is turned into an empty text to match the empty
    // columns.
    QCOMPARE(s ? s->text() : QString(), put);
    QCOMPARE(r ? r->text() : QString(), get);
  }

  void program_paths_are_cut_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("box");
    // The cut falls behind "marwick" and its separator, and what follows goes into the box.
    QTest::newRow("marwick") << "c:\\marwick\\shop\\basedata\\member1.dbf" << "shop\\basedata\\member1.dbf";
    QTest::newRow("dornex") << "d:\\dornex\\basedata\\card.dbf" << "basedata\\card.dbf";
    // "marwick" is looked for first although "dornex" stands earlier in the path. The other order
    // would leave "marwick\a.dbf".
    QTest::newRow("marwick before dornex") << "c:\\dornex\\marwick\\a.dbf" << "a.dbf";
    // The first "marwick" is cut, so the second one stays as part of the result.
    QTest::newRow("first occurrence") << "c:\\marwick\\marwick\\a.dbf" << "marwick\\a.dbf";
    QTest::newRow("neither") << "c:\\data\\a.dbf" << "c:\\data\\a.dbf";
    // The folder name must be followed directly by a separator; "marwicka" merely begins with it
    // and is left alone.
    QTest::newRow("name without separator") << "c:\\marwicka\\a.dbf" << "c:\\marwicka\\a.dbf";
    QTest::newRow("slashes") << "/home/x/marwick/shop/a.dbf" << "shop/a.dbf";
  }
  void program_paths_are_cut() {
    QFETCH(QString, path);
    QFETCH(QString, box);
    velmo::service w("x,1", 1, "m", velmo::FtpLogin{});
    // set_path() does the cutting. Keys typed into the box, as below, go past it, so the same kind
    // of path stays whole.
    w.set_path(path);
    QCOMPARE(w.path_box()->text(), box);
    // Typed by hand, a path is used as typed.
    w.path_box()->clear();
    QTest::keyClicks(w.path_box(), "c:\\marwick\\a.dbf");
    QCOMPARE(w.path_box()->text(), QString("c:\\marwick\\a.dbf"));
  }

  void window_values_height_and_width() {
    velmo::service w("dbopen,212", 1705, "짧은 내용", velmo::FtpLogin{});
    QCOMPARE(w.windowTitle(), QString("오류가 발견되었습니다."));
    QCOMPARE(w.value_label("place")->text(), QString("dbopen,212"));
    QCOMPARE(w.value_label("number")->text(), QString("1705"));
    QCOMPARE(w.value_label("message")->text(), QString("짧은 내용"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.height(), 215);
    QCOMPARE(w.width(), velmo::service::kDesignedWidth);
    QTest::mouseClick(w.button("support"), Qt::LeftButton);
    // Opening the support panel adds 135 pixels to the 215 of the closed window.
    QCOMPARE(w.height(), 350);
    const QString long_text = QString("파일을 열 수 없습니다 ").repeated(8);
    velmo::service wide("x,1", 1, long_text, velmo::FtpLogin{});
    const int label = wide.value_label("message")->sizeHint().width();
    // Makes sure that the text is long enough with the fonts of this machine; otherwise the width
    // check below would prove nothing.
    QVERIFY(label > 490);
    // The window takes the label's width plus 120 pixels for the rest: a label of 500 gives a
    // window of 620.
    QCOMPARE(wide.width(), label + 120);
    // Messages of 400 to 490 pixels were cut at the designed width: every
    // message that does not fit beside the captions widens the window.
    QString middle = QString("숫자가 필드에 들어가지 않습니다.");
    // This window only lends the font of its label. The loop adds one syllable at a time until the
    // text measures at least 450 pixels, so the length suits whatever font is installed.
    velmo::service probe("x,1", 1, middle, velmo::FtpLogin{});
    while (probe.value_label("message")->fontMetrics().horizontalAdvance(middle) < 450) middle += QString("가");
    velmo::service cut("x,1", 39, middle, velmo::FtpLogin{});
    const int middle_width = cut.value_label("message")->sizeHint().width();
    // The text has to land between the two limits, or the case described above would not be the
    // one tested.
    QVERIFY(middle_width > 400 && middle_width <= 490);
    QCOMPARE(cut.width(), middle_width + 120);
    // The technical detail on a line of its own: the report is one line
    // taller, the panel as well.
    velmo::service two("x,1", 39, "숫자가 필드에 들어가지 않습니다.\n[invalid argument: field PRICE]", velmo::FtpLogin{});
    const int line = two.value_label("message")->fontMetrics().height();
    if (qEnvironmentVariableIsSet("VELMO_SCREENSHOT_DIR"))
      two.grab().save(qEnvironmentVariable("VELMO_SCREENSHOT_DIR") + "/service-two-lines.png");
    // What the second line adds to the height of a window with a one-line message, 215.
    const int extra = two.height() - 215;
    // The added height may fall up to 2 pixels short of the font's line height.
    QVERIFY(extra >= line - 2);
    QTest::mouseClick(two.button("support"), Qt::LeftButton);
    // The panel adds the same 135 pixels as before, so the extra line is not lost when it opens.
    QCOMPARE(two.height(), 350 + extra);
  }

  void one_report_at_a_time() {
    QWidget* first = velmo::show_error_report("a,1", 1, "one");
    QPointer<QWidget> first_guard = first;
    QWidget* second = velmo::show_error_report("b,2", 2, "two");
    // No event loop has run since the second call, so the first window must have been deleted
    // during that call and not merely scheduled for deletion.
    QVERIFY(!first_guard);
    QCOMPARE(velmo::screens().service.data(), second);
    second->close();
    // A window that deletes itself on closing does so through a posted event. With no event loop
    // running here, those events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!velmo::screens().service);
  }

  void login_is_a_setting() {
    QVERIFY(velmo::ini::write(velmo::settings::config_ini(), "A/S", "FtpUser", "shop42"));
    QVERIFY(velmo::ini::write(velmo::settings::config_ini(), "A/S", "FtpPass", "pw42"));
    const velmo::FtpLogin l = velmo::support_login();
    QCOMPARE(l.user, QByteArray("shop42"));
    QCOMPARE(l.password, QByteArray("pw42"));
    // The host was not written above, so it has to come from somewhere other than these two
    // entries.
    QVERIFY(!l.host.isEmpty());
  }

  // --- against the server -------------------------------------------------

  void send_and_receive_through_the_window() {
    FtpServer server(remote->path());
    // The length 15 is given because the text contains a zero byte, at which it would otherwise
    // end. The bytes 00, 01 and ff would show a conversion to text on the way, and the 200000 that
    // follow make the file too large for one small read.
    put_file(at("basedata/member1.dbf"), QByteArray("member rows \x00\x01\xff", 15) + QByteArray(200000, 'm'));
    velmo::MessageScript script;
    script.answer(Answer::ok).answer(Answer::ok);
    velmo::service w("x,1", 1, "m", login(server));
    w.show_panel();
    w.set_path("c:\\marwick\\basedata\\member1.dbf");
    w.slot_box()->setValue(7);
    QTest::mouseClick(w.button("send"), Qt::LeftButton);
    // The command is known right after the click, while the transfer itself still has to run in
    // the event loop.
    QCOMPARE(w.last_command(), QString("put basedata\\member1.dbf service/dornex/7/send/member1.dbf"));
    // The message is the sign that the transfer is over. QTRY keeps the event loop turning
    // meanwhile, which the server needs as well, since it lives in the same thread.
    QTRY_COMPARE_WITH_TIMEOUT(int(script.asked().size()), 1, 10000);
    QCOMPARE(script.last().text, QString("File [basedata\\member1.dbf]를 전송하였습니다."));
    QCOMPARE(script.last().title, QString("Quellax"));
    // Success carries a time-out of 3000 ms; the messages checked in failures() carry 0.
    QCOMPARE(script.last().timeout_ms, 3000);
    QCOMPARE(bytes(on_server("service/dornex/7/send/member1.dbf")), bytes(at("basedata/member1.dbf")));
    QVERIFY(server.commands.contains("TYPE I"));

    // Receiving replaces the local file with the server's.
    put_file(on_server("service/dornex/7/reci/member1.dbf"), "from support");
    QTest::mouseClick(w.button("receive"), Qt::LeftButton);
    QCOMPARE(w.last_command(), QString("get service/dornex/7/reci/member1.dbf basedata\\member1.dbf"));
    QTRY_COMPARE_WITH_TIMEOUT(int(script.asked().size()), 2, 10000);
    QCOMPARE(script.last().text, QString("File [basedata\\member1.dbf]를 수신받았습니다."));
    // The old local file had 200015 bytes and the new one has 12, so an exact match also shows
    // that no rest of the old content remains.
    QCOMPARE(bytes(at("basedata/member1.dbf")), QByteArray("from support"));
  }

  void empty_path_does_nothing() {
    FtpServer server(remote->path());
    velmo::MessageScript script;
    velmo::service w("x,1", 1, "m", login(server));
    for (const char* b : {"send", "receive", "delete"}) QTest::mouseClick(w.button(b), Qt::LeftButton);
    // A transfer started by mistake would need the event loop to reach the server, so it gets 50
    // ms to show itself before the checks.
    QTest::qWait(50);
    QVERIFY(script.asked().empty());
    QVERIFY(server.commands.isEmpty());
    QVERIFY(w.last_command().isEmpty());
  }

  // Failures: the message names the number, the step and the line; a
  // failed receive leaves the local file as it was.
  void failures_data() {
    // 530 and 550 are replies of the FTP server. 12002 and 12000 are not sent by it; they come
    // from the client's side, when no reply or no connection is to be had.
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("step");
    QTest::newRow("wrong password") << "password" << "530" << "PASS";
    QTest::newRow("missing on the server") << "missing" << "550" << "RETR";
    QTest::newRow("silent server") << "silent" << "12002" << "RETR";
    QTest::newRow("nobody listens") << "refused" << "12000" << "connect";
  }
  void failures() {
    QFETCH(QString, case_name);
    QFETCH(QString, number);
    QFETCH(QString, step);
    FtpServer server(remote->path());
    velmo::FtpLogin l = login(server);
    if (case_name == "password") l.password = "wrong";
    if (case_name == "silent") server.silent_transfer = true;
    if (case_name == "refused") {
      // Listening for a moment yields a port that was free; after close() nobody listens there and
      // the connection is refused.
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      l.port = probe.serverPort();
      probe.close();
    }
    // In the other cases the file is there, so the failure cannot come from a missing file.
    if (case_name != "missing") put_file(on_server("service/dornex/1/reci/card.dbf"), "server copy");
    put_file(at("basedata/card.dbf"), "local copy");
    velmo::MessageScript script;
    script.answer(Answer::ok);
    velmo::service w("x,1", 1, "m", l);
    // Shortened so that the silent server fails after half a second, well inside the 10 seconds
    // waited below.
    w.transfer().step_timeout_ms = 500;
    w.path_box()->setText("basedata\\card.dbf");
    QTest::mouseClick(w.button("receive"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(script.asked().size()), 1, 10000);
    const QString text = script.last().text;
    // For a wrong password the message begins "통신실패[530/PASS/"; the third part depends on the case
    // and is not compared.
    QVERIFY2(text.startsWith("통신실패[" + number + "/" + step + "/"), qPrintable(text));
    // Something must follow the closing bracket, so the message is more than the codes.
    QVERIFY(!text.endsWith("]"));
    QVERIFY(!text.contains("s3cret") && !text.contains("wrong"));
    QCOMPARE(script.last().timeout_ms, 0);
    QCOMPARE(script.last().title, QString("Quellax"));
    // The local file must not be emptied or replaced before the download has succeeded.
    QCOMPARE(bytes(at("basedata/card.dbf")), QByteArray("local copy"));
    QVERIFY(!w.transfer().busy());
  }

  // The server's PASV reply names another host; the data goes to the host
  // of the control connection all the same.
  void data_connection_stays_with_the_server() {
    FtpServer server(remote->path());
    // Only the address is replaced, the port in the reply stays right. A client that believed the
    // address would not reach the listener, and the file would not arrive.
    server.pasv_host = "10,255,255,1";
    // Covers the greeting of a single line; the other tests keep the server's default of several
    // lines.
    server.greeting_multiline = false;
    put_file(at("a.txt"), "hello");
    FtpClient c(login(server));
    QSignalSpy done(&c, &FtpClient::finished);
    QSignalSpy failed(&c, &FtpClient::error);
    QVERIFY(c.execute(*velmo::send_command("a.txt", 3)));
    // The first transfer has not ended, as no event loop has run since. The second call is refused
    // and must not disturb the one under way.
    QVERIFY(!c.execute(*velmo::send_command("a.txt", 4)));  // one at a time
    // Waiting for the sum of both signals ends the wait on failure too, instead of letting it run
    // for the full 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(done.size() + failed.size(), 1, 10000);
    QCOMPARE(done.size(), 1);
    QCOMPARE(bytes(on_server("service/dornex/3/send/a.txt")), QByteArray("hello"));
    // The password went only as PASS.
    int with_password = 0;
    for (const QByteArray& line : server.commands)
      if (line.contains("s3cret")) ++with_password;
    // The list holds every line the server received, so a count of 1 rules out the password in
    // another command.
    QCOMPARE(with_password, 1);
    QVERIFY(server.commands.contains("PASS s3cret"));
  }

  // TLS is asked for first; a server that refuses it gets the transfer in
  // the clear, and the log says so (without the password).
  void tls_first_and_the_fallback_logged() {
    FtpServer server(remote->path());
    put_file(at("a.txt"), "hello");
    FtpClient c(login(server));
    QSignalSpy done(&c, &FtpClient::finished);
    QSignalSpy logged(&c, &FtpClient::logged);
    QVERIFY(c.execute(*velmo::send_command("a.txt", 2)));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    QVERIFY(!server.commands.isEmpty());
    // The server answers this with 530, as nobody has logged in yet, and the client then goes on
    // without TLS.
    QCOMPARE(server.commands.first(), QByteArray("AUTH TLS"));
    QCOMPARE(logged.size(), 1);
    const QString line = logged.at(0).at(0).toString();
    QVERIFY2(line.contains("TLS") && line.contains("암호화하지 않은"), qPrintable(line));
    QFile log(at("support.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The same line that went out with the signal must be in the log file, stored as UTF-8.
    QVERIFY(text.contains(line.toUtf8()));
    QVERIFY(!text.contains("s3cret"));
  }

  // A reply line without its end: memory stays bounded, the transfer fails
  // (refused as unreadable at once, or by the time-out when the line comes
  // a byte at a time), and the window says so in Korean.
  void endless_reply_line_fails_in_bounded_memory_data() {
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<QString>("number");
    QTest::newRow("as fast as it goes") << false << "12001";
    QTest::newRow("a byte at a time") << true << "12002";
  }
  void endless_reply_line_fails_in_bounded_memory() {
    QFETCH(bool, trickle);
    QFETCH(QString, number);
    velmo::testing::EndlessReplyServer server(trickle);
    velmo::FtpLogin l;
    l.host = "127.0.0.1";
    l.port = server.port();
    l.user = "support";
    l.password = "s3cret";
    put_file(at("basedata/card.dbf"), "local copy");
    velmo::MessageScript script;
    script.answer(Answer::ok);
    velmo::service w("x,1", 1, "m", l);
    // In the trickle case a byte arrives every 50 ms. The limit must therefore run for the whole
    // step: if each byte started it afresh, 2000 ms of silence would never come about.
    w.transfer().step_timeout_ms = 2000;
    // Taken after the server and the window exist, so their own memory does not count as growth.
    const qint64 rss_before = resident_kb();
    qint64 rss_most = rss_before;
    w.path_box()->setText("basedata\\card.dbf");
    QTest::mouseClick(w.button("receive"), Qt::LeftButton);
    // At most 300 rounds of 50 ms, about 15 seconds. The wait is done by hand, not by QTRY, so
    // that memory can be sampled in each round.
    for (int i = 0; i < 300 && script.asked().empty(); ++i) {
      QTest::qWait(50);
      rss_most = std::max(rss_most, resident_kb());
    }
    QCOMPARE(int(script.asked().size()), 1);
    const QString text = script.last().text;
    // The step is still "connect", because the greeting has to be complete before the first
    // command is sent.
    QVERIFY2(text.startsWith("통신실패[" + number + "/connect/"), qPrintable(text));
    // The limit is 48 MiB, counted in kB. The unsent megabyte of the server is part of it, since
    // both ends live in this process.
    QVERIFY2(rss_most - rss_before < 48 * 1024, qPrintable(QString::number(rss_most - rss_before)));
    QCOMPARE(bytes(at("basedata/card.dbf")), QByteArray("local copy"));
  }

  void missing_local_file_is_a_failure() {
    FtpServer server(remote->path());
    FtpClient c(login(server));
    QSignalSpy failed(&c, &FtpClient::error);
    QVERIFY(c.execute(*velmo::send_command("nothere.dbf", 1)));
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QCOMPARE(failed.at(0).at(0).toInt(), 12003);
    // The local file is looked at first, so the server has seen no command when the failure is
    // reported.
    QVERIFY(server.commands.isEmpty());
  }

  void delete_asks_and_deletes_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("gone");
    QTest::newRow("ok") << true << int(Answer::ok) << true;
    QTest::newRow("cancel") << true << int(Answer::cancel) << false;
    // `gone` is true here simply because the file was not there to begin with.
    QTest::newRow("no file") << false << int(Answer::ok) << true;
  }
  void delete_asks_and_deletes() {
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, gone);
    if (exists) put_file(at("temp/old.txt"), "x");
    velmo::MessageScript script;
    // The first answer is for the question whether to delete, the second for the message that
    // reports it done. After a cancel the second one stays unused.
    script.answer(Answer(answer)).answer(Answer::ok);
    velmo::service w("x,1", 1, "m", velmo::FtpLogin{});
    w.path_box()->setText("temp\\old.txt");
    QTest::mouseClick(w.button("delete"), Qt::LeftButton);
    // Checked without waiting: the click returns after the question has been answered and the file
    // dealt with.
    QCOMPARE(!QFile::exists(at("temp/old.txt")), gone);
    if (!exists) {
      // With no file to delete, the user is not even asked.
      QVERIFY(script.asked().empty());
      return;
    }
    // Cancel is the preselected button, so a hasty Enter does not delete the file.
    QCOMPARE(script.asked().front().preselected(), Answer::cancel);
    if (answer == int(Answer::ok)) {
      QCOMPARE(int(script.asked().size()), 2);
      QCOMPARE(script.last().text, QString("File [temp\\old.txt]를 삭제하였습니다."));
      QCOMPARE(script.last().timeout_ms, 3000);
    } else {
      QCOMPARE(int(script.asked().size()), 1);
    }
  }

  void structure_view_shows_the_named_table() {
    const QString shared = qEnvironmentVariable("VELMO_PROGRAM_DIR");
    // Needs VELMO_PROGRAM_DIR to name a folder with install/menulist.dbf. QFile::copy() does not
    // overwrite and returns false if the target exists, which the second half of the condition
    // accepts.
    QVERIFY(QFile::copy(QDir(shared).filePath("install/menulist.dbf"), at("menulist.dbf")) ||
            QFile::exists(at("menulist.dbf")));
    velmo::service w("x,1", 1, "m", velmo::FtpLogin{});
    w.path_box()->setText("menulist.dbf");
    QTest::mouseClick(w.button("structure"), Qt::LeftButton);
    QWidget* view = nullptr;
    // The view is looked for among the top-level windows by its object name. Visibility is checked
    // too, because a closed window can stay in the list until it is deleted.
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "wmodify" && t->isVisible()) view = t;
    QVERIFY(view);
    QCOMPARE(view->windowTitle(), QString("Windos for Modify"));
    auto* grid = view->findChild<QAbstractItemView*>("grid");
    QVERIFY(grid);
    QVERIFY(grid->model()->rowCount() > 0);
    // The cells must be editable, so the view is more than a display.
    QVERIFY(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);
    const QString out = qEnvironmentVariable("VELMO_SERVICE_PNG");
    // Writes a picture of the window only when the variable names a file; the checks do not depend
    // on it.
    if (!out.isEmpty()) {
      w.show_panel();
      w.show();
      w.grab().save(out);
    }
    // Closed before the second half, so that the search below cannot find this view again.
    view->close();

    w.path_box()->setText("nothing.dbf");
    QTest::mouseClick(w.button("structure"), Qt::LeftButton);
    view = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->objectName() == "wmodify" && t->isVisible()) view = t;
    QVERIFY(view);
    // A table that does not exist still opens the window, which then carries a label named "none".
    QVERIFY(view->findChild<QLabel*>("none"));
    view->close();
  }
};

QTEST_MAIN(ServiceTest)
#include "service_test.moc"
