// xbtool: maintenance of xBase tables from the command line.
//
//   xbtool dump DIR TABLE [TAG=HEX | HEX | - ...]   listing of the table
//   xbtool check DIR TABLE                           "ok" or the problems (exit 0 / 1)
//   xbtool reindex DIR TABLE                         rebuild every tag
//   xbtool pack DIR TABLE                            remove rows marked deleted
//   xbtool create DIR TABLE 'name C 10 0, ...' [--tag 'name=expr [desc] [unique] [for cond]']...
//   xbtool load DIR TABLE < ROWS                     append rows ("-" or "*", then TAB-separated
//                                                    values; text as hex, numbers as decimals)
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "xbase/table.h"
#include "xbase/table_tools.h"

namespace {

// Returns 2, so a caller can tell a wrong command line from the 1 that fail() gives for work that
// went wrong.
int usage() {
  std::fprintf(stderr,
               "usage: xbtool dump DIR TABLE [TAG=HEX | HEX | - ...]\n"
               "       xbtool check DIR TABLE\n"
               "       xbtool reindex DIR TABLE\n"
               "       xbtool pack DIR TABLE\n"
               "       xbtool create DIR TABLE 'name C 10 0, ...' [--tag 'name=expr [desc] [unique] [for cond]']...\n"
               "       xbtool load DIR TABLE < ROWS\n");
  return 2;
}

int fail(const xbase::Status& s) {
  std::fprintf(stderr, "xbtool: %s\n", s.to_string().c_str());
  return 1;
}

// An empty DIR or "." gives the bare table name. Otherwise one separator is added unless DIR
// already ends in one: "data" and "data/" both give "data/work" for the table work.
std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  char last = dir.back();
  return (last == '/' || last == '\\') ? dir + name : dir + "/" + name;
}

std::string trim(const std::string& s) {
  // Text of nothing but blanks has no first position, so it must return here before b is used in
  // the arithmetic below.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Empty pieces are kept: "a,,b" gives three, and empty text gives one empty piece rather than
// none. Callers that want none have to test for it themselves.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

// Unlike split, runs of spaces and tabs count as one separator, so no empty word comes out.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

// Each comma-separated part is one field. Blank parts are skipped, so a trailing comma does no
// harm, and a width or decimals left out keeps the FieldSpec default. On false, *out may already
// hold the fields before the bad one.
bool parse_fields(const std::string& text, std::vector<xbase::FieldSpec>* out, std::string* why) {
  for (const std::string& part : split(text, ',')) {
    std::vector<std::string> w = words(part);
    if (w.empty()) continue;
    xbase::FieldSpec f;
    f.name = w[0];
    if (w.size() < 2 || w[1].size() != 1) {
      *why = "field '" + trim(part) + "': give name, type, width and decimals";
      return false;
    }
    f.type = w[1][0];
    // std::stoi throws both for text that is no number and for one too large for an int; either
    // ends as the same message.
    try {
      if (w.size() > 2) f.width = std::stoi(w[2]);
      if (w.size() > 3) f.decimals = std::stoi(w[3]);
    } catch (...) {
      *why = "field '" + trim(part) + "': width and decimals are numbers";
      return false;
    }
    out->push_back(f);
  }
  if (out->empty()) {
    *why = "no fields given";
    return false;
  }
  return true;
}

// Cuts at the first '=', so later ones stay in the expression: "id=id1+id2 desc for done=1" gives
// name "id", key "id1+id2", descending set and condition "done=1".
bool parse_tag(const std::string& text, xbase::TagSpec* t, std::string* why) {
  size_t eq = text.find('=');
  if (eq == std::string::npos) {
    *why = "tag '" + text + "': write name=expression";
    return false;
  }
  t->name = trim(text.substr(0, eq));
  std::string rest = text.substr(eq + 1);
  // " for COND" may close the text; the words before it are the key and the
  // options "desc" and "unique".
  std::string lower;
  // Only ASCII letters are folded and the length stays the same, so a position found in lower is
  // valid in rest, whose own case is kept.
  for (char c : rest) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  size_t f = lower.find(" for ");
  if (f != std::string::npos) {
    t->for_expr = trim(rest.substr(f + 5));
    rest = rest.substr(0, f);
  }
  std::vector<std::string> w = words(rest);
  // Options are taken from the end, in any order, until a word that is none of them. The same word
  // further forward stays part of the key, and "x=unique" leaves no key and is refused below.
  while (!w.empty()) {
    std::string last;
    for (char c : w.back()) last += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (last == "desc" || last == "descending") t->descending = true;
    else if (last == "unique") t->unique = true;
    else if (last == "asc" || last == "ascending") {
    } else break;
    w.pop_back();
  }
  for (size_t i = 0; i < w.size(); ++i) t->key += (i ? " " : "") + w[i];
  if (t->name.empty() || t->key.empty()) {
    *why = "tag '" + text + "': write name=expression";
    return false;
  }
  return true;
}

// Two digits make one byte, in either case: "4a" is 4 * 16 + 10 = 74. Empty text succeeds with no
// bytes; an odd length fails before *out is touched, while a bad digit leaves the bytes decoded so
// far.
bool unhex(const std::string& h, std::string* out) {
  if (h.size() % 2) return false;
  out->clear();
  auto v = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < h.size(); i += 2) {
    int a = v(h[i]), b = v(h[i + 1]);
    if (a < 0 || b < 0) return false;
    *out += char(a * 16 + b);
  }
  return true;
}

