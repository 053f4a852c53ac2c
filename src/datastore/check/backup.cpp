/*
 * Copies tables between the program folder and its backup folders and keeps dated generations of
 * the backup. units_of groups a table with its companion files, and copy_units writes such a group
 * under staged names, checks it and renames it into place. backup_copy runs this from the live
 * folders into backup and, if nothing failed, has make_generation copy the backup into a folder
 * named after the day and thin out older ones. restore_backup runs the same copying in the other
 * direction once no table is in use. Failures are gathered per unit in BackupResult, so one bad
 * table does not stop the others.
 */
#include "datastore/check/backup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "datastore/check/claim.h"
#include "datastore/check/fs_util.h"
#include "xbase/io.h"
#include "xbase/table_tools.h"

namespace velmo::dbcheck {

namespace fs = std::filesystem;
using detail::str;
using detail::u8;

namespace {

// Written by staged() and looked for by is_staged(). units_of skips names that carry it, so
// remains of an interrupted run are not taken for data.
constexpr const char* kStaged = "~new";

// Changes ASCII letters alone; the bytes of other characters pass through unchanged, whatever the
// locale.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// "member1.dbf" -> "member1~new.dbf": a table's staged files keep their
// extensions, so the staged table opens with its staged index and memo.
fs::path staged(const fs::path& p) {
  return p.parent_path() / (str(p.stem()) + kStaged + str(p.extension()));
}

bool is_staged(const fs::path& p) { return str(p.filename()).find(kStaged) != std::string::npos; }

// Compares in blocks of 65536 bytes. For two equal files of 100000 bytes the counts are 65536,
// 34464 and 0, and the 0 ends the loop with true. `why` is set just when the result is false.
bool same_bytes(const fs::path& a, const fs::path& b, std::string* why) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) {
    *why = "cannot read back";
    return false;
  }
  std::vector<char> ba(1 << 16), bb(1 << 16);
  for (;;) {
    fa.read(ba.data(), std::streamsize(ba.size()));
    fb.read(bb.data(), std::streamsize(bb.size()));
    const auto na = fa.gcount(), nb = fb.gcount();
    // The counts are compared first, so std::equal stays within the part that both buffers have
    // filled.
    if (na != nb || !std::equal(ba.begin(), ba.begin() + na, bb.begin())) {
      *why = "the copy differs from the original (cut short)";
      return false;
    }
    if (na == 0) return true;
  }
}

// Copies `from` to `to` (no rename), keeping the time, and reads it back.
xbase::Status copy_checked(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove(to, ec);
  auto failed = [&](const std::string& why) {
    fs::remove(to, ec);
    return xbase::Status(xbase::Code::io_error, "copy " + str(from) + " -> " + str(to) + ": " + why);
  };
  {
    std::ifstream in(from, std::ios::binary);
    if (!in) return failed("cannot be read");
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    if (!out) return failed("cannot be created");
    std::vector<char> buf(1 << 16);
    while (in) {
      in.read(buf.data(), std::streamsize(buf.size()));
      // The last, short read sets the end-of-file state but still delivers bytes, so the count
      // decides whether to write, not the state of the stream.
      if (in.gcount() > 0 && !out.write(buf.data(), in.gcount())) return failed("write failed (no space left on the disk?)");
    }
    if (in.bad()) return failed("read failed");
    // Closing flushes what is still buffered, so a full disk may show up here first; the stream
    // has to be tested after it.
    out.close();
    if (!out) return failed("write failed (no space left on the disk?)");
  }
  // Errors in setting rights and time are passed over. The comparison of the contents below
  // decides whether the copy counts.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  const auto when = fs::last_write_time(from, ec);
  if (!ec) fs::last_write_time(to, when, ec);
  std::string why;
  if (!same_bytes(from, to, &why)) return failed(why);
  return xbase::Status::Ok();
}

xbase::Status rename_over(const fs::path& from, const fs::path& to) {
  return xbase::filesystem().rename(str(from), str(to));
}

// One unit of copying: a table with its companions, or a single file.
struct Unit {
  fs::path dbf;                  // empty for a plain file
  std::vector<std::string> exts;  // extensions present beside the table (".dbf" first)
  fs::path plain;
};

