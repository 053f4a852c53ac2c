// The database check window: its modes, its texts and its closing steps.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "datastore/check/reindex.h"
#include "folder.h"

// Runs the check window with hooks that write their names into calls, so a test can compare which
// steps ran and in what order. init gives each test a fresh folder and an empty log. The reopen
// hook also reads the bar through window, so a test must set window before reopen fires; otherwise
// progress_when_reopened stays -1.
class ReindexWindow : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> tmp;
  QStringList calls;
  int progress_when_reopened = -1;
  // A QPointer turns null when the widget is deleted, which the reopen hook relies on before it
  // reads progress.
  QPointer<velmo::reindex> window;

  velmo::ReindexHooks hooks() {
    velmo::ReindexHooks h;
    h.install_minimal_menu = [this] { calls << "minimal_menu"; };
    h.close_tables = [this] { calls << "close_tables"; };
    h.reopen = [this] {
      calls << "reopen";
      if (window) progress_when_reopened = window->progress();
    };
    h.report = [this](const QString& place, int number, const QString&) {
      calls << QString("report %1 %2").arg(place).arg(number);
    };
    h.help = [this](int topic) { calls << QString("help %1").arg(topic); };
    return h;
  }

 private slots:
  void init() {
    tmp = std::make_unique<QTemporaryDir>();
    velmo::testing::lay_out_fresh_folder(tmp->path());
    calls.clear();
    // -1 is no value the tests expect, so a later 0 proves that the hook ran with the window still
    // alive.
    progress_when_reopened = -1;
  }

  void mode_2_runs_at_once_and_reopens_after_the_last_step() {
    velmo::ReindexHooks h = hooks();
    // Watch the window while it runs: it is created inside open_reindex.
    auto reopen = h.reopen;
    // Mode 2 finishes before open_reindex returns, so the window has to be looked up from inside
    // the hook. The copy in reopen keeps the recording hook reachable after h.reopen is replaced.
    h.reopen = [this, reopen] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<velmo::reindex*>(w)) window = r;
      reopen();
    };
    QVERIFY(velmo::open_reindex(2, tmp->path(), "desk1", h) == nullptr);
    // The exact list also rules out any report call. The extra parentheses keep the macro from
    // splitting the list at its commas.
    QCOMPARE(calls, (QStringList{"minimal_menu", "close_tables", "reopen"}));
    QCOMPARE(progress_when_reopened, 264);
    QVERIFY(QFile::exists(tmp->path() + "/basedata/member1.dbf"));
    QVERIFY(!xbase::deleted_visible());
  }

  void mode_0_waits_shows_its_texts_and_cancel_touches_nothing() {
    velmo::reindex* w = velmo::open_reindex(0, tmp->path(), "desk1", hooks());
    QVERIFY(w);
    window = w;
    QCOMPARE(w->windowTitle(), QString("색인작성"));
    // The children are found by object name; a renamed one gives null here and crashes the test.
    QCOMPARE(w->findChild<QLabel*>("heading")->text(), QString("색인작성"));
    QCOMPARE(w->findChild<QLabel*>("status")->text(), QString("checking up on database files ...."));
    QCOMPARE(w->findChild<QProgressBar*>("progress")->maximum(), 330);
    QCOMPARE(w->findChild<QPushButton*>("go")->text(), QString("진행"));
    QCOMPARE(w->findChild<QPushButton*>("cancel")->text(), QString("취소"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(xbase::deleted_visible());  // while the window is open
    QTest::keyClick(w, Qt::Key_F1);
    QCOMPARE(calls, (QStringList{"minimal_menu", "close_tables", "help 2630"}));
    // The folders are made on opening; no table is created before "진행".
    QVERIFY(QDir(tmp->path() + "/backup/basedata").exists());
    QVERIFY(!QFile::exists(tmp->path() + "/basedata/member1.dbf"));
    w->findChild<QPushButton*>("cancel")->click();
    // No event loop runs in between, so the closing steps must be finished when click() returns.
    QCOMPARE(calls.last(), QString("reopen"));
    QCOMPARE(progress_when_reopened, 0);
    QVERIFY(!QFile::exists(tmp->path() + "/basedata/member1.dbf"));
    QVERIFY(!xbase::deleted_visible());
  }

  void mode_0_runs_on_go() {
    velmo::reindex* w = velmo::open_reindex(0, tmp->path(), "desk1", hooks());
    window = w;
    w->findChild<QPushButton*>("go")->click();
    QCOMPARE(calls.last(), QString("reopen"));
    QCOMPARE(progress_when_reopened, 264);
    QVERIFY(QFile::exists(tmp->path() + "/basedata/adposddd.dbf"));
    QCOMPARE(calls.count("reopen"), 1);  // closing steps run once
  }

  void an_unknown_mode_counts_as_0() {
    velmo::reindex* w = velmo::open_reindex(7, tmp->path(), "desk1", hooks());
    QVERIFY(w);
    QCOMPARE(w->mode(), 0);
    // Closing the widget without either button must still reopen the tables.
    w->close();
    QCOMPARE(calls.last(), QString("reopen"));
  }
};

// The macro creates the QApplication that widgets need; the moc include below is required because
// Q_OBJECT stands in a .cpp file.
QTEST_MAIN(ReindexWindow)
#include "reindex_test.moc"