// Rows are appended as they are read, and the first bad line ends the run. Nothing here takes back
// the rows before it, so running the same input again would append them twice.
int load(const std::string& path) {
  auto t = xbase::open_table(path, {xbase::Share::shared, false});
  if (!t.ok()) return fail(t.status());
  const std::vector<xbase::Field>& fields = (*t)->fields();
  // Cells are matched to these fields by position; fields with flag bit 0x01 take no cell. The
  // pointers refer to the open table's own field list, so t must outlive them.
  std::vector<const xbase::Field*> user;
  for (const xbase::Field& f : fields)
    if (!(f.flags & 0x01)) user.push_back(&f);
  xbase::Cursor c(*t);
  std::string line;
  long lineno = 0;
  while (std::getline(std::cin, line)) {
    // Counted before blank lines are skipped, so messages give the line's place in the input.
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    char mark = line[0];
    if (mark != '-' && mark != '*') {
      std::fprintf(stderr, "xbtool: line %ld: begins with neither - nor *\n", lineno);
      return 1;
    }
    std::string rest = line.substr(1);
    // Only the one TAB after the mark goes; a second one means that the first value is empty.
    if (!rest.empty() && rest[0] == '\t') rest.erase(0, 1);
    // split would turn empty text into one empty cell, so a line with just the mark is given no
    // cells at all.
    std::vector<std::string> cells = rest.empty() ? std::vector<std::string>() : split(rest, '\t');
    // Fewer values than fields are accepted; the fields left over are not passed to append.
    if (cells.size() > user.size()) {
      std::fprintf(stderr, "xbtool: line %ld: %zu values for %zu fields\n", lineno, cells.size(), user.size());
      return 1;
    }
    std::vector<xbase::FieldValue> values;
    for (size_t i = 0; i < cells.size(); ++i) {
      const xbase::Field& f = *user[i];
      // These types carry their decimal text straight to append. The others come as hex, so a TAB
      // or line end inside a value cannot break up the row.
      if (f.type == 'N' || f.type == 'F' || f.type == 'I' || f.type == 'Y' || f.type == 'B') {
        values.push_back(xbase::FieldValue::of_text(f.name, cells[i]));
        continue;
      }
      std::string bytes;
      if (!unhex(cells[i], &bytes)) {
        std::fprintf(stderr, "xbtool: line %ld: value %zu of field %s is not hex\n", lineno, i + 1, f.name.c_str());
        return 1;
      }
      values.push_back(xbase::FieldValue::of_text(f.name, bytes));
    }
    xbase::Status s = c.append(values);
    // Relies on append leaving the cursor on the new row, since mark_deleted is given no row
    // number.
    if (s.ok() && mark == '*') s = c.mark_deleted();
    if (!s.ok()) {
      std::fprintf(stderr, "xbtool: line %ld: %s\n", lineno, s.to_string().c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Listings are the same bytes on every platform: LF line ends, no CR added.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc < 4) return usage();
  std::string cmd = argv[1], dir = argv[2], table = argv[3];
  std::string path = join(dir, table);

  if (cmd == "dump") {
    std::vector<std::string> keys(argv + 4, argv + argc);
    std::string out;
    xbase::Status s = xbase::dump_table(dir, table, keys, &out);
    if (!s.ok()) return fail(s);
    // Written by length, so a zero byte in the listing would not cut it short.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (cmd == "check") {
    if (argc != 4) return usage();
    std::vector<std::string> problems;
    xbase::Status s = xbase::check_table(path, &problems);
    if (s.ok()) {
      std::printf("ok\n");
      return 0;
    }
    for (const std::string& p : problems) std::printf("%s\n", p.c_str());
    return 1;
  }
  if (cmd == "reindex" || cmd == "pack") {
    if (argc != 4) return usage();
    // A row torn at the end (a crash, a full disk) is cut off, not a reason to refuse.
    xbase::OpenOptions how{xbase::Share::exclusive, false};
    how.count_from_size = true;
    auto t = xbase::open_table(path, how);
    if (!t.ok()) return fail(t.status());
    // Both counts are read before the rebuild, so rows that pack removes are not taken for torn
    // ones. With 100 in the header and 98 held, 2 are reported as dropped.
    const uint32_t counted = (*t)->header().header_count;
    auto held = (*t)->record_count();
    xbase::Status s = cmd == "pack" ? (*t)->pack() : (*t)->reindex();
    if (!s.ok()) return fail(s);
    if (held.ok() && counted > *held)
      std::printf("dropped %u torn row(s) at the end; %u rows kept\n", unsigned(counted - *held), unsigned(*held));
    return 0;
  }
  if (cmd == "create") {
    if (argc < 5) return usage();
    std::vector<xbase::FieldSpec> fields;
    std::vector<xbase::TagSpec> tags;
    std::string why;
    if (!parse_fields(argv[4], &fields, &why)) {
      std::fprintf(stderr, "xbtool: %s\n", why.c_str());
      return 1;
    }
    for (int i = 5; i < argc; ++i) {
      std::string a = argv[i];
      std::string tag_text;
      // Takes "--tag TEXT", stepping over the text, as well as "--tag=TEXT". A last "--tag" with
      // nothing after it falls through to usage.
      if (a == "--tag" && i + 1 < argc) tag_text = argv[++i];
      else if (a.rfind("--tag=", 0) == 0) tag_text = a.substr(6);
      else return usage();
      xbase::TagSpec t;
      if (!parse_tag(tag_text, &t, &why)) {
        std::fprintf(stderr, "xbtool: %s\n", why.c_str());
        return 1;
      }
      tags.push_back(t);
    }
    // Reached only once every field and tag has parsed, so a mistake in the arguments creates no
    // table.
    xbase::Status s = xbase::create_table(path, fields, tags);
    if (!s.ok()) return fail(s);
    return 0;
  }
  if (cmd == "load") {
    if (argc != 4) return usage();
    return load(path);
  }
  return usage();
}
