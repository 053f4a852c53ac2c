// A workstation in a process of its own, for the tests of shared use:
//
//   store_writer hold TABLE shared|exclusive   open, say "open" (or "fail CODE"), wait for stdin to close
//   store_writer touch TABLE                    append row 999999 and rename row 1 to "other"
//   store_writer work TABLE ID N                append N rows of id1 ID, rewriting some of them
//   store_writer crash TABLE SEED [exclusive]   append, change and delete until killed
//   store_writer steps TABLE                    one change per line of stdin, "ok" after each:
//                                               "append FIELD VALUE ...", "set RECNO FIELD VALUE",
//                                               "delete RECNO", "recall RECNO" (values without blanks)
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace {

int fail(const xbase::Status& s) {
  std::printf("fail %s\n", s.to_string().c_str());
  std::fflush(stdout);
  return 1;
}

std::string six(long n) {
  char b[32];
  std::snprintf(b, sizeof b, "%06ld", n);
  return b;
}

int hold(const std::string& path, const std::string& mode) {
  xbase::OpenOptions how;
  how.share = mode == "exclusive" ? xbase::Share::exclusive : xbase::Share::shared;
  auto t = xbase::open_table(path, how);
  if (!t.ok()) {
    std::printf("fail %s\n", xbase::code_name(t.status().code()));
    std::fflush(stdout);
    return 1;
  }
  std::printf("open\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  return 0;
}

int touch(const std::string& path) {
  auto t = xbase::open_table(path, {});
  if (!t.ok()) return fail(t.status());
  xbase::Cursor c(*t);
  xbase::Status s = c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", "999999"),
                           xbase::FieldValue::of_text("val", "new")});
  if (s.ok()) s = c.go(1);
  if (s.ok()) s = c.set_text("val", "other");
  if (!s.ok()) return fail(s);
  return 0;
}

// Row k of writer ID: val "v0" and n = k, except that every tenth append
// rewrites row k - 5 to val "v1-k", n = -k, and a memo.
int work(const std::string& path, const std::string& id, long n) {
  auto t = xbase::open_table(path, {});
  if (!t.ok()) return fail(t.status());
  xbase::Cursor c(*t);
  std::vector<uint32_t> recno(size_t(n) + 1);
  for (long k = 1; k <= n; ++k) {
    xbase::Status s = c.append({xbase::FieldValue::of_text("id1", id), xbase::FieldValue::of_text("id2", six(k)),
                             xbase::FieldValue::of_text("val", "v0"), xbase::FieldValue::of_number("n", double(k))});
    if (!s.ok()) return fail(s);
    recno[size_t(k)] = c.recno();
    if (k % 10 == 0) {
      long j = k - 5;
      if (!(s = c.go(recno[size_t(j)])).ok()) return fail(s);
      if (c.text("id1") != id || c.text("id2") != six(j))
        return fail(xbase::Status(xbase::Code::corrupt, "row " + std::to_string(recno[size_t(j)]) + " is not mine"));
      s = c.replace({xbase::FieldValue::of_text("val", "v1-" + std::to_string(k)),
                     xbase::FieldValue::of_number("n", double(-k)),
                     xbase::FieldValue::of_memo("memo", id + "/" + std::to_string(k) + std::string(size_t(k % 97), '.'))});
      if (!s.ok()) return fail(s);
    }
  }
  return 0;
}

int crash(const std::string& path, unsigned seed, bool exclusive) {
  auto t = xbase::open_table(path, {exclusive ? xbase::Share::exclusive : xbase::Share::shared, false});
  if (!t.ok()) return fail(t.status());
  xbase::Cursor c(*t);
  std::mt19937 rng(seed);
  std::printf("open\n");
  std::fflush(stdout);
  for (long i = 0;; ++i) {
    xbase::Status s;
    auto rows = (*t)->record_count();
    if (!rows.ok()) return fail(rows.status());
    unsigned op = rng() % 10;
    if (op < 5 || *rows == 0) {
      s = c.append({xbase::FieldValue::of_text("id1", six(long(seed % 1000))), xbase::FieldValue::of_text("id2", six(i)),
                    xbase::FieldValue::of_text("val", "a" + std::to_string(rng() % 1000)),
                    xbase::FieldValue::of_number("n", double(rng() % 100000)),
                    xbase::FieldValue::of_memo("memo", std::string(rng() % 300, char('a' + rng() % 26)))});
    } else {
      s = c.go(1 + uint32_t(rng() % *rows));
      if (s.ok() && op < 8)
        s = c.replace({xbase::FieldValue::of_text("val", "c" + std::to_string(rng() % 1000)),
                       xbase::FieldValue::of_memo("memo", std::string(rng() % 200, 'm'))});
      else if (s.ok() && op == 8)
        s = c.mark_deleted();
      else if (s.ok())
        s = c.recall();
    }
    if (!s.ok()) return fail(s);
  }
}

int steps(const std::string& path) {
  auto t = xbase::open_table(path, {});
  if (!t.ok()) return fail(t.status());
  xbase::Cursor c(*t);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    xbase::Status s;
    if (op == "append") {
      std::vector<xbase::FieldValue> values;
      std::string f, v;
      while (in >> f >> v) values.push_back(xbase::FieldValue::of_text(f, v));
      s = c.append(values);
    } else {
      uint32_t recno = 0;
      in >> recno;
      s = c.go(recno);
      std::string f, v;
      if (s.ok() && op == "set" && (in >> f >> v)) s = c.set_text(f, v);
      else if (s.ok() && op == "delete") s = c.mark_deleted();
      else if (s.ok() && op == "recall") s = c.recall();
    }
    if (!s.ok()) return fail(s);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string cmd = argv[1], path = argv[2];
  if (cmd == "hold" && argc == 4) return hold(path, argv[3]);
  if (cmd == "touch") return touch(path);
  if (cmd == "steps") return steps(path);
  if (cmd == "work" && argc == 5) return work(path, argv[3], std::atol(argv[4]));
  if (cmd == "crash" && (argc == 4 || argc == 5))
    return crash(path, unsigned(std::atol(argv[3])), argc == 5 && std::string(argv[4]) == "exclusive");
  return 2;
}
