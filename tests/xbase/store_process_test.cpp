// Several processes on one table: shared and exclusive opens, another
// process's changes seen at the next move, eight writers at once, and
// writers killed at random points.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "xbase/table.h"
#include "xbase/table_tools.h"
#include "xbase/lock.h"
#include "fault_fs.h"
#include "store_test_util.h"

#ifndef _WIN32
extern char** environ;
#endif

using namespace storetest;

namespace {

// A store_writer process with a pipe to its stdin and one from its stdout.
// kill_now() ends it at once, wherever it is (SIGKILL, TerminateProcess).
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    args.insert(args.begin(), STORE_WRITER);
    start(args);
  }
  ~Child() {
    if (running()) {
      kill_now();
      wait();
    }
    close_stdin();
    close_stdout();
  }
  // One line of its output, without the line end.
  std::string line() {
    std::string s;
    char c;
    while (read_byte(&c) && c != '\n') s += c;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
  }

#ifdef _WIN32
  // One line to its stdin.
  void send(const std::string& text) {
    const std::string l = text + "\n";
    DWORD put = 0;
    if (to_ && (!WriteFile(to_, l.data(), DWORD(l.size()), &put, nullptr) || put != l.size())) close_stdin();
  }
  void close_stdin() { close(&to_); }
  void kill_now() {
    if (process_) TerminateProcess(process_, 137);
  }
  int wait() {
    if (!process_) return -1;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    close(&process_);
    return int(code);
  }

 private:
  static void close(HANDLE* h) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
  void close_stdout() { close(&from_); }
  bool running() const { return process_ != nullptr; }
  bool read_byte(char* c) {
    DWORD got = 0;
    return from_ && ReadFile(from_, c, 1, &got, nullptr) && got == 1;
  }
  static std::string quoted(const std::string& a) {
    std::string q = "\"";
    for (char c : a) {
      if (c == '"') q += '\\';
      q += c;
    }
    return q + "\"";
  }
  void start(const std::vector<std::string>& args) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&child_in, &to_, &inherit, 0) || !CreatePipe(&from_, &child_out, &inherit, 0)) return;
    // Only the child's ends go to the child (and to no later child).
    SetHandleInformation(to_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_, HANDLE_FLAG_INHERIT, 0);
    std::string cmd;
    for (const auto& a : args) cmd += (cmd.empty() ? "" : " ") + quoted(a);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = child_in;
    si.hStdOutput = child_out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      process_ = pi.hProcess;
      CloseHandle(pi.hThread);
    }
    CloseHandle(child_in);
    CloseHandle(child_out);
  }
  HANDLE process_ = nullptr;
  HANDLE to_ = nullptr, from_ = nullptr;
#else
  // One line to its stdin.
  void send(const std::string& text) {
    const std::string l = text + "\n";
    if (to_ >= 0 && write(to_, l.data(), l.size()) != ssize_t(l.size())) close_stdin();
  }
  void close_stdin() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  void kill_now() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  int wait() {
    if (pid_ <= 0) return -1;
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  }

 private:
  void close_stdout() {
    if (from_ >= 0) close(from_);
    from_ = -1;
  }
  bool running() const { return pid_ > 0; }
  bool read_byte(char* c) { return from_ >= 0 && read(from_, c, 1) == 1; }
  void start(std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
#endif
};

void make_table(const std::string& path) {
  XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"val", 'C', 10, 0}, {"n", 'N', 7, 0},
                                {"memo", 'M', 0, 0}},
                         {{"id", "id1+id2"}, {"val", "val+id1", "", true}}));
}

std::string problems_of(const std::string& path) {
  std::vector<std::string> problems;
  xbase::check_table(path, &problems);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  return all;
}

TEST(store_process, SharedAndExclusiveOpensExcludeEachOther) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  {
    Child shared({"hold", path, "shared"});
    ASSERT_EQ(shared.line(), "open");
    auto ex = xbase::open_table(path, {xbase::Share::exclusive, false});
    EXPECT_EQ(ex.status().code(), xbase::Code::locked) << ex.status().to_string();
    {
      auto sh = xbase::open_table(path, {xbase::Share::shared, false});
      EXPECT_TRUE(sh.ok()) << sh.status().to_string();
    }
    Child second({"hold", path, "exclusive"});
    EXPECT_EQ(second.line(), "fail locked");
    shared.close_stdin();
    EXPECT_EQ(shared.wait(), 0);
  }
  {
    Child exclusive({"hold", path, "exclusive"});
    ASSERT_EQ(exclusive.line(), "open");
    auto sh = xbase::open_table(path, {xbase::Share::shared, true});
    EXPECT_EQ(sh.status().code(), xbase::Code::locked) << sh.status().to_string();
    EXPECT_EQ(xbase::create_table(path, {{"a", 'C', 1, 0}}).code(), xbase::Code::locked);  // never cut under it
    exclusive.close_stdin();
    EXPECT_EQ(exclusive.wait(), 0);
  }
  auto ex = xbase::open_table(path, {xbase::Share::exclusive, false});
  EXPECT_TRUE(ex.ok()) << ex.status().to_string();
}

