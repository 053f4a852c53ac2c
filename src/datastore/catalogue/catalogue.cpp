/*
 * Holds the database's table layouts as code and turns them into files. build() assembles the
 * fixed definitions through Rows, which passes its rows to mkdbf for checking; tables() keeps the
 * result in one static vector, and find() hands out pointers into it. Definitions whose name or
 * fields depend on the run are returned by value from work_copy, expense_report and
 * browse_scratch. A definition of either kind can go to create(), which prepares the folder,
 * clears companion files that do not belong to it and leaves the writing to the xbase layer.
 */
#include "datastore/catalogue/catalogue.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>

#include "xbase/table.h"

namespace velmo::catalogue {
namespace {

namespace fs = std::filesystem;

// The cast is needed because std::tolower is undefined for a negative value, which a byte above
// 0x7F becomes where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Builds one table's field list row by row through mkdbf, as the system
// always has: the catalogue's own definitions are fixed, so a refused row is
// a mistake in this file and stops the program at its first use.
class Rows {
 public:
  // The row number is one past the current size, so chained calls append, and the order of the
  // chain becomes the field order of the table.
  Rows& operator()(std::string_view name, char type, int width, int decimals = 0) {
    const xbase::Status s = mkdbf(list_, int(list_.size()) + 1, name, type, width, decimals);
    if (!s.ok()) std::terminate();
    return *this;
  }
  // Moves the list out, so a Rows object is spent afterwards; the builders below use a fresh
  // temporary for each list.
  std::vector<xbase::FieldSpec> take() { return std::move(list_); }

