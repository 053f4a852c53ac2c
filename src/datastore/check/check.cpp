#include "datastore/check/check.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "datastore/catalogue/catalogue.h"
#include "datastore/check/backup.h"
#include "datastore/check/claim.h"
#include "datastore/check/fs_util.h"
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

std::string stamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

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
  if (number == errors::table_corrupt) {
    ++passed_over_;
    return false;
  }
  if (hooks_.report) hooks_.report({place, line, number, errors::error_message(number, s.message())});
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
  if (!claim_every_table()) return;
  first_contents();
  for (int n = 1; n <= 8; ++n) {
    step(n);
    set_progress(progress_max * n / 10);
  }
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
  if (corrupt && table == "member1" && replace_member1_from_backup()) {
    bool again = false;
    tidy_once(table, blank_field, place, again);
  }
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
  }
  if (!opened.ok()) return fail(opened.status(), Doing::open, __LINE__);
  std::shared_ptr<xbase::Table> table = opened.value();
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
          const xbase::Status m = c.mark_deleted();
          if (!m.ok()) {
            good = fail(m, Doing::write, __LINE__);
            break;
          }
        }
      }
    }
  }
  if (good) {
    const xbase::Status s = table->pack();
    if (!s.ok()) good = fail(s, Doing::write, __LINE__);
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

bool Check::replace_member1_from_backup() {
  const fs::path root = u8(program_dir_);
  const std::string backup = str(root / "backup" / "basedata" / "member1.dbf");
  if (!exists(backup)) return false;
  {
    auto probe = xbase::open_table(backup, {xbase::Share::shared, true});
    if (!probe.ok()) return false;
    probe.value()->close();
  }
  const std::string base = str(root / "basedata" / "member1");
  const std::string aside = base + "-damaged-" + stamp();
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    if (!exists(base + ext)) continue;
    std::error_code ec;
    fs::rename(u8(base + ext), u8(aside + ext), ec);
    if (ec) {
      ok({xbase::Code::io_error, base + ext + ": " + ec.message()}, Doing::write, "step2", __LINE__);
      return false;
    }
    set_aside_.push_back(aside + ext);
  }
  if (!ok(copy_file(backup, base + ".dbf"), Doing::create, "step2", __LINE__)) return false;
  if (hooks_.report)
    hooks_.report({"step2", __LINE__, errors::table_corrupt,
                   "고객자료(member1)가 손상되어 백업본으로 바꾸었습니다. 손상된 파일은 " + aside +
                       ".dbf 로 보관하였습니다. 마지막 백업 뒤에 입력한 고객을 확인하십시오."});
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
