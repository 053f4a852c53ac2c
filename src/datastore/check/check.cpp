#include "datastore/check/check.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <set>
#include <system_error>

#include "datastore/catalogue/catalogue.h"
#include "datastore/check/backup.h"
#include "datastore/check/claim.h"
#include "datastore/check/fs_util.h"
#include "datastore/check/settlement_journal.h"
#include "xbase/table.h"

namespace velmo::dbcheck {

namespace fs = std::filesystem;
using detail::str;
using detail::u8;
using errors::Doing;

namespace {

bool exists(const std::string& p) {
  std::error_code ec;
  return fs::exists(u8(p), ec);
}

void remove_file(const std::string& p) {
  std::error_code ec;
  fs::remove(u8(p), ec);
}

bool all_blank(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\0') return false;
  return true;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// `n` right-aligned in `width` characters with leading blanks.
std::string rjust(int n, size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

// Cut CP949 bytes to at most `width` bytes without splitting a double-byte
// character (lead bytes are 0x81 to 0xFE).
std::string cut_cp949(const std::string& s, size_t width) {
  size_t i = 0;
  while (i < s.size()) {
    const size_t len = (static_cast<unsigned char>(s[i]) >= 0x81 && i + 1 < s.size()) ? 2 : 1;
    if (i + len > width) break;
    i += len;
  }
  return s.substr(0, i);
}

// Characters pos .. pos+n-1 of a field's text; blanks past its end.
std::string part(const std::string& s, size_t pos, size_t n) {
  std::string out = pos < s.size() ? s.substr(pos, n) : std::string();
  out.resize(n, ' ');
  return out;
}

std::string without_ext(const std::string& dbf) {
  return dbf.size() > 4 ? dbf.substr(0, dbf.size() - 4) : dbf;
}

const catalogue::TableDef& def_of(const std::string& name) {
  const catalogue::TableDef* d = catalogue::find(name);
  if (!d) std::abort();  // every table the check names is in the catalogue
  return *d;
}

std::string stamp() { return detail::local_time_text("%Y%m%d-%H%M%S"); }

}  // namespace

Check::Check(std::string program_dir, std::string cuser, Hooks hooks)
    : program_dir_(std::move(program_dir)), cuser_(std::move(cuser)), hooks_(std::move(hooks)) {}

Check::~Check() { close(); }

std::string Check::dir(const char* sub) const { return str(u8(program_dir_) / sub); }

void Check::set_progress(int units) {
  progress_ = units;
  if (hooks_.progress) hooks_.progress(units);
}

void Check::set_heading(const std::string& text) {
  if (hooks_.heading) hooks_.heading(text);
}

bool Check::ok(const xbase::Status& s, Doing doing, const char* place, int line) {
  if (s.ok()) return true;
  const int number = errors::error_number(s, doing);
  Problem p{place, line, number, errors::error_message(number, s.message())};
  problems_.push_back(p);
  if (number == errors::table_corrupt) {
    ++passed_over_;
    return false;
  }
  if (hooks_.report) hooks_.report(p);
  return false;
}

void Check::open() {
  const fs::path root = u8(program_dir_);
  for (const char* sub : {"basedata", "workdata", "image", "backup/workdata", "backup/basedata", "temp"}) {
    std::error_code ec;
    fs::create_directories(root / sub, ec);
    if (ec) ok({xbase::Code::io_error, str(root / sub) + ": " + ec.message()}, Doing::create, "open", __LINE__);
  }
  remove_file(str(root / ("pd" + cuser_ + ".dbf")));
  remove_file(str(root / ("pd" + cuser_ + ".txt")));
  // Marked rows stay visible for the whole run, so that marking and packing
  // see every row.
  xbase::set_deleted_visible(true);
  opened_ = true;
  set_progress(0);
}

void Check::close() {
  if (!opened_) return;
  xbase::set_deleted_visible(false);
  opened_ = false;
}

// Every table file of the folder, claimed for exclusive use all at once:
// while another workstation holds any of them the check must change
// nothing (an index deleted under a desk that is still writing is lost
// work). The claims are given back before the steps take each table again.
bool Check::claim_every_table() {
  const std::string in_use = tables_in_use(program_dir_);
  if (in_use.empty()) return true;
  refused_ = true;
  if (hooks_.report)
    hooks_.report({"open", __LINE__, errors::access_denied,
                   "다른 PC에서 Velmo가 자료를 쓰고 있어 아무것도 바꾸지 않았습니다. 모든 PC에서 Velmo를 "
                   "닫은 뒤에 다시 실행하십시오.\n사용 중인 자료: " + in_use});
  return false;
}

void Check::run() {
  if (!claim_every_table()) {
    summary_.not_repaired.push_back(problems_.empty() ? std::string() : problems_.back().message);
    write_log();
    return;
  }
  first_contents();
  // Checkouts any workstation left half stored are finished from their visit rows.
  ok(finish_settlements(program_dir_, "", &summary_.repairs), Doing::write, "settle", __LINE__);
  for (int n = 1; n <= 8; ++n) {
    step(n);
    set_progress(progress_max * n / 10);
  }
  write_log();
}

std::string Check::summary_text() const {
  const Summary& m = summary_;
  std::string t = "색인작성 결과\n";
  t += "검사한 자료: " + std::to_string(m.tables_checked) + "개\n";
  t += "열쇠(고객번호 등)가 없어 지운 행: " + std::to_string(m.keyless_removed) + "개\n";
  t += "정리(pack)로 없앤 행: " + std::to_string(m.rows_packed) + "개\n";
  t += "고친 것: " + std::to_string(m.repairs.size()) + "건\n";
  for (const std::string& r : m.repairs) t += "  - " + r + "\n";
  if (m.not_repaired.empty()) {
    t += "고치지 못한 것: 없음\n";
  } else {
    t += "고치지 못한 것: " + std::to_string(m.not_repaired.size()) + "건\n";
    for (const std::string& r : m.not_repaired) t += "  - " + r + "\n";
  }
  if (!problems_.empty()) {
    t += "오류 " + std::to_string(problems_.size()) + "건:\n";
    for (const Problem& p : problems_)
      t += "  [" + p.place + "," + std::to_string(p.line) + "] " + std::to_string(p.number) + " " + p.message + "\n";
  }
  return t;
}

// The summary of every run is added to dbcheck.log in the program folder.
void Check::write_log() {
  const std::string path = str(u8(program_dir_) / "dbcheck.log");
  std::ofstream f(u8(path), std::ios::binary | std::ios::app);
  const std::string text = "==== " + stamp() + " " + cuser_ + "\n" + summary_text() + "\n";
  f.write(text.data(), std::streamsize(text.size()));
}

// ---------------------------------------------------------------------------
// First contents

void Check::first_contents() {
  const fs::path root = u8(program_dir_);
  if (!exists(str(root / "config.ini"))) {
    for (const char* from : {"backup/config.ini", "install/config.ini"}) {
      if (exists(str(root / from))) {
        ok(copy_file(str(root / from), str(root / "config.ini")), Doing::create, "first_contents", __LINE__);
        break;
      }
    }
  }

  const auto& all = catalogue::tables();
  int handled = 0;
  for (const catalogue::TableDef& def : all) {
    ++handled;
    if (def.first_contents.empty()) continue;
    const catalogue::Origin first = def.first_contents.front();
    if (first == catalogue::Origin::address_build || first == catalogue::Origin::shipped) continue;
    const std::string target = catalogue::table_path(def, program_dir_);
    if (exists(target)) continue;  // a table that exists is never replaced
    const std::string folder = catalogue::folder_path(def.folder, program_dir_);
    bool done = false;
    for (catalogue::Origin origin : def.first_contents) {
      if (origin == catalogue::Origin::backup || origin == catalogue::Origin::install) {
        fs::path from_dir = root;
        if (origin == catalogue::Origin::install)
          from_dir /= "install";
        else
          from_dir = from_dir / "backup" / catalogue::folder_name(def.folder);
        const std::string src = str(from_dir / (def.name + ".dbf"));
        if (!exists(src)) continue;
        // A memo table is of no use without its memo file: both travel.
        if (def.has_memo() && !exists(without_ext(src) + ".fpt")) continue;
        bool copied = ok(copy_file(src, target), Doing::create, "first_contents", __LINE__);
        for (const char* ext : {".cdx", ".fpt"})
          if (copied && exists(without_ext(src) + ext))
            copied = ok(copy_file(without_ext(src) + ext, without_ext(target) + ext), Doing::create,
                        "first_contents", __LINE__);
        done = true;
        break;
      }
      if (origin == catalogue::Origin::empty) {
        ok(catalogue::create(def, folder), Doing::create, "first_contents", __LINE__);
        done = true;
        break;
      }
    }
    (void)done;
    set_progress(33 * handled / int(all.size()));
  }
}

// ---------------------------------------------------------------------------
// The eight steps

void Check::step(int n) {
  switch (n) {
    case 1:
      tidy("config", nullptr, "step1");
      break;
    case 2:
      tidy("member1", "id1", "step2");
      tidy("tel", "id1", "step2");
      tidy("member2", "name", "step2");
      break;
    case 3:
      tidy("menulist", "sort", "step3");
      break;
    case 4:
      tidy("card", "id1", "step4");
      break;
    case 5:
      migrate_work_if_old();
      tidy("work", "id1", "step5");
      break;
    case 6:
      tidy("posddds", nullptr, "step6");
      if (!exists(catalogue::table_path(def_of("adposddd"), program_dir_))) address_build();
      tidy("adposddd", nullptr, "step6");
      break;
    case 7:
      for (const char* t : {"worker", "worktime", "preport", "daymemo"}) tidy(t, nullptr, "step7");
      tidy("delete", nullptr, "step7");  // the deletion log: repaired and checked, never packed
      break;
    case 8:
      for (const char* t : {"expdmoney", "exppmoney", "expmoney"}) tidy(t, nullptr, "step8");
      break;
    default:
      break;
  }
}

void Check::tidy(const std::string& table, const char* blank_field, const char* place) {
  bool corrupt = false;
  if (tidy_once(table, blank_field, place, corrupt)) return;
  if (corrupt && rebuild_from_rows(table, place)) {
    bool again = false;
    if (tidy_once(table, blank_field, place, again)) return;
  }
  const std::string last = problems_.empty() ? std::string() : problems_.back().message;
  summary_.not_repaired.push_back(table + ": 고치지 못했습니다. " + last +
                                  "\n  → 다른 PC의 Velmo를 모두 닫고 색인작성을 다시 실행하십시오. 그래도 안 되면 "
                                  "자료를 백업본에서 복원하거나 지원센터에 문의하십시오.");
}

bool Check::tidy_once(const std::string& name, const char* blank_field, const char* place, bool& corrupt) {
  const catalogue::TableDef& def = def_of(name);
  const std::string dbf = catalogue::table_path(def, program_dir_);
  const std::string cdx = without_ext(dbf) + ".cdx";
  // work keeps its index file; its tag is built anew over the old one.
  const bool keep_index = name == "work";

  auto fail = [&](const xbase::Status& s, Doing doing, int line) {
    if (s.code() == xbase::Code::corrupt) corrupt = true;
    ok(s, doing, place, line);
    return false;
  };

  // The table is held before anything of it is removed: the index goes
  // only once nobody else can be writing it.
  xbase::OpenOptions how{xbase::Share::exclusive, false};
  how.without_index = !keep_index;
  how.count_from_size = true;
  auto opened = xbase::open_table(dbf, how);
  if (!opened.ok() && keep_index && opened.status().code() != xbase::Code::locked && exists(cdx)) {
    // A damaged index holds nothing the rows do not: build it from the rows.
    how.without_index = true;
    opened = xbase::open_table(dbf, how);
    if (opened.ok()) note_repair(name, name + ": 손상된 색인을 목록의 색인으로 다시 만들었습니다.");
  }
  if (!opened.ok() && def.has_memo() && opened.status().code() != xbase::Code::locked &&
      opened.status().message().find(".fpt") != std::string::npos && repair_memo(def, place))
    opened = xbase::open_table(dbf, how);
  if (!opened.ok() && name == "config" && opened.status().code() == xbase::Code::corrupt) {
    // Window positions only: made anew rather than left to stop every start.
    set_aside_files(def, "");
    if (ok(catalogue::create(def, catalogue::folder_path(def.folder, program_dir_), catalogue::Existing::replace),
           Doing::create, place, __LINE__)) {
      note_repair(name, "설정 자료(config)가 손상되어 새로 만들었습니다 (창 위치만 초기화됩니다).");
      opened = xbase::open_table(dbf, how);
    }
  }
  if (!opened.ok()) return fail(opened.status(), Doing::open, __LINE__);
  std::shared_ptr<xbase::Table> table = opened.value();
  {
    // A row torn at the end (a crash or a full disk) is dropped by the pack.
    const uint32_t counted = table->header().header_count;
    auto held = table->record_count();
    if (held.ok() && counted > held.value())
      note_repair(name, name + ": 끝의 잘린 행 " + std::to_string(counted - held.value()) +
                            "개를 버리고 읽을 수 있는 " + std::to_string(held.value()) + "행을 살렸습니다.");
  }
  if (keep_index && table->read_only() && !how.without_index) {
    // A tag whose expression cannot be evaluated: built anew from the catalogue.
    table->close();
    table.reset();
    how.without_index = true;
    opened = xbase::open_table(dbf, how);
    if (!opened.ok()) return fail(opened.status(), Doing::open, __LINE__);
    table = opened.value();
    note_repair(name, name + ": 읽을 수 없는 색인을 목록의 색인으로 다시 만들었습니다.");
  }
  bool good = true;
  if (how.without_index) {
    const xbase::Status s = table->delete_tags();
    if (!s.ok()) good = fail(s, Doing::write, __LINE__);
  }
  {
    xbase::Cursor c(table);
    if (blank_field && table->field_index(blank_field) >= 0) {
      for (xbase::Status s = c.first(); !c.eof(); s = c.next()) {
        if (!s.ok()) {
          good = fail(s, Doing::read, __LINE__);
          break;
        }
        if (!c.deleted() && all_blank(c.text(blank_field))) {
          ++summary_.keyless_removed;
          const xbase::Status m = c.mark_deleted();
          if (!m.ok()) {
            good = fail(m, Doing::write, __LINE__);
            break;
          }
        }
      }
    }
  }
  ++summary_.tables_checked;
  if (good && name == "delete") {
    // A log keeps every line, marked or not: its count and a torn last row
    // are put right without a pack.
    const xbase::Status s = table->reindex();
    if (!s.ok()) good = fail(s, Doing::write, __LINE__);
  } else if (good) {
    auto before = table->record_count();
    const xbase::Status s = table->pack();
    if (!s.ok()) good = fail(s, Doing::write, __LINE__);
    auto after = table->record_count();
    if (good && before.ok() && after.ok() && before.value() > after.value())
      summary_.rows_packed += int(before.value() - after.value());
  }
  if (good) {
    // The tags in the catalogue's order; an old tag of the same name that
    // does not match is dropped with the rest and built anew.
    const std::vector<xbase::TagInfo> present = table->tags();
    bool matching = true;
    for (const xbase::TagInfo& p : present) {
      const xbase::TagSpec* want = def.tag(p.name);
      if (!want || want->descending != p.descending || !xbase::same_name(want->key, p.key)) matching = false;
    }
    if (!matching) {
      const xbase::Status s = table->delete_tags();
      if (!s.ok()) good = fail(s, Doing::write, __LINE__);
    }
    for (const xbase::TagSpec& tag : def.tags) {
      if (!good) break;
      bool there = false;
      if (matching)
        for (const xbase::TagInfo& p : present) there = there || xbase::same_name(p.name, tag.name);
      if (there) continue;  // the pack has just rebuilt it
      const xbase::Status s = table->add_tag(tag);
      if (!s.ok()) good = fail(s, Doing::write, __LINE__);
    }
  }
  const xbase::Status s = table->close();
  if (good && !s.ok()) good = fail(s, Doing::write, __LINE__);
  return good;
}

void Check::note_repair(const std::string& table, const std::string& korean) {
  summary_.repairs.push_back(korean);
  (void)table;
}

// The damaged files of a table go aside under a dated name, never deleted:
// each <name>.<ext> becomes <name>-damaged-<stamp><suffix>.<ext>.orig.
std::string Check::set_aside_files(const catalogue::TableDef& def, const char* only_ext) {
  const std::string base = without_ext(catalogue::table_path(def, program_dir_));
  const std::string aside = base + "-damaged-" + stamp();
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    if (*only_ext && std::string(only_ext) != ext) continue;
    if (!exists(base + ext)) continue;
    std::error_code ec;
    fs::rename(u8(base + ext), u8(aside + ext + ".orig"), ec);
    if (ec) {
      ok({xbase::Code::io_error, base + ext + ": " + ec.message()}, Doing::write, "repair", __LINE__);
      continue;
    }
    set_aside_.push_back(aside + ext + ".orig");
  }
  return aside;
}

namespace {

// An empty memo file: next free block 8 of 64-byte blocks.
bool write_empty_fpt(const std::string& path) {
  std::string head(512, '\0');
  head[3] = 8;
  head[7] = 64;
  std::error_code ec;
  fs::remove(u8(path), ec);
  std::ofstream f(u8(path), std::ios::binary | std::ios::trunc);
  f.write(head.data(), std::streamsize(head.size()));
  f.close();
  return bool(f);
}

bool has_pointer(std::string_view raw) {
  for (char c : raw)
    if (c != '\0' && c != ' ' && c != '0') return true;
  return false;
}

}  // namespace

// A missing or damaged memo file: the backup's memo file when every memo
// of the live rows reads from it, else an empty one (the rows that lose
// their memos are named).
bool Check::repair_memo(const catalogue::TableDef& def, const char* place) {
  const std::string dbf = catalogue::table_path(def, program_dir_);
  const std::string fpt = without_ext(dbf) + ".fpt";
  set_aside_files(def, ".fpt");
  const std::string backup_fpt =
      str(u8(program_dir_) / "backup" / catalogue::folder_name(def.folder) / (def.name + ".fpt"));
  xbase::OpenOptions how{xbase::Share::exclusive, false};
  how.without_index = true;
  how.count_from_size = true;
  std::vector<std::string> memo_fields;
  for (const auto& f : def.fields)
    if (f.type == 'm') memo_fields.push_back(f.name);
  if (exists(backup_fpt) && copy_file(backup_fpt, fpt).ok()) {
    auto t = xbase::open_table(dbf, how);
    bool matches = t.ok();
    if (matches) {
      xbase::Cursor c(t.value());
      for (c.first(); matches && !c.eof(); c.next())
        for (const std::string& m : memo_fields) matches = matches && c.read_memo(m).ok();
    }
    if (t.ok()) t.value()->close();
    if (matches) {
      note_repair(def.name, def.name + ": 손상된 메모 파일(.fpt)을 백업본으로 되살렸습니다.");
      return true;
    }
  }
  if (!write_empty_fpt(fpt)) {
    ok({xbase::Code::io_error, fpt + ": cannot be written"}, Doing::create, place, __LINE__);
    return false;
  }
  auto t = xbase::open_table(dbf, how);
  if (!ok(t.status(), Doing::open, place, __LINE__)) return false;
  std::string lost;
  {
    xbase::Cursor c(t.value());
    for (c.first(); !c.eof(); c.next()) {
      bool had = false;
      for (const std::string& m : memo_fields)
        if (has_pointer(c.record().raw(m))) {
          had = true;
          ok(c.set_memo(m, ""), Doing::write, place, __LINE__);
        }
      if (had) lost += (lost.empty() ? "" : ", ") + std::to_string(c.recno());
    }
  }
  t.value()->close();
  note_repair(def.name, def.name + ": 메모 파일(.fpt)을 새로 만들었습니다." +
                            (lost.empty() ? std::string() : " 메모를 잃은 행: " + lost));
  return true;
}

namespace {

// What tells two rows of a table apart when the rows of a damaged file are
// added to its backup copy: the customer key, the visit key, the settings
// row's key; otherwise the whole row.
std::vector<std::string> identity_of(const std::string& table) {
  if (table == "member1") return {"id1", "id2"};
  if (table == "card") return {"ymd", "workno"};
  if (table == "config") return {"id1", "item1", "item2"};
  return {};
}

struct RawLayout {
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  std::vector<std::pair<uint32_t, const xbase::FieldSpec*>> fields;  // offset in the row
};

RawLayout catalogue_layout(const catalogue::TableDef& def) {
  RawLayout l;
  l.header_length = uint32_t(32 + 32 * def.fields.size() + 1 + 263);
  uint32_t at = 1;
  for (const auto& f : def.fields) {
    l.fields.emplace_back(at, &f);
    at += uint32_t(f.type == 'm' ? 4 : f.width);
  }
  l.record_length = at;
  return l;
}

// A live row whose every field holds what its type can hold.
bool readable(const std::string& row, const RawLayout& l) {
  if (row.size() != l.record_length || row[0] != ' ') return false;
  for (const auto& [at, f] : l.fields) {
    const std::string_view v(row.data() + at, f->type == 'm' ? 4 : size_t(f->width));
    if (f->type == 'c') {
      for (char ch : v)
        if (static_cast<unsigned char>(ch) < 0x20) return false;
    } else if (f->type == 'n') {
      for (char ch : v)
        if (!(ch == ' ' || ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'))) return false;
    }
  }
  return true;
}

// Every readable row of a table file that may not open: its own header
// when that agrees with the catalogue, else the catalogue's layout.
std::vector<std::string> readable_rows(const std::string& path, const catalogue::TableDef& def, uint32_t* unreadable) {
  std::vector<std::string> rows;
  *unreadable = 0;
  RawLayout l = catalogue_layout(def);
  std::ifstream f(u8(path), std::ios::binary);
  if (!f) return rows;
  unsigned char head[12] = {};
  if (f.read(reinterpret_cast<char*>(head), sizeof head)) {
    const uint32_t hl = uint32_t(head[8]) | uint32_t(head[9]) << 8;
    const uint32_t rl = uint32_t(head[10]) | uint32_t(head[11]) << 8;
    if (rl == l.record_length && hl >= 32 + 32 * def.fields.size() + 1) l.header_length = hl;
  }
  std::string row(l.record_length, '\0');
  f.clear();
  if (f.seekg(std::streamoff(l.header_length))) {
    while (f.read(row.data(), std::streamsize(row.size()))) {
      if (readable(row, l))
        rows.push_back(row);
      else if (row[0] != '*')
        ++*unreadable;
    }
  }
  return rows;
}

std::string identity(const std::string& row, const RawLayout& l, const std::vector<std::string>& names) {
  if (names.empty()) return row.substr(1);
  std::string key;
  for (const std::string& n : names)
    for (const auto& [at, f] : l.fields)
      if (f->name == n) key += row.substr(at, size_t(f->width));
  return key;
}

}  // namespace

// A table that does not open even in maintenance (its header is damaged):
// its readable rows are kept aside as a table of their own that the table
// browser opens, the table is taken from its backup copy (or made empty),
// and every readable row the copy lacks is added back.
bool Check::rebuild_from_rows(const std::string& name, const char* place) {
  const catalogue::TableDef& def = def_of(name);
  const std::string dbf = catalogue::table_path(def, program_dir_);
  if (!exists(dbf)) return false;
  uint32_t unreadable = 0;
  const std::vector<std::string> rows = readable_rows(dbf, def, &unreadable);
  const RawLayout layout = catalogue_layout(def);

  const std::string aside = set_aside_files(def, "");
  // The readable rows aside, as a table of the same fields without tags.
  catalogue::TableDef kept = def;
  kept.name = fs::path(u8(aside)).filename().string();
  kept.tags.clear();
  auto append_rows = [&](const std::string& into, const std::vector<const std::string*>& which) {
    auto t = xbase::open_table(into, {xbase::Share::exclusive, false});
    if (!ok(t.status(), Doing::open, place, __LINE__)) return false;
    bool good = true;
    {
      xbase::Cursor c(t.value());
      for (const std::string* row : which) {
        std::vector<xbase::FieldValue> values;
        for (const auto& [at, f] : layout.fields)
          if (f->type != 'm') values.push_back(xbase::FieldValue::of_raw(f->name, row->substr(at, size_t(f->width))));
        if (!(good = ok(c.append(values), Doing::write, place, __LINE__))) break;
      }
    }
    t.value()->close();
    return good;
  };
  std::vector<const std::string*> all;
  for (const std::string& r : rows) all.push_back(&r);
  if (ok(catalogue::create(kept, catalogue::folder_path(def.folder, program_dir_), catalogue::Existing::replace),
         Doing::create, place, __LINE__))
    append_rows(aside + ".dbf", all);
  set_aside_.push_back(aside + ".dbf");

  // The base: the backup copy when there is one that opens, else empty.
  const fs::path from = u8(program_dir_) / "backup" / catalogue::folder_name(def.folder);
  const std::string backup = str(from / (def.name + ".dbf"));
  bool from_backup = false;
  if (exists(backup) && (!def.has_memo() || exists(without_ext(backup) + ".fpt"))) {
    auto probe = xbase::open_table(backup, {xbase::Share::shared, true});
    if (probe.ok()) {
      probe.value()->close();
      from_backup = ok(copy_file(backup, dbf), Doing::create, place, __LINE__);
      if (from_backup && def.has_memo())
        from_backup = ok(copy_file(without_ext(backup) + ".fpt", without_ext(dbf) + ".fpt"), Doing::create, place,
                         __LINE__);
    }
  }
  if (!from_backup &&
      !ok(catalogue::create(def, catalogue::folder_path(def.folder, program_dir_), catalogue::Existing::replace),
          Doing::create, place, __LINE__))
    return false;

  // Rows of the damaged file the base lacks.
  const std::vector<std::string> names = identity_of(name);
  std::set<std::string> have;
  if (from_backup) {
    uint32_t ignored = 0;
    for (const std::string& r : readable_rows(dbf, def, &ignored)) have.insert(identity(r, layout, names));
  }
  std::vector<const std::string*> missing;
  for (const std::string& r : rows)
    if (have.insert(identity(r, layout, names)).second) missing.push_back(&r);
  append_rows(dbf, missing);

  std::string text = name + "(" + fs::path(u8(dbf)).filename().string() + ")이(가) 손상되어 " +
                     (from_backup ? "백업본에" : "빈 표에") + " 손상된 파일에서 읽을 수 있는 " +
                     std::to_string(missing.size()) + "행을 더했습니다.";
  if (unreadable) text += " 읽을 수 없는 행 " + std::to_string(unreadable) + "개는 버렸습니다.";
  if (def.has_memo() && !missing.empty()) text += " 더한 행의 메모는 비어 있습니다.";
  text += " 손상된 파일에서 읽은 행은 " + aside + ".dbf 로 보관하였습니다 (자료정리 > Browse로 열 수 있습니다).";
  if (from_backup) text += " 마지막 백업 뒤에 고친 고객 자료를 확인하십시오.";
  note_repair(name, text);
  if (hooks_.report) hooks_.report({place, __LINE__, errors::table_corrupt, text});
  return true;
}

// ---------------------------------------------------------------------------
// Conversion of a work table of the old layout (no customer key of its own)

void Check::migrate_work_if_old() {
  const catalogue::TableDef& work = def_of("work");
  const std::string dbf = catalogue::table_path(work, program_dir_);
  auto opened = xbase::open_table(dbf, {xbase::Share::shared, false});
  if (!opened.ok()) {
    ok(opened.status(), Doing::open, "step5", __LINE__);
    return;
  }
  std::shared_ptr<xbase::Table> old_table = opened.value();
  const auto& fields = old_table->fields();
  if (!fields.empty() && xbase::same_name(fields.front().name, "id1")) {
    old_table->close();
    return;
  }

  const catalogue::TableDef temp = catalogue::work_copy(cuser_);
  const std::string temp_dbf = catalogue::table_path(temp, program_dir_);
  bool good = ok(catalogue::create(temp, program_dir_, catalogue::Existing::replace), Doing::create, "migrate",
                 __LINE__);
  std::shared_ptr<xbase::Table> new_table, card_table;
  if (good) {
    auto t = xbase::open_table(temp_dbf, {xbase::Share::exclusive, false});
    good = ok(t.status(), Doing::open, "migrate", __LINE__);
    if (good) new_table = t.value();
  }
  if (good) {
    auto c = xbase::open_table(catalogue::table_path(def_of("card"), program_dir_), {xbase::Share::shared, false});
    good = ok(c.status(), Doing::open, "migrate", __LINE__);
    if (good) card_table = c.value();
  }
  if (good) {
    xbase::Cursor from(old_table), to(new_table), card(card_table);
    good = ok(card.set_order("workno"), Doing::order, "migrate", __LINE__);
    const bool has_key = old_table->field_index("ymd") >= 0 && old_table->field_index("workno") >= 0;
    const size_t copied_fields = std::min<size_t>(9, fields.size());
    for (xbase::Status s = from.first(); good && !from.eof(); s = from.next()) {
      if (!(good = ok(s, Doing::read, "migrate", __LINE__))) break;
      bool found = false;
      if (has_key) {
        good = ok(card.seek(from.text("ymd") + from.text("workno")), Doing::read, "migrate", __LINE__);
        found = good && card.found();
      }
      if (!good || !(good = ok(to.append_blank(), Doing::write, "migrate", __LINE__))) break;
      if (found) {
        to.set_text("id1", card.text("id1"));
        to.set_text("id2", card.text("id2"));
      }
      for (size_t i = 0; i < copied_fields && good; ++i) {
        const xbase::Field& f = fields[i];
        const int at = new_table->field_index(f.name);
        if (at < 0) continue;
        const xbase::Field& into = new_table->fields()[size_t(at)];
        xbase::Status w;
        if (into.type == 'N' || into.type == 'F') {
          const double v = (f.type == 'N' || f.type == 'F') ? from.number(f.name)
                                                             : std::strtod(from.text(f.name).c_str(), nullptr);
          w = to.set_number(f.name, v);
        } else {
          w = to.set_text(f.name, from.text(f.name));
        }
        good = ok(w, Doing::write, "migrate", __LINE__);
      }
    }
  }
  old_table->close();
  old_table.reset();
  if (new_table) new_table->close();
  new_table.reset();
  if (card_table) card_table->close();
  card_table.reset();
  if (good) {
    good = ok(copy_file(temp_dbf, dbf), Doing::create, "migrate", __LINE__);
    // The old index described the old layout.
    if (good) remove_file(without_ext(dbf) + ".cdx");
  }
  remove_file(temp_dbf);
  remove_file(without_ext(temp_dbf) + ".cdx");
}

// ---------------------------------------------------------------------------
// The address table of the quick postal search, from the three levels of posddds

void Check::address_build() {
  set_heading("우편번호정리");
  const catalogue::TableDef& ad = def_of("adposddd");
  const std::string ad_dbf = catalogue::table_path(ad, program_dir_);
  bool good = ok(catalogue::create(ad, catalogue::folder_path(ad.folder, program_dir_)), Doing::create, "step6",
                 __LINE__);
  std::shared_ptr<xbase::Table> ps_table, ad_table;
  if (good) {
    auto t = xbase::open_table(catalogue::table_path(def_of("posddds"), program_dir_), {xbase::Share::exclusive, false});
    good = ok(t.status(), Doing::open, "step6", __LINE__);
    if (good) ps_table = t.value();
  }
  for (int k = 1; k <= 3; ++k) {
    const catalogue::TableDef& p = def_of("posddd" + std::to_string(k));
    ok(catalogue::create(p, catalogue::folder_path(p.folder, program_dir_), catalogue::Existing::replace),
       Doing::create, "step6", __LINE__);
  }
  if (good) {
    auto t = xbase::open_table(ad_dbf, {xbase::Share::exclusive, false});
    good = ok(t.status(), Doing::open, "step6", __LINE__);
    if (good) ad_table = t.value();
  }
  if (good) {
    xbase::Cursor ps(ps_table), out(ad_table);
    good = ok(ps.set_order("pds"), Doing::order, "step6", __LINE__);
    uint32_t count = 0;
    if (good) {
      auto n = ps_table->record_count();
      if (n.ok()) count = n.value();
    }
    for (int a = 1; good && a <= 20; ++a) {
      if (!ok(ps.seek(rjust(a, 4)), Doing::read, "step6", __LINE__) || !ps.found()) continue;
      if (part(ps.text("id"), 0, 2) != "  ") continue;
      const std::string name1 = rtrim(ps.text("adress"));
      for (int b = 1; good && b <= 40; ++b) {
        if (!ok(ps.seek(rjust(a, 2) + rjust(b, 4)), Doing::read, "step6", __LINE__) || !ps.found()) continue;
        if (part(ps.text("id"), 2, 2) != "  ") continue;
        const std::string name2 = rtrim(ps.text("adress"));
        const std::string area = rjust(a, 2) + rjust(b, 2);
        if (!ok(ps.seek(area), Doing::read, "step6", __LINE__)) continue;
        if (ps.found() && count > 0) set_progress(int(double(ps.recno()) / count * progress_max));
        while (good && !ps.eof() && part(ps.text("id"), 0, 4) == area) {
          good = ok(out.append_blank(), Doing::write, "step6", __LINE__);
          if (!good) break;
          out.set_text("posnum", ps.text("posnum"));
          out.set_text("ddd", ps.text("ddd"));
          out.set_text("adress", cut_cp949(name1 + " " + name2 + " " + ps.text("adress"), 60));
          good = ok(ps.next(), Doing::read, "step6", __LINE__);
        }
      }
    }
  }
  if (ps_table) ps_table->close();
  if (ad_table) ad_table->close();
  set_heading("색인작성");
}

}  // namespace velmo::dbcheck
