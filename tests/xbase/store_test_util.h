// Helpers of the table store's tests: scratch folders, fixture copies,
// running the writer and the tool, hex.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "xbase/table.h"

namespace storetest {

namespace fs = std::filesystem;

inline std::string shared_dir() {
  const char* d = std::getenv("VELMO_SHARED_DIR");
  return d ? d : "/work/shared";
}
inline std::string fixtures() { return shared_dir() + "/fixtures/xbase"; }

// Copies a file over another. mingw's std::filesystem::copy_file refuses to
// overwrite even with overwrite_existing, so the old one is removed first.
inline void copy_over(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  fs::copy_file(from, to);
}

// A fresh folder, removed at the end of the test.
class Scratch {
 public:
  Scratch() {
    std::random_device rd;
    for (int tries = 0; tries < 100 && dir_.empty(); ++tries) {
      fs::path p = fs::temp_directory_path() / ("store-" + std::to_string(rd()) + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(p, ec)) dir_ = p.string();
    }
  }
  ~Scratch() {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Copies T.dbf / T.cdx / T.fpt of a fixture here, writable.
  void copy_fixture(const std::string& table) const {
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
      fs::path from = fs::path(fixtures()) / (table + ext);
      if (!fs::exists(from)) continue;
      fs::path to = fs::path(dir_) / (table + ext);
      copy_over(from, to);
      fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
    }
  }

 private:
  std::string dir_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string hex(std::string_view b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

// Runs a shell command; returns its standard output, *status its exit code.
inline std::string run(const std::string& cmd, int* status = nullptr) {
  std::string out;
#ifdef _WIN32
  // cmd /c drops the first and the last quote of its command line when that
  // begins with one; a pair around the whole keeps the command as written.
  FILE* p = _popen(("\"" + cmd + "\"").c_str(), "rb");
#else
  FILE* p = popen(cmd.c_str(), "r");
#endif
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
#ifdef _WIN32
  int st = _pclose(p);
  if (status) *status = st;
#else
  int st = pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
#endif
  return out;
}

// One argument for the command shell (cmd.exe on Windows, sh elsewhere).
inline std::string quote(const std::string& s) {
#ifdef _WIN32
  return "\"" + s + "\"";
#else
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
#endif
}

// The five-syllable names and keys the tests use, as CP949 bytes.
inline const std::string kHong = "\xC8\xAB\xB1\xE6\xB5\xBF";                          // 홍길동
inline const std::string kFive = "\xB0\xA1\xB3\xAA\xB4\xD9\xB6\xF3\xB8\xB6";          // 가나다라마
inline const std::string kSix = kFive + "\xB9\xD9";                                    // 가나다라마바

#define XB_OK(expr)                                       \
  do {                                                    \
    ::xbase::Status _s = (expr);                             \
    ASSERT_TRUE(_s.ok()) << #expr << ": " << _s.to_string(); \
  } while (0)

// Moves two cursors one step the same way (from the first or the last row
// once they have run off an end), for walks held to each other in lockstep.
inline void step_both(xbase::Cursor& a, xbase::Cursor& b, bool forward) {
  if (a.eof() || a.bof()) {
    XB_OK(forward ? a.first() : a.last());
    XB_OK(forward ? b.first() : b.last());
  } else {
    XB_OK(forward ? a.next() : a.prev());
    XB_OK(forward ? b.next() : b.prev());
  }
}

}  // namespace storetest
