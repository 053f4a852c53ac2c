// The wait for the previous job, with the keys and the disappearing table
// scripted.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "printjob/wait_rule.h"

namespace pj = velmo::printjob;

namespace {

// Answers each one-second wait from a script; `on_wait` runs before the
// answer (it may remove the table, as a closing preview does).
class ScriptedUi : public pj::WaitUi {
 public:
  std::vector<pj::KeyWait> keys;  // past the end: timed_out
  std::function<void(int wait)> on_wait;
  std::vector<bool> busy_calls;
  int waits = 0;

  void set_busy(bool busy) override { busy_calls.push_back(busy); }
  pj::KeyWait wait_for_key() override {
    ++waits;
    if (on_wait) on_wait(waits);
    return size_t(waits - 1) < keys.size() ? keys[size_t(waits - 1)] : pj::KeyWait::timed_out;
  }
};

void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

}  // namespace

TEST(printjob_wait, NoTableGoesOnAtOnce) {
  QTemporaryDir dir;
  ScriptedUi ui;
  EXPECT_EQ(pj::wait_for_free_table(dir.filePath("pddesk1.dbf"), ui), pj::WaitResult::free);
  EXPECT_EQ(ui.waits, 0);
  EXPECT_TRUE(ui.busy_calls.empty());  // no busy pointer at all
}

TEST(printjob_wait, TableThatDisappearsLetsTheJobThrough) {
  QTemporaryDir dir;
  const QString table = dir.filePath("pddesk1.dbf");
  touch(table);
  ScriptedUi ui;
  ui.on_wait = [&](int wait) {
    if (wait == 3) QFile::remove(table);
  };
  EXPECT_EQ(pj::wait_for_free_table(table, ui), pj::WaitResult::free);
  EXPECT_EQ(ui.waits, 3);
  EXPECT_EQ(ui.busy_calls, (std::vector<bool>{true, false}));
}

TEST(printjob_wait, TableGoneDuringTheEleventhWaitStillCounts) {
  QTemporaryDir dir;
  const QString table = dir.filePath("pddesk1.dbf");
  touch(table);
  ScriptedUi ui;
  ui.on_wait = [&](int wait) {
    if (wait == 11) QFile::remove(table);
  };
  EXPECT_EQ(pj::wait_for_free_table(table, ui), pj::WaitResult::free);
  EXPECT_EQ(ui.waits, 11);
}

TEST(printjob_wait, TableStayingDropsTheJobAfterElevenWaits) {
  QTemporaryDir dir;
  const QString table = dir.filePath("pddesk1.dbf");
  touch(table);
  ScriptedUi ui;
  // Other keys only shorten single waits; they never end the rule.
  ui.keys = {pj::KeyWait::key, pj::KeyWait::key, pj::KeyWait::timed_out, pj::KeyWait::key};
  EXPECT_EQ(pj::wait_for_free_table(table, ui), pj::WaitResult::timed_out);
  EXPECT_EQ(ui.waits, 11);
  EXPECT_EQ(ui.busy_calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(QFile::exists(table));
}

TEST(printjob_wait, EscapeDropsTheJobAtOnceAndLeavesTheTable) {
  QTemporaryDir dir;
  const QString table = dir.filePath("pddesk1.dbf");
  touch(table);
  ScriptedUi ui;
  ui.keys = {pj::KeyWait::timed_out, pj::KeyWait::escape};
  EXPECT_EQ(pj::wait_for_free_table(table, ui), pj::WaitResult::escaped);
  EXPECT_EQ(ui.waits, 2);
  EXPECT_EQ(ui.busy_calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(QFile::exists(table));
}
