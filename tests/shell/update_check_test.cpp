// The update check and the splash against an HTTP server on 127.0.0.1:
// what is asked for, what each kind of answer leads to (stored, offered,
// nothing), chunked and broken answers, a silent server, and the splash's
// animation, its closing step and its closing notice.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "common/cp949.h"
#include "common/program_folder.h"
#include "common/ui/message.h"
#include "net_servers.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "shell/splash.h"
#include "shell/update_check.h"

using velmo::Answer;
using velmo::HttpTransfer;
using velmo::UpdateCheck;
using velmo::testing::HttpAnswer;
using velmo::testing::HttpServer;

// Exercises the update check at three depths: a bare HttpTransfer, an UpdateCheck whose hooks only
// count, and the splash window that makes the request when it opens. The ini file in a scratch
// program folder is the state they share, so a test writes its stored number or shop ID there
// before it builds the object under test, and some read the number back afterwards. Most rules are
// tables: a _data slot fills named columns and its partner fetches them by those names. The local
// servers record methods and targets, which shows what was really sent.
Q_DECLARE_METATYPE(HttpAnswer::Kind)

class UpdateCheckTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp;

  // Needs init() to have set the program folder. A failed QVERIFY here marks the test as failed
  // but returns only from this helper, so the calling test still runs on.
  void write_ini(const QByteArray& section, const QByteArray& key, const QByteArray& value) {
    QVERIFY(velmo::ini::write(velmo::settings::config_ini(), section, key, value));
  }

  // What the hooks of one check did. The hooks keep references to it, so a Run must outlive the
  // UpdateCheck; callers declare it first for that reason.
  struct Run {
    int asked = 0;
    QString question;
    int opened = 0;
    int ended = 0;
    int waits = 0;
  };

  // Runs one check against `server` and waits until it has dealt with the answer.
  std::unique_ptr<UpdateCheck> check(HttpServer& server, Run& run, bool ok_answer) {
    UpdateCheck::Hooks h;
    // Plays the user: the answer is fixed beforehand, and only the latest question text is kept.
    h.ask = [&run, ok_answer](const QString& text) {
      ++run.asked;
      run.question = text;
      return ok_answer;
    };
    h.open_update_page = [&run] { ++run.opened; };
    h.end_run = [&run] { ++run.ended; };
    // Counts the pause instead of sleeping, so answers() can tell whether the check got as far as
    // waiting for data.
    h.wait_second = [&run] { ++run.waits; };
    auto c = std::make_unique<UpdateCheck>(server.url(), h);
    // Has to be set before start(). It lets the silent-server rows give up after 1.5 seconds, well
    // inside the 10 seconds waited below.
    c->transfer().transfer_timeout_ms = 1500;
    // Connected before start() so that the signal cannot be missed. wait() counts only signals
    // that arrive while it runs, so handled has to come through the event loop.
    QSignalSpy done(c.get(), &UpdateCheck::handled);
    c->start();
    // Running out of time only warns; the comparisons in the calling test then decide on whatever
    // Run holds.
    if (!done.wait(10000)) qWarning("the check did not finish");
    // Handed back so that the caller can still ask the transfer how it ended; a caller that
    // ignores it destroys the check at once.
    return c;
  }

 private slots:
  // Runs before each test and each data row, so a number stored by one row is never seen by the
  // next.
  void init() {
    // The new folder is made before the old one is released, and releasing the old one removes it
    // from disk.
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(velmo::set_program_folder(tmp->path()));
  }

  void request_addresses_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("para2");
    // An empty value means that the key is not written at all, which is the state of a first
    // contact.
    QTest::newRow("first contact") << QByteArray() << "0";
    QTest::newRow("leading zeros") << QByteArray("0012") << "12";
    QTest::newRow("plain") << QByteArray("15") << "15";
    QTest::newRow("not a number") << QByteArray("abc") << "0";
    // Only the leading digits count: "7x" asks with 7, "0012" with 12, and "abc", having none,
    // with 0 like a first contact.
    QTest::newRow("number then text") << QByteArray("7x") << "7";
  }
  void request_addresses() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, para2);
    if (!stored.isEmpty()) write_ini("Information", "Update", stored);
    HttpServer server;
    // A reply without a separator has no sequence number, so nothing is stored or asked and only
    // the request matters here.
    server.answer.body = "none";
    Run run;
    check(server, run, false);
    // Comparing the whole list also proves that exactly one request was made.
    QCOMPARE(server.methods, QList<QByteArray>{"GET"});
    QCOMPARE(QString::fromLatin1(server.targets.value(0)), "/information/appuplist.aspx?para1=8&para2=" + para2);
  }

  void closing_notice_address() {
    // Nothing is sent in this test; the address only serves as a base for the built URL.
    const QUrl server("http://127.0.0.1:1");
    // An empty ID becomes 0, and blanks around an ID are dropped, as " 123 " shows below.
    QCOMPARE(velmo::closing_notice_url(server, "").toString(QUrl::FullyEncoded),
             QString("http://127.0.0.1:1/listadd/listadd.aspx?para1=velmo2&para2=0"));
    QCOMPARE(velmo::closing_notice_url(server, " 123 ").toString(QUrl::FullyEncoded),
             QString("http://127.0.0.1:1/listadd/listadd.aspx?para1=velmo2&para2=123"));
    // A stored ID cannot add parameters of its own.
    QCOMPARE(velmo::closing_notice_url(server, "1&para3=x").query(QUrl::FullyEncoded),
             QString("para1=velmo2&para2=1%26para3%3Dx"));
  }

  void reply_fields_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("field1");
    // "-" stands for a field that is absent, which must stay distinct from one that is present but
    // empty, as in the ";;;" row.
    QTest::addColumn<QString>("sequence");  // "-" absent
    QTest::addColumn<QString>("message");
    QTest::newRow("offer") << QByteArray("Upseq;15;새 판이 나왔습니다;") << "Upseq" << "15" << "새 판이 나왔습니다";
    // The second and third fields count only when their own closing separator is there. With two
    // separators "15" is complete but "text" is not; with one, even "15" is dropped. The first
    // field needs none: "nothing" comes back whole.
    QTest::newRow("no third separator") << QByteArray("Upseq;15;text") << "Upseq" << "15" << "-";
    QTest::newRow("one separator") << QByteArray("Upseq;15") << "Upseq" << "-" << "-";
    QTest::newRow("none") << QByteArray("nothing") << "nothing" << "-" << "-";
    QTest::newRow("empty fields") << QByteArray(";;;") << "" << "" << "";
    // Only the first 256 bytes count: a third ";" beyond them is not seen.
    QTest::newRow("long message") << QByteArray("Upseq;3;") + QByteArray(300, 'a') + ";" << "Upseq" << "3" << "-";
  }
  void reply_fields() {
    QFETCH(QByteArray, text);
    QFETCH(QString, field1);
    QFETCH(QString, sequence);
    QFETCH(QString, message);
    // The table holds UTF-8 from the source text, while the parser takes CP949 bytes.
    const auto r = velmo::parse_update_reply(velmo::cp949::encode(QString::fromUtf8(text)));
    QCOMPARE(r.field1, field1);
    QCOMPARE(r.sequence.value_or("-"), sequence);
    QCOMPARE(r.message.value_or("-"), message);
  }

  // What each answer leads to, in both modes.
  void answers_data() {
    QTest::addColumn<QByteArray>("stored");  // "" first contact
    // The kind travels as an int and is cast back to the enum in answers().
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");         // the user's answer
    QTest::addColumn<QByteArray>("after");  // Information/Update afterwards
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("ended");
    using K = HttpAnswer::Kind;
    // With no stored number the first field is not looked at: "x" is enough for 21 to be stored,
    // and the user is not asked.
    QTest::newRow("first contact stores") << QByteArray() << int(K::whole) << 200 << QByteArray("x;21;y;") << false
                                          << QByteArray("21") << false << false;
    QTest::newRow("first contact, chunked") << QByteArray() << int(K::chunked) << 200
                                            << QByteArray("Upseq;22;message;") << false << QByteArray("22") << false
                                            << false;
    // The 21 lacks its closing separator, so it is no sequence number and nothing is stored.
    QTest::newRow("first contact, one separator") << QByteArray() << int(K::whole) << 200 << QByteArray("x;21")
                                                  << false << QByteArray() << false << false;
    // The semicolon of "&nbsp;" acts as a separator too, which makes "<b>x</b>" the sequence
    // field; it is not a number and is not stored.
    QTest::newRow("first contact, not a number") << QByteArray() << int(K::whole) << 200
                                                 << QByteArray("&nbsp;<b>x</b>;") << false << QByteArray() << false
                                                 << false;
    // The body is well formed and would store 9, but the status 500 rules it out.
    QTest::newRow("first contact, server error page") << QByteArray() << int(K::whole) << 500 << QByteArray("e;9;e;")
                                                      << false << QByteArray() << false << false;
    QTest::newRow("first contact, closed without answer") << QByteArray() << int(K::close) << 200 << QByteArray()
                                                          << false << QByteArray() << false << false;
    QTest::newRow("first contact, silent server") << QByteArray() << int(K::silent) << 200 << QByteArray() << false
                                                  << QByteArray() << false << false;
    // Accepting replaces the stored 0012 with 15, opens the update page and ends the run.
    QTest::newRow("offer accepted") << QByteArray("0012") << int(K::whole) << 200
                                    << QByteArray("Upseq;15;새 기능이 있습니다;") << true << QByteArray("15") << true
                                    << true;
    QTest::newRow("offer accepted, chunked") << QByteArray("12") << int(K::chunked) << 200
                                             << QByteArray("Upseq;16;새 기능이 있습니다;") << true << QByteArray("16")
                                             << true << true;
    QTest::newRow("offer declined") << QByteArray("12") << int(K::whole) << 200
                                    << QByteArray("Upseq;15;새 기능이 있습니다;") << false << QByteArray("12") << true
                                    << false;
    // Once a number is stored, the first field must be the offer word. The user would say yes
    // here, so an unchanged 12 shows that the question never came.
    QTest::newRow("no offer") << QByteArray("12") << int(K::whole) << 200 << QByteArray("Nothing;15;x;") << true
                              << QByteArray("12") << false << false;
    // Two separators leave the message absent, and an offer without a message is not put to the
    // user.
    QTest::newRow("offer without its message") << QByteArray("12") << int(K::whole) << 200
                                               << QByteArray("Upseq;15;x") << true << QByteArray("12") << false
                                               << false;
    QTest::newRow("offer on a 404 page") << QByteArray("12") << int(K::whole) << 404
                                         << QByteArray("Upseq;15;x;") << true << QByteArray("12") << false << false;
    QTest::newRow("silent server, offer mode") << QByteArray("12") << int(K::silent) << 200 << QByteArray() << true
                                               << QByteArray("12") << false << false;
  }
  void answers() {
    QFETCH(QByteArray, stored);
    QFETCH(int, kind);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QByteArray, after);
    QFETCH(bool, asked);
    QFETCH(bool, ended);
    if (!stored.isEmpty()) write_ini("Information", "Update", stored);
    HttpServer server;
    server.answer.kind = HttpAnswer::Kind(kind);
    server.answer.status = status;
    server.answer.body = velmo::cp949::encode(QString::fromUtf8(body));
    // Declared before the check so that it is destroyed after it, since the hooks refer to it.
    Run run;
    // Kept until the end because the last comparison asks its transfer whether it failed.
    auto c = check(server, run, ok);
    // A key that was never written reads as empty, which is what the rows that store nothing
    // expect.
    QCOMPARE(velmo::ini::read(velmo::settings::config_ini(), "Information", "Update", 10), after);
    QCOMPARE(run.asked > 0, asked);
    QCOMPARE(run.ended, ended ? 1 : 0);
    // One column covers both hooks: the page is opened and the run ended together, once, or
    // neither happens.
    QCOMPARE(run.opened, ended ? 1 : 0);
    if (asked)
      QCOMPARE(run.question, QString("[업그레이드 정보가 있습니다.]\n새 기능이 있습니다\n<<업그레이드 할까요?>>"));
    // A failed request has nothing to wait for.
    QCOMPARE(run.waits > 0, !c->transfer().failed());
  }

  void utf8_answer_is_read_as_utf8() {
    // A stored number puts the check in offer mode; on a first contact the message would never
    // reach the question compared below.
    write_ini("Information", "Update", "1");
    HttpServer server;
    // The charset in the header decides the decoding. Other tests send CP949, so reading these
    // bytes that way would garble the question.
    server.answer.content_type = "text/plain; charset=utf-8";
    server.answer.body = QString("Upseq;2;한글 안내;").toUtf8();
    Run run;
    check(server, run, false);
    QCOMPARE(run.question, QString("[업그레이드 정보가 있습니다.]\n한글 안내\n<<업그레이드 할까요?>>"));
  }

  void long_answer_is_cut_to_what_is_kept() {
    HttpServer server;
    server.answer.kind = HttpAnswer::Kind::chunked;
    server.answer.chunk = 100;
    // 100006 bytes in all, with recognisable fields at the front to show that it is the start that
    // is kept.
    server.answer.body = "a;5;b;" + QByteArray(100000, 'z');
    HttpTransfer t;
    QSignalSpy spy(&t, &HttpTransfer::state_changed);
    QVERIFY(t.execute(QUrl(server.url().toString() + "/x"), "GET"));
    QVERIFY(spy.wait(10000));
    // The first state signalled is already the completed one, so a single wait is enough.
    QCOMPARE(spy.at(0).at(0).toInt(), HttpTransfer::kComplete);
    QVERIFY(!t.failed());
    QByteArray all;
    // get_chunk() carries on where the last call stopped and returns an empty array at the end,
    // which ends the loop.
    for (QByteArray c; !(c = t.get_chunk(50)).isEmpty();) all += c;
    // Exactly keep_bytes remain, and cutting the rest off does not count as a failure.
    QCOMPARE(all.size(), t.keep_bytes);
    QVERIFY(all.startsWith("a;5;b;zz"));
    QVERIFY(!t.still_executing());
  }

  // Redirects: a few hops on the same host are followed; another host, or
  // more hops than allowed, fail without a request going where they point.
  void redirects_data() {
    QTest::addColumn<QByteArrayList>("hops");  // each hop's Location, "@" the other host, "$" this one
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("requests");
    // The requests are /a, /b and /c: the first address plus one for each hop followed.
    QTest::newRow("same host, two hops") << QByteArrayList{"$/b", "$/c"} << true << 3;
    QTest::newRow("relative location") << QByteArrayList{"/b"} << true << 2;
    QTest::newRow("another host") << QByteArrayList{"@/b"} << false << 1;
    // Three hops are allowed: /a, /b, /c and /d are requested, and the fourth hop, to /e, is
    // refused.
    QTest::newRow("too many hops") << QByteArrayList{"$/b", "$/c", "$/d", "$/e"} << false << 4;
  }
  void redirects() {
    QFETCH(QByteArrayList, hops);
    QFETCH(bool, ok);
    QFETCH(int, requests);
    HttpServer server, other;
    other.answer.body = "elsewhere";
    server.answer.body = "Upseq;7;x;";
    QByteArray from = "/a";
    // Builds the chain from /a: each hop's target becomes the path that redirects next. The loop
    // variable is a copy because the placeholders are replaced in it.
    for (QByteArray to : hops) {
      to.replace("$", server.url().toString().toLatin1());
      to.replace("@", QString("http://localhost:%1").arg(other.url().port()).toLatin1());
      server.redirects[from] = to;
      from = to.mid(to.lastIndexOf('/'));
    }
    HttpTransfer t;
    QSignalSpy spy(&t, &HttpTransfer::state_changed);
    QVERIFY(t.execute(QUrl(server.url().toString() + "/a"), "GET"));
    // Returns at the first state change, so the checks below rely on the hops in between not being
    // signalled.
    QVERIFY(spy.wait(10000));
    QCOMPARE(!t.failed(), ok);
    // A refused redirect also leaves no data to read, not even a body that came with it.
    QCOMPARE(t.get_chunk(256), ok ? QByteArray("Upseq;7;x;") : QByteArray());
    QCOMPARE(int(server.targets.size()), requests);
    QVERIFY(other.targets.isEmpty());
  }

  // The closing notice's answer is not read: a redirect in it goes nowhere.
  void closing_notice_follows_no_redirect() {
    HttpServer server, other;
    server.redirects["/n"] = QString("http://127.0.0.1:%1/elsewhere").arg(other.url().port()).toLatin1();
    velmo::send_closing_notice(QUrl(server.url().toString() + "/n"));
    // The notice leaves through the event loop after the call has returned, so its arrival is
    // polled for.
    QTRY_COMPARE_WITH_TIMEOUT(int(server.targets.size()), 1, 10000);
    // That something does not happen cannot be waited for; this gives a followed redirect time to
    // show up at the other server.
    QTest::qWait(300);
    QVERIFY(other.targets.isEmpty());
    QCOMPARE(server.methods.first(), QByteArray("HEAD"));
  }

  void refused_connection_and_bad_method() {
    HttpTransfer t;
    // A method or scheme that is not accepted is refused by the return value, before any transfer
    // starts. The same object still works for the request further down.
    QVERIFY(!t.execute(QUrl("http://127.0.0.1:1/x"), "POST"));
    QVERIFY(!t.execute(QUrl("file:///etc/passwd"), "GET"));
    QSignalSpy spy(&t, &HttpTransfer::state_changed);
    {
      // Port 0 lets the system pick a free port; closing the probe then leaves a port number that
      // refuses connections.
      QTcpServer probe;  // a port nobody listens on
      probe.listen(QHostAddress::LocalHost, 0);
      const quint16 port = probe.serverPort();
      probe.close();
      // Starting succeeds even though nobody listens; the refusal comes later as a state change
      // with failed() set.
      QVERIFY(t.execute(QUrl(QString("http://127.0.0.1:%1/x").arg(port)), "GET"));
    }
    QVERIFY(spy.wait(10000));
    QVERIFY(t.failed());
    QCOMPARE(t.get_chunk(256), QByteArray());
  }

  // --- the splash window --------------------------------------------------

  void splash_labels_come_from_the_support_section_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("tel");
    QTest::addColumn<QByteArray>("web");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("line");
    // Without a stored name the built-in one is shown, and without phone and web address the line
    // stays empty.
    QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray() << "Brenholt" << "";
    QTest::newRow("all") << QByteArray("한빛지원") << QByteArray("02-111-2222") << QByteArray("www.hanbit.example")
                         << "한빛지원" << "Velmora A/S:02-111-2222[www.hanbit.example]";
    // The prefix belongs to the phone number, so a web address alone appears as just its brackets.
    QTest::newRow("web only") << QByteArray() << QByteArray() << QByteArray("www.hanbit.example") << "Brenholt"
                              << "[www.hanbit.example]";
    QTest::newRow("tel only") << QByteArray() << QByteArray(" 02-1 ") << QByteArray() << "Brenholt"
                              << "Velmora A/S:02-1";
  }
  void splash_labels_come_from_the_support_section() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, tel);
    QFETCH(QByteArray, web);
    QFETCH(QString, label);
    QFETCH(QString, line);
    // The name may be Korean and goes into the ini as CP949; the phone number and web address are
    // plain ASCII.
    if (!name.isEmpty()) write_ini("A/S", "Name", velmo::cp949::encode(QString::fromUtf8(name)));
    if (!tel.isEmpty()) write_ini("A/S", "Tel", tel);
    if (!web.isEmpty()) write_ini("A/S", "Web", web);
    // The version label takes its date from this file's modification time, so an empty file is
    // enough.
    QFile exe(QDir(tmp->path()).filePath("Velmo.exe"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    // setFileTime() needs an open file. Nothing is written after this reopening, so the date set
    // below stays.
    QVERIFY(exe.open(QIODevice::ReadWrite));
    QVERIFY(exe.setFileTime(QDateTime(QDate(2024, 3, 9), QTime(10, 0)), QFileDevice::FileModificationTime));
    exe.close();
    velmo::SplashOptions o;
    // No server runs in this test to answer an update request.
    o.check_updates = false;
    auto* s = new velmo::splash(tmp->path(), {}, o);
    s->open();
    QCOMPARE(s->name_label()->text(), label);
    QCOMPARE(s->support_label()->text(), line);
    QCOMPARE(s->version_label()->text(), QString("2024.03.09 판"));
    QCOMPARE(s->windowTitle(), QString("Kestle"));
    QVERIFY(s->windowFlags() & Qt::FramelessWindowHint);
    delete s;
  }

  // The logo slides left until its right edge meets the label, then rises
  // until it is level with it; the splash then hides and hands on, once.
  void animation_path_and_end() {
    int closed = 0;
    velmo::SplashOptions o;
    o.check_updates = false;
    // The callback refers to the local counter, so the splash has to be deleted before the test
    // returns.
    auto* s = new velmo::splash(tmp->path(), [&] { ++closed; }, o);
    s->open();
    QVERIFY(s->animating());
    QLabel* logo = s->logo();
    QLabel* name = s->name_label();
    // The path assumes a start to the right of and below the label; otherwise there would be
    // nothing to slide or raise.
    QVERIFY(logo->x() > name->x());
    QVERIFY(logo->y() > name->y());
    // The x position at which the logo's right edge touches the label's left edge: a label at 200
    // and a logo 80 wide give 120.
    const int stop_x = name->x() - logo->width();
    QPoint last = logo->pos();
    bool rose_before_stop = false;
    int ticks = 0;
    // Ticks are made by hand without returning to the event loop, so the splash's own timer cannot
    // add steps. The limit ends the test if the animation never does.
    while (s->animating() && ticks < 10000) {
      s->tick();
      ++ticks;
      const QPoint now = logo->pos();
      // It rises only once its left edge is at or left of the stop point
      // (in the tick that gets it there, too), and slides 2 pixels at a time.
      if (now.y() < last.y() && now.x() > stop_x) rose_before_stop = true;
      // The slide depends on the position before the tick: 2 pixels while still right of the stop
      // point, then none.
      QCOMPARE(last.x() - now.x(), last.x() > stop_x ? 2 : 0);
      QVERIFY(last.y() - now.y() <= 1);
      last = now;
    }
    QVERIFY(!rose_before_stop);
    QVERIFY(!s->animating());
    // Steps of 2 may overshoot by one pixel: with a stop at 120, an odd start goes from 121 to
    // 119, and an even one lands on 120.
    QVERIFY(logo->x() <= stop_x && logo->x() > stop_x - 2);
    QCOMPARE(logo->y(), name->y());
    QVERIFY(s->isHidden());
    QCOMPARE(closed, 1);
    s->tick();  // a second ending does nothing
    QCOMPARE(closed, 1);
    delete s;
  }

  void animation_runs_by_itself_every_30_ms() {
    int closed = 0;
    velmo::SplashOptions o;
    o.check_updates = false;
    auto* s = new velmo::splash(tmp->path(), [&] { ++closed; }, o);
    QTimer* timer = s->findChild<QTimer*>();
    s->open();
    // Checked only if the splash has a QTimer child; the wait below proves in either case that it
    // runs without tick() being called.
    if (timer) QCOMPARE(timer->interval(), 30);
    // 30 seconds leave room for about 1000 ticks of 30 ms.
    QTRY_COMPARE_WITH_TIMEOUT(closed, 1, 30000);
    delete s;
  }

  // The update request goes out when the splash opens; the closing notice
  // with the shop ID when it is destroyed.
  void splash_asks_and_says_goodbye() {
    write_ini("ThisShop", "ID", "4711");
    HttpServer server;
    // No number is stored yet, so this reply is a first contact: 3 is stored and no message box
    // has to be answered.
    server.answer.body = "x;3;y;";
    velmo::SplashOptions o;
    o.server = server.url();
    o.wait_second = [] {};
    auto* s = new velmo::splash(tmp->path(), {}, o);
    s->open();
    // Waits until the reply has been dealt with, so that the update request is surely the first
    // one recorded before the splash is deleted.
    QTRY_COMPARE_WITH_TIMEOUT(velmo::settings::update_sequence(), QString("3"), 10000);
    QCOMPARE(server.targets.value(0), QByteArray("/information/appuplist.aspx?para1=8&para2=0"));
    delete s;
    // The notice must outlive the splash that sent it, and it arrives only once the event loop
    // runs again.
    QTRY_COMPARE_WITH_TIMEOUT(server.targets.size(), 2, 10000);
    QCOMPARE(server.methods.value(1), QByteArray("HEAD"));
    QCOMPARE(server.targets.value(1), QByteArray("/listadd/listadd.aspx?para1=velmo2&para2=4711"));
  }

  // The background is image/velmo.jpg, else install/velmo.jpg.
  void splash_background_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("image") << "image";
    QTest::newRow("install") << "install";
  }
  void splash_background() {
    QFETCH(QString, folder);
    velmo::SplashOptions o;
    o.check_updates = false;
    write_ini("A/S", "Tel", "02-111-2222");
    write_ini("A/S", "Web", "www.hanbit.example");
    // Names the folder that holds the real picture. If it is unset, the path is taken relative to
    // the current directory, and the checked copy below fails unless the picture is there.
    const QString program = qEnvironmentVariable("VELMO_PROGRAM_DIR");
    QDir(tmp->path()).mkpath(folder);
    // The source is the same in both rows; only the folder it is copied into changes.
    QVERIFY(QFile::copy(QDir(program).filePath("install/velmo.jpg"), QDir(tmp->path()).filePath(folder + "/velmo.jpg")));
    // The result is not checked, so the test also runs without this file.
    QFile::copy(QDir(program).filePath("Velmo"), QDir(tmp->path()).filePath("Velmo"));
    auto* s = new velmo::splash(tmp->path(), {}, o);
    s->open();
    auto* picture = s->findChild<QLabel*>("picture");
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    // Brings the logo up to 120 pixels along its slide, so a saved picture shows the animation
    // under way.
    for (int i = 0; i < 60; ++i) s->tick();
    // The window is saved as a picture only when this variable gives a path; the checks do not
    // depend on it.
    const QString out = qEnvironmentVariable("VELMO_SPLASH_PNG");
    if (!out.isEmpty()) s->grab().save(out);
    delete s;
  }
};

// Sets up the application object that the splash windows need before any of the slots run.
QTEST_MAIN(UpdateCheckTest)
#include "update_check_test.moc"
