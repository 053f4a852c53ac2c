/*
 * Turns the UTF-8 seed texts into checked rows and writes those rows to a table, and turns the INI
 * source into its installed form. A table source goes through split_lines and parse_tsv to one
 * reader per table, which checks cell by cell and gathers SeedRow objects; hancode_rows builds its
 * rows from code ranges instead. Reporter ties the steps together: it appends to the problem list
 * of the Seed being built, so work goes on after a bad line and one run shows many faults. A
 * caller must look at that list before it uses the rows or the INI text, since both may be
 * incomplete when it is not empty.
 */
#include "seedsrc.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "common/cp949.h"
#include "xbase/table.h"
#include "johab.h"

namespace velmo::seedgen {
namespace {

namespace fs = std::filesystem;

// Blanks, tabs and carriage returns go, a line feed would stay. The second loop stops at b, so a
// text of nothing but blanks ends as an empty string. The result is a copy and may outlive the
// view.
std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

std::string lower(std::string_view s) {
  std::string r(s);
  // std::tolower is undefined for negative values other than EOF, and the bytes of a UTF-8 Hangul
  // letter are negative where char is signed, hence the cast.
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Pads with leading blanks and does not cut: right(7, 3) gives "  7", right(1234, 3) gives "1234".
// Callers that need a fixed width must bound the value first.
std::string right(int value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
  return s;
}

// Blank lines are kept in the result, because callers compute the line number of a message as
// index + 1.
std::vector<std::string> split_lines(std::string_view text) {
  // With the byte order mark left in, the first header name or the first section header would not
  // be recognised.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      // Text after the last line feed is a line of its own, but a text that ends in a line feed
      // gets no extra empty line: "a\n" gives one line, "a\nb" two.
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    std::string line(text.substr(start, nl - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = nl + 1;
  }
  return lines;
}

// A tab-separated source: '#' lines are comments, blank lines are skipped,
// the first other line names the columns.
struct Tsv {
  struct Line {
    int no = 0;
    // Filled up to the length of the header, so an index from column() that is not -1 is valid
    // here.
    std::vector<std::string> cells;
  };
  std::vector<std::string> header;
  std::vector<Line> lines;

  // The match is exact, case included. -1 means no such column; the readers cast the result to
  // size_t, so require_columns has to succeed before they look up a cell.
  int column(std::string_view name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return int(i);
    return -1;
  }
};

// Holds references, so the file name and the problem list must outlive it. In the readers the list
// belongs to the local Seed, which has to stay in place while rows are being read.
struct Reporter {
  const std::string& file;
  std::vector<std::string>& out;
  void operator()(int line, const std::string& message) const {
    out.push_back(file + ":" + std::to_string(line) + ": " + message);
  }
};

Tsv parse_tsv(std::string_view utf8, const Reporter& report) {
  Tsv t;
  const auto lines = split_lines(utf8);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string stripped = trim(lines[i]);
    if (stripped.empty() || stripped[0] == '#') continue;
    std::vector<std::string> cells;
    size_t start = 0;
    // The raw line is split, not the trimmed one: a leading tab stands for an empty first cell,
    // and trimming it away would shift the other cells one column to the left.
    const std::string& raw = lines[i];
    while (true) {
      size_t tab = raw.find('\t', start);
      cells.push_back(trim(std::string_view(raw).substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    const int no = int(i) + 1;
    if (t.header.empty()) {
      t.header = std::move(cells);
      continue;
    }
    // An empty cell counts too: with two columns, "x", tab, "y", tab makes three cells and is
    // reported.
    if (cells.size() > t.header.size()) {
      report(no, "more cells (" + std::to_string(cells.size()) + ") than columns (" +
                     std::to_string(t.header.size()) + "); a tab too many?");
      continue;
    }
    // Rows that are too long are gone by now, so this can only add empty cells for trailing
    // columns that were left out.
    cells.resize(t.header.size());
    t.lines.push_back({no, std::move(cells)});
  }
  if (t.header.empty()) report(1, "no header line");
  return t;
}

bool require_columns(const Tsv& t, const std::vector<std::string>& names, const Reporter& report) {
  bool all = true;
  // Goes through all names before it returns, so that one run lists every missing column.
  for (const auto& n : names)
    if (t.column(n) < 0) {
      report(1, "the header has no column \"" + n + "\"");
      all = false;
    }
  return all;
}

bool all_digits(std::string_view s) {
  // The empty text is refused here because all_of is true for an empty range. Signs, blanks and
  // decimal points fail as well.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of at most `max`; false when the text is not one.
bool parse_whole(std::string_view s, long max, long* out) {
  // The digit test comes first so that stol gets neither an empty text nor a sign. The length
  // counts leading zeros. On failure *out keeps its old value.
  if (!all_digits(s) || s.size() > 12) return false;
  long v = std::stol(std::string(s));
  if (v > max) return false;
  *out = v;
  return true;
}

// A text for a field of `def`: converted, checked against the width.
bool text_cell(const catalogue::TableDef& def, std::string_view field, const std::string& utf8, int line,
               const Reporter& report, SeedRow* row) {
  // The field must exist in def, since the result is used without a test.
  const xbase::FieldSpec* f = def.field(field);
  std::string bytes;
  if (!to_cp949(utf8, &bytes)) {
    report(line, std::string(field) + ": \"" + utf8 + "\" has a character that code page 949 cannot hold");
    return false;
  }
  // Measured after the conversion because the field width counts CP949 bytes: five Hangul
  // syllables are 15 bytes in UTF-8 but 10 here.
  if (int(bytes.size()) > f->width) {
    report(line, std::string(field) + ": \"" + utf8 + "\" takes " + std::to_string(bytes.size()) +
                     " bytes, the field holds " + std::to_string(f->width));
    return false;
  }
  row->cells.push_back({std::string(field), false, std::move(bytes), 0});
  return true;
}

// Checks nothing; the caller must have made sure that the value fits the field.
void number_cell(std::string_view field, double value, SeedRow* row) {
  row->cells.push_back({std::string(field), true, {}, value});
}

// Largest whole number an n field of this width holds.
long field_max(const catalogue::TableDef& def, std::string_view field) {
  const int w = def.field(field)->width;
  long m = 1;
  // A width of 3 gives 10 * 10 * 10 - 1 = 999.
  for (int i = 0; i < w; ++i) m *= 10;
  return m - 1;
}

bool whole_cell(const catalogue::TableDef& def, std::string_view field, const std::string& text, long max,
                int line, const Reporter& report, SeedRow* row) {
  long v = 0;
  // The tighter bound wins, and the message names it: a max of 999 on a field of width 2 gives a
  // limit of 99.
  const long limit = std::min(max, field_max(def, field));
  if (!parse_whole(text, limit, &v)) {
    report(line, std::string(field) + ": \"" + text + "\" is not a whole number from 0 to " + std::to_string(limit));
    return false;
  }
  number_cell(field, double(v), row);
  return true;
}

// 2024 and 2000 are leap years, 1900 is not.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month indexes the array, so it must be 1 to 12; the callers test that earlier in the same
// condition.
int days_in(int y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[m - 1];
}

}  // namespace

// Gives the first cell of that exact name, or null. The pointer goes into cells and is lost when
// the vector grows.
const Cell* SeedRow::get(std::string_view field) const {
  for (const auto& c : cells)
    if (c.field == field) return &c;
  return nullptr;
}

bool to_cp949(std::string_view utf8, std::string* out) {
  const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
  const QByteArray back = s.toUtf8();
  // fromUtf8 does not fail on broken input but puts replacement characters in, so the text is
  // turned back and compared with what came in.
  if (std::string_view(back.constData(), size_t(back.size())) != utf8) return false;
  const std::string bytes = cp949::to_std(s);
  // The same test for the other direction: a character that was replaced on the way to CP949 does
  // not come back as itself. *out is written after both tests have passed.
  if (cp949::decode(bytes) != s) return false;
  *out = bytes;
  return true;
}

// Each form is seven bytes while the numbers keep their ranges: (12, 0, 0) gives "  12   ", (12,
// 34, 0) gives "12  34 " and (12, 34, 567) gives "1234567". With b = 0 the value of c is not
// looked at.
std::string posddds_id(int a, int b, int c) {
  if (b == 0) return "  " + right(a, 2) + "   ";
  if (c == 0) return right(a, 2) + "  " + right(b, 2) + " ";
  return right(a, 2) + right(b, 2) + right(c, 3);
}

// The stored patterns share the layout of yyyy.mm.dd, with blanks for the parts left open: "매년
// 03.15" becomes "    .03.15" and "매월 05" becomes "    .  .05". *ymd is set on success and *why on
// failure, not both.
bool schedule_ymd(std::string_view readable, std::string* ymd, std::string* why) {
  const std::string r = trim(readable);
  // The prefixes include the blank after the word. As r is trimmed, "매년" alone matches none of
  // them and ends at the general message at the bottom.
  auto starts = [&](std::string_view p) { return r.compare(0, p.size(), p) == 0; };
  auto rest = [&](std::string_view p) { return trim(std::string_view(r).substr(p.size())); };
  if (r.empty() || r == "수시") {
    *ymd = std::string(10, ' ');
    return true;
  }
  if (starts("매년 ")) {
    const std::string md = rest("매년 ");
    // The length is tested first, which keeps the index and the substr calls behind it within the
    // text.
    if (md.size() != 5 || md[2] != '.' || !all_digits(md.substr(0, 2)) || !all_digits(md.substr(3))) {
      *why = "a yearly schedule is \"매년 MM.DD\"";
      return false;
    }
    const int m = std::stoi(md.substr(0, 2)), d = std::stoi(md.substr(3));
    // Checked against 2000, a leap year, so that 02.29 is accepted as a yearly day while 02.30 is
    // refused.
    if (m < 1 || m > 12 || d < 1 || d > days_in(2000, m)) {
      *why = "\"" + md + "\" is no day of the year";
      return false;
    }
    *ymd = "    ." + md;
    return true;
  }
  if (starts("매월 ")) {
    const std::string d = rest("매월 ");
    // The day needs both digits: "05" is taken, "5" is not. 31 passes although some months are
    // shorter.
    if (d.size() != 2 || !all_digits(d) || std::stoi(d) < 1 || std::stoi(d) > 31) {
      *why = "a monthly schedule is \"매월 DD\", DD from 01 to 31";
      return false;
    }
    *ymd = "    .  ." + d;
    return true;
  }
  if (starts("매주 ")) {
    const std::string w = rest("매주 ");
    static const char* const names[] = {"일", "월", "화", "수", "목", "금", "토"};
    for (const char* n : names)
      if (w == n) {
        // The day name is one Hangul syllable, two bytes in CP949, so the pattern comes to ten
        // bytes like the others.
        std::string bytes;
        to_cp949(w, &bytes);
        *ymd = "    .  ." + bytes;
        return true;
      }
    *why = "a weekly schedule is \"매주 X\", X one of 일 월 화 수 목 금 토";
    return false;
  }
  if (r.size() == 10 && r[4] == '.' && r[7] == '.' && all_digits(r.substr(0, 4)) && all_digits(r.substr(5, 2)) &&
      all_digits(r.substr(8, 2))) {
    const int y = std::stoi(r.substr(0, 4)), m = std::stoi(r.substr(5, 2)), d = std::stoi(r.substr(8, 2));
    // The month is tested before days_in uses it as an index. Year 0000 is refused.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > days_in(y, m)) {
      *why = "\"" + r + "\" is no real date";
      return false;
    }
    *ymd = r;
    return true;
  }
  *why = "\"" + r + "\" is no schedule: 수시, 매년 MM.DD, 매월 DD, 매주 X or yyyy.mm.dd";
  return false;
}

// menulist.tsv: sort, code1, code2, menu, price, point, time.
Seed read_menulist(std::string_view utf8, const std::string& file) {
  // A row with a fault is left out, but its remaining checks still run, so all its faults are
  // reported together.
  Seed seed;
  const Reporter report{file, seed.problems};
  const catalogue::TableDef& def = *catalogue::find("menulist");
  const Tsv t = parse_tsv(utf8, report);
  if (!require_columns(t, {"sort", "code1", "code2", "menu", "price", "point", "time"}, report)) return seed;
  std::set<std::string> codes;
  for (const auto& l : t.lines) {
    // Cells are found by column name, so the order of the columns in the source is free and
    // additional columns do no harm.
    auto cell = [&](const char* n) { return l.cells[size_t(t.column(n))]; };
    SeedRow row;
    row.line = l.no;
    bool ok = true;
    const std::string sort = cell("sort"), code1 = cell("code1"), code2 = cell("code2");
    if (sort.size() != 1 || !all_digits(sort)) {
      report(l.no, "sort: the category is one digit 0 to 9, not \"" + sort + "\"");
      ok = false;
    }
    for (const auto& [name, code] : {std::pair{"code1", code1}, std::pair{"code2", code2}}) {
      if (code.size() != 2 || !all_digits(code) || code == "00") {
        report(l.no, std::string(name) + ": two digits 01 to 99, not \"" + code + "\"");
        ok = false;
      }
    }
    // The parts have fixed lengths by now, 1 + 2 + 2 digits, so joining them is unambiguous: 1, 02
    // and 03 give "10203". Malformed codes do not get into the set.
    if (ok && !codes.insert(sort + code1 + code2).second) {
      report(l.no, "the course code " + sort + code1 + code2 + " is there twice");
      ok = false;
    }
    if (cell("menu").empty()) {
      report(l.no, "menu: a course needs a name");
      ok = false;
    }
    // The call stands to the left of "&& ok" on purpose: the other way round, the first fault
    // would suppress the checks of the later cells.
    ok = text_cell(def, "sort", sort, l.no, report, &row) && ok;
    ok = text_cell(def, "code1", code1, l.no, report, &row) && ok;
    ok = text_cell(def, "code2", code2, l.no, report, &row) && ok;
    ok = text_cell(def, "menu", cell("menu"), l.no, report, &row) && ok;
    // An empty cell is refused for these three numbers; a zero has to be written out.
    ok = whole_cell(def, "price", cell("price"), 9999999, l.no, report, &row) && ok;
    ok = whole_cell(def, "point", cell("point"), 100, l.no, report, &row) && ok;
    ok = whole_cell(def, "time", cell("time"), 999, l.no, report, &row) && ok;
    if (ok) seed.rows.push_back(std::move(row));
  }
  return seed;
}

// expmoney.tsv: code1, exp1, exp2, exp3, money, schedule, id. code2 is
// filled as the category tree numbers its nodes when it loads.
Seed read_expmoney(std::string_view utf8, const std::string& file) {
  Seed seed;
  const Reporter report{file, seed.problems};
  const catalogue::TableDef& def = *catalogue::find("expmoney");
  const Tsv t = parse_tsv(utf8, report);
  if (!require_columns(t, {"code1", "exp1", "exp2", "exp3", "money", "schedule", "id"}, report)) return seed;

  // The first row that uses a number fixes its name; later rows are compared with it.
  std::map<std::string, std::string> main_names;  // first two digits -> exp1
  std::map<std::string, std::string> sub_names;   // first four digits -> exp2
  std::string last_code;
  std::string tree_main, tree_sub;
  bool tree_has_main = false, tree_has_sub = false;
  int node = 0;

  for (const auto& l : t.lines) {
    auto cell = [&](const char* n) { return l.cells[size_t(t.column(n))]; };
    SeedRow row;
    row.line = l.no;
    bool ok = true;
    auto fail = [&](const std::string& message) {
      report(l.no, message);
      ok = false;
    };
    const std::string code = cell("code1"), exp1 = cell("exp1"), exp2 = cell("exp2"), exp3 = cell("exp3");
    bool code_ok = code.size() == 6 && all_digits(code);
    // Looks at the pairs at 0, 2 and 4. code_ok in the loop condition keeps substr away from a
    // code that is too short.
    for (int i = 0; code_ok && i < 6; i += 2)
      if (code.substr(size_t(i), 2) == "00") code_ok = false;
    if (!code_ok) {
      report(l.no, "code1: six digits, two per level, each 01 to 99, not \"" + code + "\"");
      // The checks below cut the code into pairs, so a malformed one cannot go on.
      continue;
    }
    // Six digits each, so comparing the texts is comparing the numbers. last_code starts empty,
    // which is less than any code.
    if (code <= last_code) {
      report(l.no, "code1 " + code + " does not follow " + last_code + ": keep the rows in code order, once each");
      ok = false;
    }
    // The maximum keeps a misplaced row from lowering the bar: after 020101, both 010201 and
    // 010301 are reported.
    last_code = std::max(last_code, code);
    // 030101 is a main item's row, 030201 a sub-item's row and 030205 a detail under that
    // sub-item. 030105 is a detail directly under the main item, which must leave exp2 empty.
    const bool main_row = code.substr(2) == "0101";
    const bool sub_row = !main_row && code.substr(4) == "01";
    if (exp1.empty()) {
      report(l.no, "exp1: every category has a main item");
      ok = false;
    }
    if (main_row && (!exp2.empty() || !exp3.empty()))
      fail("a main item's own row (xx0101) has no sub or detail name");
    if (sub_row && (exp2.empty() || !exp3.empty()))
      fail("a sub-item's own row (xxyy01) has a sub name and no detail name");
    if (!main_row && !sub_row && exp3.empty()) fail("a detail row (xxyyzz) needs its detail name");
    if (code.substr(2, 2) == "01" && !exp2.empty())
      fail("sub number 01 belongs to the main item itself; sub-items count from 02");

    // emplace leaves an existing entry alone and returns it, so m points to the name seen first.
    auto [m, new_main] = main_names.emplace(code.substr(0, 2), exp1);
    if (!new_main && m->second != exp1)
      fail("main number " + code.substr(0, 2) + " is \"" + m->second + "\" above, not \"" + exp1 + "\"");
    if (!exp2.empty()) {
      auto [s, new_sub] = sub_names.emplace(code.substr(0, 4), exp2);
      if (!new_sub && s->second != exp2)
        fail("sub number " + code.substr(0, 4) + " is \"" + s->second + "\" above, not \"" + exp2 + "\"");
    }

    std::string ymd, why;
    if (!schedule_ymd(cell("schedule"), &ymd, &why)) {
      report(l.no, "schedule: " + why);
      ok = false;
    }
    // An empty cell is stored as 0.
    long id = 0;
    if (!cell("id").empty() && !parse_whole(cell("id"), 9, &id)) {
      report(l.no, "id: one digit (1 yearly, 2 monthly, 3 weekly for a full date)");
      ok = false;
    }

    ok = text_cell(def, "exp1", exp1, l.no, report, &row) && ok;
    ok = text_cell(def, "exp2", exp2, l.no, report, &row) && ok;
    ok = text_cell(def, "exp3", exp3, l.no, report, &row) && ok;
    // An empty amount counts as 0, which has to be put in here because whole_cell refuses an empty
    // text.
    ok = whole_cell(def, "money", cell("money").empty() ? "0" : cell("money"), 99999999, l.no, report, &row) && ok;
    ok = text_cell(def, "code1", code, l.no, report, &row) && ok;

    // The tree's node numbering: a node for each change of main item, and
    // one for each change of sub-item within it.
    if (!tree_has_main || exp1 != tree_main) {
      // Rows with the names A, A/B, A/B/x, A/C and D get the nodes 1, 2, 2, 3 and 4. The count
      // depends on the order of the rows, so moving a row can change code2 in those after it.
      ++node;
      tree_main = exp1;
      tree_has_main = true;
      // Without this, a sub-item with the same name as the last one of the previous main item
      // would not get its own node.
      tree_has_sub = false;
    }
    if (!exp1.empty() && !exp2.empty() && (!tree_has_sub || exp2 != tree_sub)) {
      ++node;
      tree_sub = exp2;
      tree_has_sub = true;
    }
    if (node > 999) fail("more than 999 tree nodes");
    // Three places and an underscore: node 7 gives "  7_". More than 999 nodes would no longer fit
    // this form.
    row.cells.push_back({"code2", false, right(node, 3) + "_", 0});
    number_cell("id", double(id), &row);
    // Already CP949, so it must not go through text_cell, which would take the bytes of a weekday
    // for UTF-8.
    row.cells.push_back({"ymd", false, ymd, 0});
    if (ok) seed.rows.push_back(std::move(row));
  }
  return seed;
}

// posddds.tsv: a, b, c (the level numbers; b and c empty on higher levels),
// adress, posnum (towns only), ddd (empty: the level above's).
Seed read_posddds(std::string_view utf8, const std::string& file) {
  Seed seed;
  const Reporter report{file, seed.problems};
  const catalogue::TableDef& def = *catalogue::find("posddds");
  const Tsv t = parse_tsv(utf8, report);
  if (!require_columns(t, {"a", "b", "c", "adress", "posnum", "ddd"}, report)) return seed;

  // Holds provinces and districts, the two levels that can be a parent.
  std::map<std::pair<int, int>, std::string> area_code;  // (a, b) -> ddd; b = 0 for provinces
  std::set<std::string> ids;
  for (const auto& l : t.lines) {
    auto cell = [&](const char* n) { return l.cells[size_t(t.column(n))]; };
    SeedRow row;
    row.line = l.no;
    bool ok = true;
    auto fail = [&](const std::string& message) {
      report(l.no, message);
      ok = false;
    };
    long a = 0, b = 0, c = 0;
    if (!parse_whole(cell("a"), 20, &a) || a < 1) {
      report(l.no, "a: the province number is 1 to 20 (the address build visits no others)");
      continue;
    }
    // A written 0 is refused, so b = 0 below can only mean an empty cell, that is, a province row.
    // The same holds for c and districts.
    if (!cell("b").empty() && (!parse_whole(cell("b"), 40, &b) || b < 1)) {
      report(l.no, "b: the district number is 1 to 40 (the address build visits no others)");
      continue;
    }
    if (!cell("c").empty() && (!parse_whole(cell("c"), 999, &c) || c < 1)) {
      report(l.no, "c: the town number is 1 to 999");
      continue;
    }
    if (b == 0 && c != 0) {
      report(l.no, "a town needs its district number");
      continue;
    }
    const int level = b == 0 ? 1 : (c == 0 ? 2 : 3);
    const std::string id = posddds_id(int(a), int(b), int(c));
    if (!ids.insert(id).second)
      fail("the place a=" + cell("a") + " b=" + cell("b") + " c=" + cell("c") + " is there twice");
    std::string ddd = cell("ddd");
    if (level == 1 && ddd.empty()) fail("ddd: a province needs its area code");
    if (level > 1) {
      // A district looks up (a, 0), a town (a, b). The map is filled row by row, so a parent has
      // to stand above its children in the source.
      const auto parent = area_code.find({int(a), level == 2 ? 0 : int(b)});
      if (parent == area_code.end()) {
        report(l.no, level == 2 ? "the district's province is not above it" : "the town's district is not above it");
        ok = false;
      } else if (ddd.empty()) {
        // The inherited code is stored for the district in turn, so it reaches the towns: a
        // province with 02, a district and a town both left empty all end up with 02.
        ddd = parent->second;
      }
    }
    // A code still empty here goes back to a fault already reported, on this row or on a row above
    // it.
    if (!ddd.empty() && (ddd.size() < 2 || ddd[0] != '0' || !all_digits(ddd)))
      fail("ddd: an area code is digits beginning with 0, not \"" + ddd + "\"");
    // Recorded even if the row has failed, so that one bad province or district does not make each
    // of its children report a missing parent.
    if (level < 3) area_code[{int(a), level == 1 ? 0 : int(b)}] = ddd;

    const std::string posnum = cell("posnum");
    if (level == 3 && (posnum.size() != 5 || !all_digits(posnum)))
      fail("posnum: a town's postal code has five digits, not \"" + posnum + "\"");
    if (level < 3 && !posnum.empty()) fail("posnum: only towns carry a postal code");
    if (cell("adress").empty()) fail("adress: every row needs its name");

    ok = text_cell(def, "adress", cell("adress"), l.no, report, &row) && ok;
    ok = text_cell(def, "posnum", posnum, l.no, report, &row) && ok;
    ok = text_cell(def, "ddd", ddd, l.no, report, &row) && ok;
    row.cells.push_back({"id", false, id, 0});
    if (ok) seed.rows.push_back(std::move(row));
  }
  return seed;
}

Seed read_source(std::string_view table, std::string_view utf8, const std::string& file) {
  const std::string t = lower(table);
  if (t == "menulist") return read_menulist(utf8, file);
  if (t == "expmoney") return read_expmoney(utf8, file);
  if (t == "posddds") return read_posddds(utf8, file);
  Seed s;
  // Leaves a problem rather than just no rows, so that ok() is false and the caller does not write
  // an empty table.
  s.problems.push_back(file + ": no reader for the table \"" + std::string(table) + "\"");
  return s;
}

Seed hancode_rows() {
  Seed seed;
  auto add = [&](char32_t c, const std::string& bytes) {
    const auto j = johab_code(c);
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
    if (!j) {
      seed.problems.push_back(std::string("hancode: the Johab converter has no code for ") + hex);
      return;
    }
    std::string bits;
    // Runs from bit 15 down to bit 0: 0x8861 gives "1000100001100001".
    for (int i = 15; i >= 0; --i) bits.push_back((*j >> i) & 1 ? '1' : '0');
    SeedRow row;
    row.cells.push_back({"han", false, bytes, 0});
    row.cells.push_back({"code", false, bits, 0});
    seed.rows.push_back(std::move(row));
  };
  // The Hangul letters of KS X 1001, row 4 of the code page.
  for (int b = 0xA1; b <= 0xFE; ++b) {
    const std::string bytes{char(0xA4), char(b)};
    const QString s = cp949::decode(bytes);
    // One character is expected for each of the 94 second bytes; U+FFFD is what the decoder gives
    // for a pair without one. That is reported as a problem, not skipped.
    if (s.size() != 1 || s[0] == QChar(0xFFFD)) {
      seed.problems.push_back("hancode: code page 949 has no letter at A4" + std::to_string(b));
      continue;
    }
    add(char32_t(s[0].unicode()), bytes);
  }
  // Every Hangul syllable: the 2,350 of KS X 1001 and the 8,822 that code
  // page 949 adds.
  for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
    const QString s{QChar(char16_t(c))};
    const std::string bytes = cp949::to_std(s);
    // The length rules out a one-byte substitute such as "?", the way back rules out another
    // character.
    if (bytes.size() != 2 || cp949::decode(bytes) != s) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
      seed.problems.push_back(std::string("hancode: code page 949 has no two bytes for ") + hex);
      continue;
    }
    add(c, bytes);
  }
  return seed;
}

// An early return leaves the files as they are at that point; make_table removes them when the
// status is not ok.
xbase::Status write_table(const catalogue::TableDef& def, const std::vector<SeedRow>& rows, const std::string& dir) {
  xbase::Status s = catalogue::create(def, dir, catalogue::Existing::replace);
  if (!s.ok()) return s;
  const std::string path = (fs::path(dir) / (def.name + ".dbf")).string();
  auto opened = xbase::open_table(path, {xbase::Share::exclusive, false});
  if (!opened.ok()) return opened.status();
  std::shared_ptr<xbase::Table> table = opened.value();
  {
    // The cursor lives in a block of its own so that it is gone before the table is reindexed and
    // closed.
    xbase::Cursor cur(table);
    for (const auto& row : rows) {
      // Each row starts as a blank record, and then the fields it has cells for are set; a field
      // without a cell stays as append_blank left it.
      if (!(s = cur.append_blank()).ok()) return s;
      for (const auto& cell : row.cells) {
        s = cell.is_number ? cur.set_number(cell.field, cell.number) : cur.set_text(cell.field, cell.text);
        if (!s.ok()) return s;
      }
    }
  }
  // The tags are built once, after all rows are in. A table without tags skips this.
  if (!def.tags.empty() && !(s = table->reindex()).ok()) return s;
  return table->close();
}

int ini_capacity(std::string_view section, std::string_view key) {
  struct Entry {
    const char* section;
    const char* key;
    int capacity;
  };
  static const Entry entries[] = {
      {"thisshop", "id", 9},        {"thisshop", "name1", 30},   {"thisshop", "code1", 20},
      {"thisshop", "name2", 10},    {"thisshop", "ddd", 4},      {"thisshop", "tel", 20},
      {"thisshop", "post", 7},      {"thisshop", "adresss", 70}, {"thisshop", "code2", 30},
      {"thisshop", "code3", 30},    {"a/s", "name", 49},         {"a/s", "tel", 49},
      {"a/s", "web", 49},           {"information", "update", 9},
  };
  // Both names are lowered before the comparison, so a new entry in the list must be written in
  // small letters or it will not be found.
  const std::string s = lower(section), k = lower(key);
  for (const auto& e : entries)
    if (s == e.section && k == e.key) return e.capacity;
  // The keys here are the single digits 0 to 9; "10" is unknown.
  if (s == "coursemenu" && k.size() == 1 && k[0] >= '0' && k[0] <= '9') return 24;
  return -1;
}

namespace {

// Walks an INI text: section headers, key=value lines; ';' and '#' lines are
// comments. The callback gets the line number, section, key and value.
template <class F>
void walk_ini(std::string_view utf8, F&& on_value, const Reporter* report) {
  // With a null report, malformed lines are passed over in silence, which is how ini_value reads.
  // With one, they are reported and the walk goes on.
  const auto lines = split_lines(utf8);
  std::string section;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int no = int(i) + 1;
    const std::string l = trim(lines[i]);
    if (l.empty() || l[0] == ';' || l[0] == '#') continue;
    if (l[0] == '[') {
      if (l.back() != ']') {
        if (report) (*report)(no, "a section header ends with ]");
        continue;
      }
      // A lone "[" has failed the test above, so the length is at least 2 and the subtraction
      // cannot wrap.
      section = trim(std::string_view(l).substr(1, l.size() - 2));
      continue;
    }
    // The first "=" divides the line, so a value may contain more of them: "web=a=b" has the value
    // "a=b". A ";" behind a value belongs to the value.
    const size_t eq = l.find('=');
    if (eq == std::string::npos) {
      if (report) (*report)(no, "neither a section, a key=value line nor a comment");
      continue;
    }
    if (section.empty()) {
      if (report) (*report)(no, "a key before the first section");
      continue;
    }
    on_value(no, section, trim(std::string_view(l).substr(0, eq)), trim(std::string_view(l).substr(eq + 1)));
  }
}

}  // namespace

// Faulty keys are left out of the result, so the text is complete only if no problem was added.
std::string convert_ini(std::string_view utf8, const std::string& file, std::vector<std::string>* problems) {
  const Reporter report{file, *problems};
  std::string out;
  std::string current;
  std::set<std::string> seen;
  walk_ini(
      utf8,
      [&](int no, const std::string& section, const std::string& key, const std::string& value) {
        const int cap = ini_capacity(section, key);
        if (cap < 0) {
          report(no, "[" + section + "] " + key + " is no key the system reads");
          return;
        }
        // A line feed cannot occur in a section or key, as the lines were split there, so it joins
        // the two without ambiguity. Names that differ only in case count as the same.
        if (!seen.insert(lower(section) + "\n" + lower(key)).second) {
          report(no, "[" + section + "] " + key + " is there twice");
          return;
        }
        std::string bytes;
        if (!to_cp949(value, &bytes)) {
          report(no, key + ": \"" + value + "\" has a character that code page 949 cannot hold");
          return;
        }
        if (int(bytes.size()) > cap) {
          report(no, key + ": \"" + value + "\" takes " + std::to_string(bytes.size()) + " bytes, the reader takes " +
                         std::to_string(cap));
          return;
        }
        // all_digits is false for an empty text, so an ID line without a value is refused too.
        if (lower(section) == "thisshop" && lower(key) == "id" && !all_digits(value)) {
          report(no, "ID: the shop ID is decimal digits");
          return;
        }
        std::string section_bytes;
        to_cp949(section, &section_bytes);
        // The header is written with the first accepted key of a section, so a section without one
        // leaves no trace. A blank line goes before each header but the first.
        if (section != current) {
          if (!out.empty()) out += "\r\n";
          out += "[" + section_bytes + "]\r\n";
          current = section;
        }
        std::string key_bytes;
        to_cp949(key, &key_bytes);
        out += key_bytes + "=" + bytes + "\r\n";
      },
      &report);
  return out;
}

std::string ini_value(std::string_view utf8, std::string_view section, std::string_view key) {
  std::string found;
  walk_ini(
      utf8,
      [&](int, const std::string& s, const std::string& k, const std::string& v) {
        // The first value that is not empty wins; an empty one does not end the search. Names are
        // compared without regard to case.
        if (found.empty() && lower(s) == lower(section) && lower(k) == lower(key)) found = v;
      },
      nullptr);
  return found;
}

}  // namespace velmo::seedgen
