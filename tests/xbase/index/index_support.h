// Helpers of the index tests: the reference fixtures (their .dbf fields and
// rows read straight from the bytes, their expect listings), scratch
// folders, and walking a tag into a list.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/cdx.h"
#include "xbase/schema.h"

namespace xbase::testing {

// The environment variable moves the shared folder; without it a fixed path is used.
inline std::string fixture_dir() {
  const char* d = std::getenv("VELMO_SHARED_DIR");
  return std::string(d ? d : "/work/shared") + "/fixtures/xbase";
}

// A file that cannot be opened gives an empty vector and no error, so a missing fixture shows up
// only in what the caller checks.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(fixture_dir()))
    if (e.path().extension() == ".cdx") names.push_back(e.path().stem().string());
  // Directory order is unspecified; sorting keeps the order of the parameterised tests the same on
  // each run.
  std::sort(names.begin(), names.end());
  return names;
}

// The parts of a .dbf the index tests need, read from the bytes.
struct DbfFixture {
  std::vector<uint8_t> bytes;
  std::vector<Field> fields;
  int header_length = 0;
  int record_length = 0;
  uint32_t records = 0;
  // Record numbers run from 1 to records. With a 296-byte header and 48-byte rows, record 3 starts
  // at 296 + 2*48 = 392.
  const uint8_t* record(uint32_t recno) const {
    return bytes.data() + header_length + size_t(recno - 1) * record_length;
  }
  bool deleted(uint32_t recno) const { return record(recno)[0] == '*'; }
};

inline DbfFixture load_dbf(const std::string& path) {
  DbfFixture d;
  d.bytes = read_bytes(path);
  const uint8_t* b = d.bytes.data();
  // Both lengths are 16-bit little-endian: bytes 28 01 give 0x0128, which is 296.
  d.header_length = b[8] | (b[9] << 8);
  d.record_length = b[10] | (b[11] << 8);
  // The row count comes from the file size, not from the count in the header. The division drops a
  // trailing end marker: 97 bytes after the header with 48-byte rows make 2 records.
  d.records = uint32_t((d.bytes.size() - d.header_length) / d.record_length);
  // Fields start after the deletion flag that deleted() reads from byte 0.
  int offset = 1;
  // Field descriptors are 32 bytes each, follow the 32-byte file header and end at a 0x0D byte or
  // at the end of the header.
  for (int pos = 32; pos + 32 <= d.header_length && b[pos] != 0x0D; pos += 32) {
    Field f;
    // A name that fills all 11 bytes has no closing zero, so its length is bounded.
    f.name = std::string(reinterpret_cast<const char*>(b + pos), strnlen(reinterpret_cast<const char*>(b + pos), 11));
    f.type = char(b[pos + 11]);
    f.width = b[pos + 16];
    f.decimals = b[pos + 17];
    f.offset = offset;
    offset += f.width;
    d.fields.push_back(f);
  }
  return d;
}

struct ExpectTag {
  std::string name, key, for_expr;
  char key_type = 'C';
  int key_length = 0;
  bool descending = false, unique = false;
  // Record numbers in the order the tag lists them, which the walk tests compare directly.
  std::vector<uint32_t> all;
};
struct ExpectSeek {
  std::string tag;
  std::string bytes;
  // Set when the listing writes "-" for the sought bytes.
  bool empty = false;
  // Record numbers reached with deleted rows counted (off) and with them hidden (on).
  long off = -1, on = -1;  // -1: EOF
};
struct Expect {
  std::vector<ExpectTag> tags;
  std::vector<ExpectSeek> seeks;
  size_t tags_listed = 0, seeks_listed = 0;  // the listing's own counts
};