TEST(store_process, ACursorSeesAnotherProcessAtItsNextMoveOrRead) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok());
  xbase::Cursor stored(*t), by_id(*t);
  XB_OK(stored.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", "000001"),
                       xbase::FieldValue::of_text("val", "mine")}));
  XB_OK(by_id.set_order("id"));
  XB_OK(by_id.seek("000001000001"));
  XB_OK(stored.go(1));
  XB_OK(stored.next());
  EXPECT_TRUE(stored.eof());

  Child other({"touch", path});
  EXPECT_EQ(other.wait(), 0);

  EXPECT_EQ(by_id.text("val"), "other     ");  // read again
  XB_OK(by_id.next());
  EXPECT_EQ(by_id.text("id2"), "999999");  // the index moved on under it
  XB_OK(stored.last());
  EXPECT_EQ(stored.recno(), 2u);
  EXPECT_EQ(*(*t)->record_count(), 2u);
  xbase::Cursor by_val(*t);
  XB_OK(by_val.set_order("val"));
  XB_OK(by_val.seek("other"));
  EXPECT_EQ(by_val.recno(), 1u);
}

// Another process moves the row a cursor stands on to another place of the
// order: the cursor's next move goes on from where the row was. (The tag
// val runs downwards: "other", "new", "f", "d", "b".)
TEST(store_process, ACursorWhoseRowAnotherProcessMovedGoesOnFromWhereItWas) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok());
  xbase::Cursor add(*t);
  for (const char* v : {"b", "d", "f"})
    XB_OK(add.append({xbase::FieldValue::of_text("id1", "000002"), xbase::FieldValue::of_text("id2", "000001"),
                      xbase::FieldValue::of_text("val", v)}));
  xbase::Cursor at_end(*t), back_from_b(*t), back_from_f(*t);
  for (xbase::Cursor* c : {&at_end, &back_from_b, &back_from_f}) XB_OK(c->set_order("val"));
  XB_OK(at_end.seek("b"));
  XB_OK(back_from_b.seek("b"));
  XB_OK(back_from_f.seek("f"));
  ASSERT_EQ(at_end.recno(), 1u);
  ASSERT_EQ(back_from_f.recno(), 3u);

  // Row 1 becomes "other" (now the first of all), and row 4 "new" comes in.
  Child other({"touch", path});
  EXPECT_EQ(other.wait(), 0);

  XB_OK(at_end.next());
  EXPECT_TRUE(at_end.eof());
  XB_OK(back_from_b.prev());
  EXPECT_EQ(back_from_b.recno(), 2u);
  std::vector<uint32_t> before;
  XB_OK(back_from_f.prev());
  while (!back_from_f.bof()) {
    before.push_back(back_from_f.recno());
    XB_OK(back_from_f.prev());
  }
  EXPECT_EQ(before, (std::vector<uint32_t>{4, 1}));
}