 private:
  std::vector<xbase::FieldSpec> list_;
};

// The keys in this file join character fields of fixed width, so their parts compare one after the
// other: id1+id2 is 6 + 6 = 12 bytes and sorts by id1 first, then by id2. Changing the width of
// such a field changes the key length too.
xbase::TagSpec tag(std::string name, std::string key, bool descending = false) {
  xbase::TagSpec t;
  t.name = std::move(name);
  t.key = std::move(key);
  t.descending = descending;
  return t;
}

// Used by the table work and by work_copy(), so a change here alters both layouts together.
std::vector<xbase::FieldSpec> work_fields() {
  return Rows()("id1", 'c', 6)("id2", 'c', 6)("ymd", 'c', 10)("workno", 'c', 4)("service", 'n', 1)(
             "menu", 'c', 20)("price", 'n', 7)("time", 'n', 3)("bounus", 'n', 7)("worker", 'c', 20)(
             "done", 'n', 1)
      .take();
}

// Shared by posddds and the three tables posddd1 to posddd3, which differ in folder, tag and
// origin but not in fields.
std::vector<xbase::FieldSpec> posddds_fields() {
  return Rows()("adress", 'c', 20)("posnum", 'c', 9)("ddd", 'c', 5)("id", 'c', 7).take();
}

// expdmoney and exppmoney share their fields.
std::vector<xbase::FieldSpec> expense_fields() {
  return Rows()("ymd", 'c', 10)("exp1", 'c', 20)("exp2", 'c', 20)("exp3", 'c', 20)("money", 'n', 8)(
             "note", 'c', 20)("code", 'c', 6)
      .take();
}

// Entries give name, folder, fields, tags and origins in that order. Where O::empty is listed it
// stands last: the origins are tried from left to right, and an empty table made earlier would
// keep a backup or seed from being used.
std::vector<TableDef> build() {
  using O = Origin;
  using F = Folder;
  std::vector<TableDef> t;

  t.push_back({"config", F::program,
               Rows()("id1", 'c', 2)("item1", 'c', 20)("item2", 'c', 20)("itemdct", 'c', 20)("itemid", 'c', 20)
                   .take(),
               {tag("config", "id1+item1+item2")},
               {O::empty}});

  t.push_back({"member1", F::basedata,
               Rows()("id1", 'c', 6)("id2", 'c', 6)("name", 'c', 10)("mobile", 'c', 13)("mail", 'c', 30)(
                   "post", 'c', 7)("adress1", 'c', 50)("adress2", 'c', 50)("note", 'c', 50)("date1", 'c', 10)(
                   "date2", 'c', 10)("date3", 'c', 10)("bounus", 'n', 7)("remake", 'n', 2)
                   .take(),
               {tag("id", "id1+id2"), tag("name", "name")},
               {O::backup, O::empty}});

  t.push_back({"tel", F::basedata,
               Rows()("id1", 'c', 6)("id2", 'c', 6)("ddd", 'c', 3)("tel", 'c', 12)("note", 'c', 20).take(),
               {tag("id", "id1+id2")},
               {O::backup, O::empty}});

  // With no tags and no memo field, file_extensions() yields ".dbf" alone, and create() clears any
  // .cdx or .fpt left under this name.
  t.push_back({"member2", F::basedata,
               Rows()("name", 'c', 10)("note1", 'c', 20)("note2", 'c', 20)("note3", 'c', 40)("note4", 'c', 40)(
                   "note5", 'c', 40)("photo", 'c', 20)
                   .take(),
               {},
               {O::backup, O::empty}});

  // The installation's own backup comes before the shipped seed, so saved menu entries win over
  // the ones in install.
  t.push_back({"menulist", F::basedata,
               Rows()("sort", 'c', 1)("code1", 'c', 2)("code2", 'c', 2)("menu", 'c', 20)("price", 'n', 7)(
                   "point", 'n', 3)("time", 'n', 3)
                   .take(),
               {tag("code", "sort+code1+code2")},
               {O::backup, O::install, O::empty}});

  // The width counts the decimal point: 4 with 1 decimal leaves two digits before the point, so
  // quantity holds at most 99.9.
  t.push_back({"order2", F::basedata, Rows()("menu", 'c', 20)("stuffs", 'c', 20)("quantity", 'n', 4, 1).take(),
               {}, {O::backup, O::empty}});

  // By the same count a width of 9 with 1 decimal reaches 9999999.9, and a width of 8 reaches
  // 999999.9.
  t.push_back({"inout", F::basedata,
               Rows()("stuffs", 'c', 20)("stock1", 'n', 9, 1)("input", 'n', 8, 1)("output", 'n', 8, 1)(
                   "stock2", 'n', 9, 1)("user", 'n', 9, 1)
                   .take(),
               {},
               {O::backup, O::empty}});

  t.push_back({"iodetail", F::basedata,
               Rows()("menu", 'c', 20)("stuffs", 'c', 20)("sale", 'n', 5)("used", 'n', 8, 1).take(), {},
               {O::backup, O::empty}});

  t.push_back({"posddds", F::basedata, posddds_fields(), {tag("pds", "id")}, {O::backup, O::install, O::empty}});

  t.push_back({"adposddd", F::basedata, Rows()("posnum", 'c', 9)("ddd", 'c', 5)("adress", 'c', 60).take(),
               {tag("adpd", "posnum")}, {O::address_build}});

  // One row per Korean double-byte character: `han` holds its two CP949
  // bytes, `code` the terminal's 16-bit code as "0"/"1", high bit first.
  t.push_back({"hancode", F::basedata, Rows()("han", 'c', 2)("code", 'c', 16).take(),
               {tag("hancode", "han")}, {O::shipped}});

  // Tag `id` of work and card is this system's addition to the tags of
  // old (see catalogue.h): a customer's lines and visits without a walk
  // over the whole table.
  t.push_back({"work", F::workdata, work_fields(),
               {tag("ymd", "ymd", /*descending=*/true), tag("id", "id1+id2+ymd", /*descending=*/true)},
               {O::backup, O::empty}});

  // The key of tag id is 6 + 6 + 10 + 4 = 26 bytes; workno at its end puts a customer's visits of
  // one day in order.
  t.push_back({"card", F::workdata,
               Rows()("ymd", 'c', 10)("workno", 'c', 4)("id1", 'c', 6)("id2", 'c', 6)("price", 'n', 7)(
                   "stock1", 'n', 7)("bounus", 'n', 7)("use", 'n', 7)("stock2", 'n', 7)("check", 'n', 1)
                   .take(),
               {tag("workno", "ymd+workno"), tag("id", "id1+id2+ymd+workno")},
               {O::backup, O::empty}});

  // The field memo makes has_memo() true, so a .fpt belongs to this table. The 4 bytes in the row
  // are a reference; the text itself lies in the .fpt.
  t.push_back({"worker", F::basedata,
               Rows()("code1", 'c', 7)("code2", 'c', 8)("name", 'c', 10)("tel", 'c', 15)("code3", 'c', 16)(
                   "adress", 'c', 71)("depart", 'c', 10)("date1", 'c', 10)("date2", 'c', 10)("payrate", 'n', 6)(
                   "memo", 'm', 4)
                   .take(),
               {tag("code1", "code1"), tag("code2", "code2"), tag("name", "name")},
               {O::backup, O::empty}});

  t.push_back({"worktime", F::workdata,
               Rows()("code1", 'c', 7)("time1", 'c', 19)("time2", 'c', 19)("time3", 'c', 8)("time4", 'c', 10)
                   .take(),
               {tag("worktime", "time1")},
               {O::backup, O::empty}});

  t.push_back({"preport", F::workdata,
               Rows()("code1", 'c', 7)("time1", 'c', 19)("time2", 'c', 19)("time3", 'c', 10)("payrate", 'n', 6)(
                   "money", 'n', 8)("time4", 'c', 10)
                   .take(),
               {tag("preport", "time1")},
               {O::backup, O::empty}});

  t.push_back({"daymemo", F::workdata, Rows()("date", 'c', 10)("memo", 'm', 4).take(),
               {tag("daymemo", "date")}, {O::backup, O::empty}});

  // Key of 10 + 6 + 20 = 36 bytes. This entry and the next differ just in table name and tag name.
  t.push_back({"expdmoney", F::workdata, expense_fields(), {tag("expdmoney", "ymd+code+note")},
               {O::backup, O::empty}});

  t.push_back({"exppmoney", F::workdata, expense_fields(), {tag("exppmoney", "ymd+code+note")},
               {O::backup, O::empty}});

  t.push_back({"expmoney", F::basedata,
               Rows()("exp1", 'c', 20)("exp2", 'c', 20)("exp3", 'c', 20)("money", 'n', 8)("code1", 'c', 6)(
                   "code2", 'c', 4)("id", 'n', 1)("ymd", 'c', 10)
                   .take(),
               {tag("code1", "code1"), tag("code2", "code2"), tag("exp", "exp1+exp2+exp3")},
               {O::backup, O::install, O::empty}});

  // The log of deleted records (pay records today): which record (docno),
  // of what (part), by which workstation (wkname), with the record's main
  // values. A log: checked and backed up like the others, never packed.
  t.push_back({"delete", F::workdata,
               Rows()("no", 'c', 7)("time", 'c', 19)("docno", 'c', 20)("part", 'c', 10)("wkname", 'c', 20)(
                   "menu", 'c', 20)("quantity", 'n', 10)("price", 'n', 12)
                   .take(),
               {},
               {O::backup, O::empty}});

  // k = 1 gives posddd1 with tag pd1, and so on up to 3. They are keyed on adress, while posddds
  // with the same fields is keyed on id.
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    t.push_back({"posddd" + n, F::program, posddds_fields(), {tag("pd" + n, "adress")}, {O::address_build}});
  }
  return t;
}

// The length test comes first, so the loop can index both names with one counter without running
// past the shorter one.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

// Read from the fields rather than kept as a flag, so adding a memo field to a definition is
// enough for file_extensions() and create() to take the .fpt into account.
bool TableDef::has_memo() const {
  for (const auto& f : fields)
    if (lower(f.type) == 'm') return true;
  return false;
}

// The pointer leads into `fields`; it goes stale when that vector changes or the TableDef is
// destroyed.
const xbase::FieldSpec* TableDef::field(std::string_view field_name) const {
  for (const auto& f : fields)
    if (same_name(f.name, field_name)) return &f;
  return nullptr;
}

// Points into `tags`, with the same limit on its life as the result of field().
const xbase::TagSpec* TableDef::tag(std::string_view tag_name) const {
  for (const auto& t : tags)
    if (same_name(t.name, tag_name)) return &t;
  return nullptr;
}

std::vector<std::string> TableDef::file_extensions() const {
  std::vector<std::string> ext{".dbf"};
  if (!tags.empty()) ext.push_back(".cdx");
  if (has_memo()) ext.push_back(".fpt");
  return ext;
}

// Built at the first call, and C++ runs that initialisation once even when several threads arrive
// together. A row that mkdbf refuses in build() therefore ends the program here, not at start.
const std::vector<TableDef>& tables() {
  static const std::vector<TableDef> all = build();
  return all;
}

// The pointer stays good for the rest of the run, because the static vector behind it is const and
// is not rebuilt.
const TableDef* find(std::string_view name) {
  for (const auto& t : tables())
    if (same_name(t.name, name)) return &t;
  return nullptr;
}

const char* folder_name(Folder folder) {
  switch (folder) {
    case Folder::program: return "";
    case Folder::basedata: return "basedata";
    case Folder::workdata: return "workdata";
    case Folder::temp: return "temp";
  }
  // Reached by a value outside the enumerators, which then counts as the program folder.
  return "";
}

std::string folder_path(Folder folder, const std::string& program_dir) {
  const char* sub = folder_name(folder);
  // Joining an empty part would leave a trailing separator on the path, so program_dir is returned
  // as it came.
  if (*sub == '\0') return program_dir;
  return (fs::path(program_dir) / sub).string();
}

std::string table_path(const TableDef& def, const std::string& program_dir) {
  return (fs::path(folder_path(def.folder, program_dir)) / (def.name + ".dbf")).string();
}

// All checks stand before the resize, which is what leaves the list untouched when a row is
// refused. Keep new checks above that point.
xbase::Status mkdbf(std::vector<xbase::FieldSpec>& list, int row, std::string_view name, char type, int width,
                 int decimals) {
  auto refuse = [&](const std::string& why) {
    return xbase::Status(xbase::Code::invalid_argument, "mkdbf: field " + std::string(name) + ": " + why);
  };
  if (row < 1) return refuse("row numbers count from 1");
  if (name.empty() || name.size() > 10) return refuse("a field name has 1 to 10 characters");
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return refuse("letters, digits and _ only");
  const char t = lower(type);
  switch (t) {
    case 'c':
      if (width < 1 || width > 254 || decimals != 0) return refuse("text takes a width of 1 to 254, no decimals");
      break;
    case 'n':
      if (width < 1 || width > 20) return refuse("a number takes a width of 1 to 20");
      // The point and one digit before it take 2 of the width: width 4 allows up to 2 decimals,
      // while width 3 with 2 decimals is refused because 2 > 1. Without decimals the rule does not
      // apply, so width 1 is fine.
      if (decimals < 0 || decimals > 15 || (decimals > 0 && decimals > width - 2))
        return refuse("decimals leave no room for the point and a digit");
      break;
    case 'm':
      if (width < 0 || width > 10 || decimals != 0) return refuse("a memo has no width of its own, no decimals");
      break;
    default:
      return refuse("type letters are c, n and m");
  }
  // Rows between the old end and `row` come into being as default entries: a list of 2 given row 5
  // grows to 5, and rows 3 and 4 wait to be filled. The reference below is taken after the resize,
  // which may move the elements.
  if (size_t(row) > list.size()) list.resize(size_t(row));
  xbase::FieldSpec& f = list[size_t(row) - 1];
  f.name.clear();
  for (char c : name) f.name.push_back(lower(c));
  f.type = t;
  f.width = width;
  f.decimals = decimals;
  return xbase::Status::Ok();
}

// Failures come back as a Status: no name, a folder that cannot be made, a table already there, or
// whatever create_table reports.
xbase::Status create(const TableDef& def, const std::string& dir, Existing existing) {
  if (def.name.empty()) return {xbase::Code::invalid_argument, "create: a table needs a name"};
  std::error_code ec;
  fs::create_directories(fs::path(dir), ec);
  if (ec) return {xbase::Code::io_error, "create: " + dir + ": " + ec.message()};
  const fs::path dbf = fs::path(dir) / (def.name + ".dbf");
  // Tested before the removals below, so a refused call does not strip the companion files from
  // the existing table.
  if (existing == Existing::refuse && fs::exists(dbf, ec))
    return {xbase::Code::exists, "create: " + dbf.string() + " is already there"};
  // An index or memo file left behind by a lost table of the same name would
  // be taken for the new table's own; the new table has none of its kind.
  if (def.tags.empty()) fs::remove(fs::path(dir) / (def.name + ".cdx"), ec);
  if (!def.has_memo()) fs::remove(fs::path(dir) / (def.name + ".fpt"), ec);
  return xbase::create_table(dbf.string(), def.fields, def.tags);
}

// For cuser "7" the name is t7. The definition is a separate value that find() does not know, and
// the caller gives create() the folder.
TableDef work_copy(std::string_view cuser) {
  return {"t" + std::string(cuser), Folder::program, work_fields(), {}, {Origin::empty}};
}

// Goes through Rows like the fixed tables, so a field mkdbf refuses would stop the program. The
// key of tag exp is 3 x 20 = 60 bytes, that of place 66.
TableDef expense_report(std::string_view cuser) {
  return {"w" + std::string(cuser),
          Folder::program,
          Rows()("id", 'n', 1)("exp1", 'c', 20)("exp2", 'c', 20)("exp3", 'c', 20)("note", 'c', 20)(
              "money1", 'n', 10)("money2", 'n', 10)("money3", 'n', 10)("code", 'c', 6)("place", 'c', 66)
              .take(),
          {tag("exp", "exp1+exp2+exp3"), tag("code", "code"), tag("place", "place")},
          {Origin::empty}};
}

// Copies the fields directly instead of through mkdbf, which would refuse type letters other than
// c, n and m. A memo field among them makes has_memo() true for the scratch table as well.
TableDef browse_scratch(const std::vector<xbase::Field>& browsed_fields) {
  TableDef def{"ltemp", Folder::temp, {}, {}, {Origin::empty}};
  for (const auto& f : browsed_fields) {
    xbase::FieldSpec s;
    for (char c : f.name) s.name.push_back(lower(c));
    s.type = lower(f.type);
    s.width = f.width;
    s.decimals = f.decimals;
    def.fields.push_back(std::move(s));
  }
  return def;
}

}  // namespace velmo::catalogue