// The units of a folder: each table with its .cdx/.fpt/.dbt, then every
// other file on its own. `pick` filters by lower-case file name.
template <class Pick>
std::vector<Unit> units_of(const fs::path& folder, Pick pick) {
  std::vector<Unit> out;
  std::error_code ec;
  // A missing folder gives an empty list: nothing to copy and no failure.
  if (!fs::is_directory(folder, ec)) return out;
  // Lower-case keys let a table find its companions when the extensions differ in case; the paths
  // keep the spelling on disk.
  std::map<std::string, fs::path> files;  // lower-case name -> path
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec) || is_staged(e.path())) continue;
    const std::string name = lower(str(e.path().filename()));
    if (pick(name)) files[name] = e.path();
  }
  std::set<std::string> taken;
  for (const auto& [name, path] : files) {
    // A length of at least 5 asks for one character before the extension, so a file named just
    // ".dbf" is treated as a plain file.
    if (name.size() < 5 || name.substr(name.size() - 4) != ".dbf") continue;
    Unit u;
    u.dbf = path;
    u.exts.push_back(str(path.extension()));
    taken.insert(name);
    const std::string base = name.substr(0, name.size() - 4);
    for (const char* ext : {".cdx", ".fpt", ".dbt"}) {
      auto it = files.find(base + ext);
      if (it == files.end()) continue;
      u.exts.push_back(str(it->second.extension()));
      taken.insert(it->first);
    }
    out.push_back(std::move(u));
  }
  // A .cdx, .fpt or .dbt without its table was not marked as taken, so it is copied here as a
  // plain file.
  for (const auto& [name, path] : files)
    if (!taken.count(name)) out.push_back({{}, {}, path});
  return out;
}

std::string rel_path(const fs::path& p, const fs::path& root) {
  std::error_code ec;
  const fs::path r = fs::relative(p, root, ec);
  return str(ec ? p : r);
}

// Copies the units of `from` into `to`: staged, proven, renamed over.
void copy_units(const std::vector<Unit>& units, const fs::path& to, const fs::path& root, BackupResult& result) {
  std::error_code ec;
  // An error here is not reported by itself; it shows as failed copies of the units below.
  fs::create_directories(to, ec);
  for (const Unit& u : units) {
    // A plain file has no table structure to check, so copy_file's staged copy and byte comparison
    // are enough.
    if (u.dbf.empty()) {
      const fs::path target = to / u.plain.filename();
      const xbase::Status s = copy_file(str(u.plain), str(target));
      if (s.ok())
        result.copied.push_back(rel_path(u.plain, root));
      else
        result.failed.push_back({rel_path(u.plain, root), "복사하지 못했습니다 (디스크가 가득 찼는지 확인하십시오).\n    " + s.message()});
      continue;
    }
    const std::string stem = str(u.dbf.stem());
    auto in_from = [&](const std::string& ext) { return u.dbf.parent_path() / (stem + ext); };
    auto in_to = [&](const std::string& ext) { return to / (stem + ext); };
    xbase::Status s;
    std::vector<fs::path> staged_files;
    for (const std::string& ext : u.exts) {
      const fs::path st = staged(in_to(ext));
      // Noted before the copy starts, so the clean-up at the end also covers a file that was only
      // partly written.
      staged_files.push_back(st);
      s = copy_checked(in_from(ext), st);
      if (!s.ok()) break;
    }
    std::string reason;
    if (!s.ok()) {
      reason = "복사하지 못했습니다 (디스크가 가득 찼는지 확인하십시오). 이전 백업본은 그대로 둡니다.\n    " + s.message();
    } else {
      std::vector<std::string> problems;
      // The staged copy is checked, not the source, so the files renamed into place are the ones
      // that passed. exts.front() is the table's own extension.
      const xbase::Status c = xbase::check_table(str(staged(in_to(u.exts.front()))), &problems);
      if (!c.ok()) {
        reason = "자료 파일이 손상되어 백업하지 않았습니다. 이전 백업본은 그대로 둡니다. 색인작성을 실행하십시오.";
        for (const std::string& p : problems) reason += "\n    " + p;
      }
    }
    // With .dbf, .cdx and .fpt the loop runs i = 2, 1, 0, which puts the .dbf in place last. It
    // stops at the first rename that fails.
    if (reason.empty()) {
      // Companions first, the table last; an old companion the table no
      // longer has goes, so it is never taken for the new table's own.
      for (size_t i = u.exts.size(); s.ok() && i-- > 0;) s = rename_over(staged_files[i], in_to(u.exts[i]));
      for (const char* ext : {".cdx", ".fpt", ".dbt"}) {
        bool has = false;
        for (const std::string& e : u.exts) has = has || lower(e) == ext;
        if (!has) fs::remove(in_to(ext), ec);
      }
      if (!s.ok()) reason = "새 백업본으로 바꾸지 못했습니다.\n    " + s.message();
    }
    // Files already renamed no longer exist under these names, so after a success there is nothing
    // left to remove.
    for (const fs::path& st : staged_files) fs::remove(st, ec);
    if (reason.empty())
      result.copied.push_back(rel_path(u.dbf, root));
    else
      result.failed.push_back({rel_path(u.dbf, root), reason});
  }
}