// A reader goes without the index lock while the index is as it cached it;
// when another process changes the index just before the reader has to read
// a page from the file, the reader notices under the lock and reads again,
// so that it never mixes pages of two states of the index.
TEST(store_process, AReaderThatMustReadAPageAfterAnotherProcessChangedTheIndexReadsAgain) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  {
    Child filler({"work", path, "000002", "3000"});
    ASSERT_EQ(filler.wait(), 0);
  }
  FaultFs fs;
  UseFs use(&fs);
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  xbase::Cursor by_id(*t);
  XB_OK(by_id.set_order("id"));
  // Caches the pages down to the last leaf only.
  XB_OK(by_id.seek("000002003000"));
  ASSERT_TRUE(by_id.found());

  int index_locks = 0, changed = 0;
  fs.before_lock = [&](const std::string& file, uint64_t off) {
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".cdx") != 0 || off != xbase::lockoff::kIndexFile) return;
    ++index_locks;
    if (changed++ == 0) {
      // 300 keys before all the others: the first leaves split.
      Child other({"work", path, "000001", "300"});
      EXPECT_EQ(other.wait(), 0);
    }
  };
  // Still in the cache: no index lock at all.
  XB_OK(by_id.seek("000002002999"));
  EXPECT_TRUE(by_id.found());
  EXPECT_EQ(index_locks, 0);
  // The first leaf is not cached: the lock is taken for it, and the other
  // process changes the start of the index just before.
  XB_OK(by_id.seek("000001000300"));
  EXPECT_EQ(changed, 1);
  ASSERT_TRUE(by_id.found());
  EXPECT_EQ(by_id.recno(), 3300u);
  XB_OK(by_id.next());
  EXPECT_EQ(by_id.text("id1") + by_id.text("id2"), "000002000001");
  XB_OK(by_id.first());
  for (int k = 1; k <= 300; ++k) {
    char want[16];
    std::snprintf(want, sizeof want, "000001%06d", k);
    ASSERT_EQ(by_id.text("id1") + by_id.text("id2"), want);
    XB_OK(by_id.next());
  }
  fs.before_lock = nullptr;
  t->reset();
  EXPECT_EQ(problems_of(path), "");
}

TEST(store_process, EightWritersAtOnceLoseNothing) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  const int writers = 8;
  const long rows = 2000;
  {
    std::vector<std::unique_ptr<Child>> children;
    for (int w = 0; w < writers; ++w)
      children.push_back(std::make_unique<Child>(std::vector<std::string>{"work", path, "W0000" + std::to_string(w), std::to_string(rows)}));
    for (int w = 0; w < writers; ++w) {
      int code = children[size_t(w)]->wait();
      EXPECT_EQ(code, 0) << "writer " << w << ": " << children[size_t(w)]->line();
    }
  }
  {
  auto t = xbase::open_table(path, {xbase::Share::exclusive, true});
  ASSERT_TRUE(t.ok()) << t.status().to_string();
  EXPECT_EQ(*(*t)->record_count(), uint32_t(writers * rows));
  std::map<std::string, int> seen;
  xbase::Cursor c(*t);
  XB_OK(c.first());
  while (!c.eof()) {
    std::string id1 = c.text("id1"), id2 = c.text("id2");
    long k = std::atol(id2.c_str());
    ++seen[id1 + id2];
    bool rewritten = k % 10 == 5 && k + 5 <= rows;
    std::string want_val = rewritten ? "v1-" + std::to_string(k + 5) : "v0";
    want_val.resize(10, ' ');
    EXPECT_EQ(c.text("val"), want_val) << id1 << id2;
    EXPECT_EQ(c.number("n"), rewritten ? -(k + 5) : k) << id1 << id2;
    if (rewritten) {
      EXPECT_EQ(c.memo("memo").substr(0, 6), id1);
    }
    if (!c.next().ok()) break;
  }
  EXPECT_EQ(seen.size(), size_t(writers * rows));
  for (auto& [key, n] : seen)
    if (n != 1) ADD_FAILURE() << key << " appears " << n << " times";
  }
  EXPECT_EQ(problems_of(path), "");
  int status = -1;
  EXPECT_EQ(run(quote(XBTOOL) + " check " + quote(s.dir()) + " t", &status), "ok\n");
  EXPECT_EQ(status, 0);
}

TEST(store_process, AWriterKilledAnywhereLeavesATableThatOpensAndReindexes) {
  Scratch s;
  std::string path = s.path("t");
  make_table(path);
  std::mt19937 rng(3);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    {
      // Odd rounds hold the table exclusively: row count and index pages
      // are then written a little late.
      std::vector<std::string> args{"crash", path, std::to_string(round + 1)};
      if (round % 2) args.push_back("exclusive");
      Child writer(args);
      ASSERT_EQ(writer.line(), "open");
      std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 120));
      writer.kill_now();
      writer.wait();
    }
    auto t = xbase::open_table(path, {xbase::Share::exclusive, false});
    ASSERT_TRUE(t.ok()) << t.status().to_string();
    XB_OK((*t)->reindex());
    (*t)->close();
    t = xbase::Result<std::shared_ptr<xbase::Table>>(xbase::Status(xbase::Code::not_found, "closed"));
    ASSERT_EQ(problems_of(path), "");
  }
  auto t = xbase::open_table(path, {});
  ASSERT_TRUE(t.ok());
  EXPECT_GT(*(*t)->record_count(), 25u);
}

}  // namespace

