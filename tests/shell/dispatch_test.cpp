// The start-up dispatch over real marker files in a scratch folder.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "shell/dispatch.h"

namespace {

using velmo::StartCase;

// Notes each action the dispatch asks for as a word in calls, so a test can compare the whole
// sequence, order included. No action does real work.
class Recorder : public velmo::StartActions {
 public:
  explicit Recorder(QString dir) : dir_(std::move(dir)) {}
  void close_config() override { calls.push_back("close_config"); }
  void run_check(int mode) override {
    calls.push_back("check" + std::to_string(mode));
    // What the markers look like while the check runs.
    markers_during_check = marker_list();
  }
  void normal_start() override { calls.push_back("normal"); }
  void wait_second() override { calls.push_back("wait"); }
  void restore_not_confirmed() override { calls.push_back("not_confirmed"); }

  // Lists the markers present in a fixed order, each followed by a blank, so a lone check marker
  // gives "configa.dbf " with the blank at the end.
  std::string marker_list() const {
    std::string s;
    for (const char* m : {"configa.dbf", "configb.dbf"})
      if (QFile::exists(QDir(dir_).filePath(m))) s += std::string(m) + " ";
    return s;
  }

  std::vector<std::string> calls;
  std::string markers_during_check;

 private:
  QString dir_;
};

class shell_dispatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
  QString at(const QString& name) const { return QDir(tmp.path()).filePath(name); }
  // Makes the parent folder first, so names such as tbackup/config.dbf work. A failed assertion
  // here leaves only this helper; the calling test goes on.
  void write(const QString& name, const QByteArray& bytes, const QDateTime& when = {}) {
    QDir().mkpath(QFileInfo(at(name)).path());
    QFile f(at(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The bytes must reach the file before its time is set, or the later write would move the
    // modification time again.
    f.flush();
    if (when.isValid()) {
      ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
  }
  // Gives empty bytes for a missing file as well as an empty one; has() tells them apart.
  QByteArray read(const QString& name) const {
    QFile f(at(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  bool has(const QString& name) const { return QFile::exists(at(name)); }
  // wait limits the rounds of waiting for a restored config. The recorder's wait_second returns at
  // once, so a long limit costs no real time.
  StartCase run(Recorder& r, int wait = 30) { return velmo::dispatch(tmp.path(), r, wait); }

  QTemporaryDir tmp;
};

TEST_F(shell_dispatch, normal_start_when_config_exists_and_no_marker) {
  write("config.dbf", "live");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::normal);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"normal"}));
}

TEST_F(shell_dispatch, first_start_without_config_runs_mode_2) {
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::check);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"check2"}));
}

TEST_F(shell_dispatch, check_marker_runs_mode_2_and_is_deleted_afterwards) {
  write("config.dbf", "live");
  write("configa.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::check);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"check2"}));
  // The marker is still there while the check runs, which shows that it is deleted only after
  // run_check returns.
  EXPECT_EQ(r.markers_during_check, "configa.dbf ");
  EXPECT_FALSE(has("configa.dbf"));
}

TEST_F(shell_dispatch, restore_copies_the_saved_config_keeping_its_time) {
  // Three days back, so a copy stamped with the current time could not pass for one that kept its
  // time.
  const QDateTime saved = QDateTime::currentDateTime().addDays(-3);
  write("config.dbf", "live rows");
  write("tbackup/config.dbf", "restored rows", saved);
  write("configb.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::restore);
  // The cursor is closed before the copy, the copy needs no wait, then mode 1.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"close_config", "check1"}));
  EXPECT_EQ(read("config.dbf"), "restored rows");
  // Compared in whole seconds, as a file system may keep times less finely than QDateTime does.
  EXPECT_EQ(QFileInfo(at("config.dbf")).lastModified().toSecsSinceEpoch(), saved.toSecsSinceEpoch());
  EXPECT_FALSE(has("configb.dbf"));
  EXPECT_EQ(read("tbackup/config.dbf"), "restored rows");  // the source stays
}

TEST_F(shell_dispatch, restore_marker_without_saved_config_copies_nothing) {
  write("config.dbf", "live rows");
  write("configb.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::restore);
  // With nothing to copy the config is not closed, yet the mode 1 check still runs and the marker
  // is still used up.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"check1"}));
  EXPECT_EQ(read("config.dbf"), "live rows");
  EXPECT_FALSE(has("configb.dbf"));
}

TEST_F(shell_dispatch, restore_wins_over_a_missing_config) {
  // Without this marker the missing config.dbf would lead to a mode 2 check, as in the first start
  // test.
  write("configb.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r), StartCase::restore);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"check1"}));
}

// Three starts over the same folder, each with a new recorder so that calls do not add up. Each of
// the first two uses up one marker, and the third finds none.
TEST_F(shell_dispatch, both_markers_restore_now_and_check_at_the_next_start) {
  write("config.dbf", "live");
  write("configa.dbf", "");
  write("configb.dbf", "");
  {
    Recorder r(tmp.path());
    EXPECT_EQ(run(r), StartCase::restore);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"check1"}));
    EXPECT_TRUE(has("configa.dbf"));
    EXPECT_FALSE(has("configb.dbf"));
  }
  {
    Recorder r(tmp.path());
    EXPECT_EQ(run(r), StartCase::check);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"check2"}));
    EXPECT_FALSE(has("configa.dbf"));
  }
  {
    Recorder r(tmp.path());
    EXPECT_EQ(run(r), StartCase::normal);
  }
}

TEST_F(shell_dispatch, wait_for_the_restored_config_is_bounded) {
  // config.dbf is a folder: the copy can never land, so the wait runs out.
  ASSERT_TRUE(QDir(tmp.path()).mkpath("config.dbf/x"));
  write("tbackup/config.dbf", "restored", QDateTime::currentDateTime().addDays(-1));
  write("configb.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r, 3), StartCase::restore);
  // A limit of 3 gives exactly three waits, then the report that the restore was not confirmed.
  // The mode 1 check follows all the same.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"close_config", "wait", "wait", "wait", "not_confirmed", "check1"}));
  // The marker goes even after an unconfirmed restore, so the next start does not try it again.
  EXPECT_FALSE(has("configb.dbf"));
}

// A restore copy that fails keeps the settings table it was to replace.
TEST_F(shell_dispatch, a_failed_restore_copy_keeps_the_old_config) {
  write("config.dbf", "current");
  // The saved copy cannot be read as a file: the copy fails.
  ASSERT_TRUE(QDir(tmp.path()).mkpath("tbackup/config.dbf/x"));
  write("configb.dbf", "");
  Recorder r(tmp.path());
  EXPECT_EQ(run(r, 2), StartCase::restore);
  EXPECT_EQ(read("config.dbf"), QByteArray("current"));
  // Neither of these side names may be left next to the table after the failed copy.
  EXPECT_FALSE(has("config.dbf.new"));
  EXPECT_FALSE(has("config.dbf.old"));
}

}  // namespace