// The test is on the start of the name including the dot: config.dbf and config.cdx match,
// config2.dbf does not.
bool is_config(const std::string& lower_name) { return lower_name.rfind("config.", 0) == 0; }
bool any_file(const std::string&) { return true; }

std::string local_today() { return detail::local_time_text("%Y.%m.%d"); }

// Wants exactly ten characters with dots in the fifth and eighth place, then a day that exists in
// the calendar, so month 13 fails. `out` is written on success alone.
bool parse_day(const std::string& s, std::chrono::sys_days* out) {
  if (s.size() != 10 || s[4] != '.' || s[7] != '.') return false;
  int y = 0, m = 0, d = 0;
  if (std::sscanf(s.c_str(), "%4d.%2d.%2d", &y, &m, &d) != 3) return false;
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(m)),
                                        std::chrono::day(unsigned(d))};
  if (!ymd.ok()) return false;
  *out = std::chrono::sys_days(ymd);
  return true;
}

// The generations to keep: every one of the last 7 days, and the newest of
// each of the last 12 months.
std::set<std::string> to_keep(const std::vector<std::string>& names, const std::string& today) {
  std::set<std::string> keep;
  std::chrono::sys_days now;
  // With a `today` that cannot be read no age can be reckoned, so all names are kept and nothing
  // gets deleted.
  if (!parse_day(today, &now)) return {names.begin(), names.end()};
  std::map<std::string, std::string> newest_of_month;
  for (const std::string& n : names) {
    std::chrono::sys_days d;
    if (!parse_day(n, &d)) continue;
    const auto age = (now - d).count();
    if (age < 0) {
      keep.insert(n);  // a clock set back: never thrown away for it
      continue;
    }
    // Ages 0 to 6 are seven days, today included. A generation of age 7 stays just if it is the
    // newest of its month.
    if (age < 7) keep.insert(n);
    // The first seven characters are year and month. Year-first text of fixed width sorts by date,
    // so comparing the strings finds the newest.
    std::string& newest = newest_of_month[n.substr(0, 7)];
    if (n > newest) newest = n;
  }
  const std::chrono::year_month_day t{now};
  // Months are counted through the years, so the difference works across a new year. With today in
  // March, April of the year before has age 11 and stays, while March of the year before has age
  // 12 and falls out.
  const int this_month = int(t.year()) * 12 + int(unsigned(t.month())) - 1;
  for (const auto& [month, n] : newest_of_month) {
    const int y = std::stoi(month.substr(0, 4)), m = std::stoi(month.substr(5, 2));
    const int age = this_month - (y * 12 + m - 1);
    if (age >= 0 && age < 12) keep.insert(n);
  }
  return keep;
}

// Reads from backup, not from the live folders, so a generation holds the copies backup_copy has
// just checked. It is built in a folder beside its final place, and remains of an earlier attempt
// are cleared first.
void make_generation(const fs::path& root, const std::string& today, BackupResult& result) {
  const fs::path gens = root / "backup" / "generations";
  const fs::path fresh = gens / (today + kStaged);
  std::error_code ec;
  fs::remove_all(fresh, ec);
  BackupResult inner;
  copy_units(units_of(root / "backup" / "basedata", any_file), fresh / "basedata", root, inner);
  copy_units(units_of(root / "backup" / "workdata", any_file), fresh / "workdata", root, inner);
  copy_units(units_of(root / "backup", is_config), fresh, root, inner);
  // A partial generation is dropped as a whole and reported as one failure carrying the first
  // unit's reason.
  if (!inner.ok()) {
    fs::remove_all(fresh, ec);
    result.failed.push_back({str(fs::path("backup") / "generations" / today),
                             "오늘의 백업 세대를 만들지 못했습니다 (디스크 공간을 확인하십시오). " +
                                 inner.failed.front().reason});
    return;
  }
  // The day's earlier generation is replaced only by a whole new one.
  const fs::path target = gens / today, old = gens / (today + "~old");
  fs::remove_all(old, ec);
  // A folder cannot be renamed over one that has contents, so the day's earlier generation steps
  // aside to "~old". If the new one cannot take its place, the code below tries to move the old
  // one back.
  if (fs::exists(target, ec)) fs::rename(target, old, ec);
  fs::rename(fresh, target, ec);
  if (ec) {
    result.failed.push_back({str(fs::path("backup") / "generations" / today), "백업 세대를 바꾸지 못했습니다. " + ec.message()});
    if (!fs::exists(target)) fs::rename(old, target, ec);
    return;
  }
  fs::remove_all(old, ec);
  result.generation = today;
  // Listed after the swap, so today's generation is weighed with the rest. Folders whose name is
  // not a plain day are not in the list and so are not deleted here.
  const std::vector<std::string> names = backup_generations(str(root));
  const std::set<std::string> keep = to_keep(names, today);
  for (const std::string& n : names)
    if (!keep.count(n)) fs::remove_all(gens / n, ec);
}

}  // namespace