namespace {

// Mapping on, or off as on a file system whose mappings are not coherent
// (rows then come in blocks kept while the change counter and size stand).
class Mapping {
 public:
  explicit Mapping(bool on) { xbase::set_mapping_allowed(on); }
  ~Mapping() { xbase::set_mapping_allowed(true); }
};

std::string day(int d) {
  char b[16];
  std::snprintf(b, sizeof b, "2024.01.%02d", d);
  return b;
}

}  // namespace

// Another process appends, changes and deletes rows one at a time while two
// cursors of this one walk in lockstep: one with equalities the store serves
// from a tag range, one with the same conditions as a plain predicate over
// the whole table. After every change both take the same step and must
// stand on the same row; the changes include ones that touch no key.
TEST(store_process, ARangeWalkSeesAnotherProcessAsAWholeWalkDoes) {
  for (bool mapped : {true, false}) {
    SCOPED_TRACE(mapped ? "mapped" : "read in blocks");
    Mapping mapping(mapped);
    Scratch s;
    std::string path = s.path("lines");
    XB_OK(xbase::create_table(path, {{"id1", 'C', 6, 0}, {"ymd", 'C', 10, 0}, {"val", 'C', 4, 0}},
                              {{"ymd", "ymd", "", true}, {"id", "id1+ymd"}}));
    std::mt19937 rng(mapped ? 1 : 2);
    {
      auto t = xbase::open_table(path, {});
      ASSERT_TRUE(t.ok());
      xbase::Cursor c(*t);
      for (int i = 0; i < 400; ++i)
        XB_OK(c.append({xbase::FieldValue::of_text("id1", "S" + std::to_string(rng() % 3)),
                        xbase::FieldValue::of_text("ymd", day(1 + int(rng() % 9))),
                        xbase::FieldValue::of_text("val", std::to_string(rng() % 2))}));
    }
    auto t = xbase::open_table(path, {});
    ASSERT_TRUE(t.ok());
    Child other({"steps", path});
    for (const char* order : {"", "ymd", "id"}) {
      SCOPED_TRACE(std::string("order '") + order + "'");
      xbase::Cursor ranged(*t), full(*t);
      XB_OK(ranged.set_order(order));
      XB_OK(full.set_order(order));
      auto val1 = [](const xbase::RecordRef& r) { return r.raw("val")[0] == '1'; };
      const std::string shop = "S1    ", date = day(4);
      if (std::string(order) == "ymd") {
        ranged.set_filter({xbase::FieldEquals::fixed("ymd", date)}, val1);
        full.set_filter([=](const xbase::RecordRef& r) { return r.raw("ymd") == date && val1(r); });
      } else {
        ranged.set_filter({xbase::FieldEquals::fixed("id1", shop)}, val1);
        full.set_filter([=](const xbase::RecordRef& r) { return r.raw("id1") == shop && val1(r); });
      }
      XB_OK(ranged.first());
      XB_OK(full.first());
      for (int step = 0; step < 150; ++step) {
        uint32_t r = 1 + rng() % 400;
        switch (rng() % 5) {
          case 0:
            other.send("append id1 S" + std::to_string(rng() % 3) + " ymd " + day(1 + int(rng() % 9)) + " val 1");
            break;
          case 1:
            other.send("set " + std::to_string(r) + " val " + std::to_string(rng() % 2));
            break;
          case 2:
            other.send("set " + std::to_string(r) + " id1 S" + std::to_string(rng() % 3));
            break;
          case 3:
            other.send("set " + std::to_string(r) + " ymd " + day(1 + int(rng() % 9)));
            break;
          default:
            other.send((rng() % 2 ? "delete " : "recall ") + std::to_string(r));
        }
        ASSERT_EQ(other.line(), "ok");
        bool forward = rng() % 3 != 0;
        ASSERT_NO_FATAL_FAILURE(step_both(ranged, full, forward));
        ASSERT_EQ(ranged.recno(), full.recno()) << "step " << step;
        ASSERT_EQ(ranged.eof(), full.eof());
        // Both could read the same stale rows: the row they stand on, read
        // afresh, must meet the conditions.
        if (!ranged.eof() && !ranged.bof()) {
          ASSERT_EQ(ranged.text("val").substr(0, 1), "1") << "step " << step;
          ASSERT_EQ(std::string(order) == "ymd" ? ranged.text("ymd") : ranged.text("id1"),
                    std::string(order) == "ymd" ? date : shop);
        }
      }
    }
    other.close_stdin();
    EXPECT_EQ(other.wait(), 0);
  }
}