// Takes two digits at a time, so "4142" gives "AB"; a single digit left at the end is dropped.
inline std::string unhex(const std::string& h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

inline Expect load_expect(const std::string& path) {
  Expect e;
  std::ifstream in(path);
  std::string line;
  // Points at the list that lines of digits are being added to. It aims inside the last element of
  // e.tags, so it must be cleared before another tag is appended, since growing the vector would
  // leave it dangling.
  std::vector<uint32_t>* numbers = nullptr;
  while (std::getline(in, line)) {
    // The text without its indentation. Top-level lines are matched on line and the indented
    // details on t; a line of blanks only becomes empty.
    std::string t = line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size() : line.find_first_not_of(' '));
    auto starts = [&](const char* p) { return t.rfind(p, 0) == 0; };
    if (numbers && !t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) {
      std::istringstream ss(t);
      uint32_t v;
      while (ss >> v) numbers->push_back(v);
      continue;
    }
    // Whatever is not a line of digits ends the current list, a blank line included.
    numbers = nullptr;
    if (line.rfind("tags ", 0) == 0) {
      e.tags_listed = std::stoul(line.substr(5));
    } else if (line.rfind("seeks ", 0) == 0) {
      e.seeks_listed = std::stoul(line.substr(6));
    } else if (line.rfind("tag ", 0) == 0) {
      e.tags.emplace_back();
      e.tags.back().name = line.substr(4);
    } else if (!e.tags.empty() && e.seeks.empty() && starts("key ")) {
      e.tags.back().key = t.substr(4);
    } else if (!e.tags.empty() && e.seeks.empty() && starts("for")) {
      // A bare "for" means the tag has no condition and leaves the expression empty.
      e.tags.back().for_expr = t.size() > 4 ? t.substr(4) : "";
    } else if (starts("keytype ")) {
      e.tags.back().key_type = t[8];
      // In "keytype C keysize 10" the type is the character at position 8, and the number begins 8
      // characters after the start of "keysize ".
      e.tags.back().key_length = std::stoi(t.substr(t.find("keysize ") + 8));
    } else if (starts("order ")) {
      e.tags.back().descending = t == "order descending";
    } else if (starts("unique ")) {
      e.tags.back().unique = t == "unique yes";
    } else if (starts("recnos.all")) {
      // The numbers themselves come on the lines that follow.
      numbers = &e.tags.back().all;
    } else if (line.rfind("seek ", 0) == 0) {
      ExpectSeek s;
      std::string rest = line.substr(5);
      size_t eq = rest.find('=');
      // Splits at the first '=': "seek NAME=4142" looks for "AB" in the tag NAME.
      s.tag = rest.substr(0, eq);
      std::string hex = rest.substr(eq + 1);
      s.empty = hex == "-";
      if (!s.empty) s.bytes = unhex(hex);
      e.seeks.push_back(s);
    } else if (!e.seeks.empty() && t.find(" off=") != std::string::npos) {
      auto value = [&](const char* k) -> long {
        size_t p = t.find(k) + std::strlen(k);
        // Reads up to the next blank, or to the end of the line if there is none: "off=12 on=EOF"
        // gives 12 and -1.
        std::string v = t.substr(p, t.find(' ', p) - p);
        return v == "EOF" ? -1 : std::stol(v);
      };
      e.seeks.back().off = value("off=");
      e.seeks.back().on = value("on=");
    }
  }
  return e;
}

// A scratch folder, removed with its contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0;; ++i) {
      path_ = base / ("velmo_index_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter()++));
      // create_directory() returns false when the folder already exists, so another name is tried.
      // The destructor thus deletes only a folder this object made.
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchDir() {
    // The error code overload keeps remove_all() from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  // One count shared by all instances in the process, so names differ even if the random device
  // repeats a value.
  static int& counter() {
    static int c = 0;
    return c;
  }
  std::filesystem::path path_;
};

struct Entry {
  std::string key;
  uint32_t recno;
  bool operator==(const Entry& o) const { return key == o.key && recno == o.recno; }
};

// Every entry of a tag in its own order (forward) or backwards.
inline Status walk(CdxFile& cdx, int tag, std::vector<Entry>* out, bool backwards = false) {
  out->clear();
  auto w = cdx.walker(tag);
  if (!w) return Status(Code::not_found, "no tag");
  Status s = backwards ? w->last() : w->first();
  // The loop ends either at the end of the tag or on an error, and only the returned status tells
  // which. After an error, out holds the entries read so far.
  while (s.ok() && w->valid()) {
    out->push_back({w->key(), w->recno()});
    s = backwards ? w->prev() : w->next();
  }
  return s;
}

inline std::vector<uint32_t> recnos_of(const std::vector<Entry>& v) {
  std::vector<uint32_t> r;
  for (auto& e : v) r.push_back(e.recno);
  return r;
}

inline std::string hex(std::string_view s) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  // Must be unsigned: a byte above 0x7F taken as a signed char would shift to a negative index.
  // The digits are upper case, as the expected texts in the tests are.
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

}  // namespace xbase::testing