// One entry per failure in the order they occurred; empty when nothing failed.
std::string BackupResult::korean_report() const {
  std::string out;
  for (const Failure& f : failed) out += f.file + ": " + f.reason + "\n";
  return out;
}

// The old target stays as it was until the staged copy has been compared with its source. When the
// rename fails, the staged file is removed.
xbase::Status copy_file(const std::string& from, const std::string& to) {
  const fs::path src = u8(from), dst = u8(to);
  const fs::path st = staged(dst);
  xbase::Status s = copy_checked(src, st);
  if (!s.ok()) return s;
  s = rename_over(st, dst);
  if (!s.ok()) {
    std::error_code ec;
    fs::remove(st, ec);
  }
  return s;
}

BackupResult backup_copy(const std::string& program_dir, const std::string& today_in) {
  const fs::path root = u8(program_dir);
  const std::string today = today_in.empty() ? local_today() : today_in;
  BackupResult result;
  copy_units(units_of(root / "basedata", any_file), root / "backup" / "basedata", root, result);
  copy_units(units_of(root / "workdata", any_file), root / "backup" / "workdata", root, result);
  copy_units(units_of(root, is_config), root / "backup", root, result);
  // After a failure the backup folder mixes new tables with older ones, so no generation is made
  // from it and the older generations are not thinned out.
  if (result.ok()) make_generation(root, today, result);
  return result;
}

std::vector<std::string> backup_generations(const std::string& program_dir) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path gens = u8(program_dir) / "backup" / "generations";
  if (!fs::is_directory(gens, ec)) return out;
  for (const auto& e : fs::directory_iterator(gens, ec)) {
    std::chrono::sys_days d;
    const std::string name = str(e.path().filename());
    if (e.is_directory(ec) && parse_day(name, &d)) out.push_back(name);
  }
  // Sorting through reverse iterators puts the greatest name, which is the newest day, first.
  std::sort(out.rbegin(), out.rend());
  return out;
}

// An empty `generation` means the plain backup folder. The backup must have a basedata folder and
// no table may be in use; both are tested before the first live file is touched.
BackupResult restore_backup(const std::string& program_dir, const std::string& generation) {
  const fs::path root = u8(program_dir);
  const fs::path from = generation.empty() ? root / "backup" : root / "backup" / "generations" / generation;
  BackupResult result;
  std::error_code ec;
  if (!fs::is_directory(from / "basedata", ec)) {
    result.failed.push_back({rel_path(from, root), "백업본이 없습니다."});
    return result;
  }
  const std::string in_use = tables_in_use(program_dir);
  if (!in_use.empty()) {
    result.failed.push_back({"", "다른 PC에서 Velmo가 자료를 쓰고 있어 복원하지 않았습니다. 모든 PC에서 Velmo를 닫은 뒤에 "
                                 "다시 실행하십시오.\n사용 중인 자료: " + in_use});
    return result;
  }
  // Units found in the backup replace the live ones, while a live table that the backup lacks
  // stays as it is. A unit that fails its check is reported and the rest still go on, so the
  // caller must look at the result for a partly done restore.
  copy_units(units_of(from / "basedata", any_file), root / "basedata", root, result);
  copy_units(units_of(from / "workdata", any_file), root / "workdata", root, result);
  copy_units(units_of(from, is_config), root, root, result);
  return result;
}

}  // namespace velmo::dbcheck
