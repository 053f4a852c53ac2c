// Scratch tables for the front desk's tests: member1, card, work, menulist
// and member2 with the system's fields and tags, created in a temporary
// folder and opened the way the application opens them (work three times).
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/cp949.h"
#include "xbase/table.h"

namespace velmo::testing {

// Builds a throwaway program folder for a test, creates indexed table files in it and keeps
// cursors open on them. The constructor of Tables creates the files first and opens its cursors
// after that; Put then appends rows through such a cursor, and add_customer and add_course fill
// rows through Put. A failed table call turns into an exception that names the table, field or
// step, so a test stops there instead of running on half-built data.
inline void must(const xbase::Status& st, const std::string& what) {
  if (!st.ok()) throw std::runtime_error(what + ": " + st.to_string());
}

// With `descending` set, the index runs from the highest key to the lowest, as for the dates of
// work.
inline xbase::TagSpec tag(const char* name, const char* key, bool descending = false) {
  xbase::TagSpec t;
  t.name = name;
  t.key = key;
  t.descending = descending;
  return t;
}

// Each entry is name, type ('C' text, 'N' number) and width. The "id" tag joins id1 and id2, so
// its keys are 12 characters, such as "000001000012".
inline std::vector<xbase::FieldSpec> member1_fields() {
  return {{"id1", 'C', 6}, {"id2", 'C', 6}, {"name", 'C', 10}, {"mobile", 'C', 13},
          {"mail", 'C', 30}, {"post", 'C', 7}, {"adress1", 'C', 50}, {"adress2", 'C', 50},
          {"note", 'C', 50}, {"date1", 'C', 10}, {"date2", 'C', 10}, {"date3", 'C', 10},
          {"bounus", 'N', 7}, {"remake", 'N', 2}};
}
inline std::vector<xbase::FieldSpec> card_fields() {
  return {{"ymd", 'C', 10}, {"workno", 'C', 4}, {"id1", 'C', 6}, {"id2", 'C', 6},
          {"price", 'N', 7}, {"stock1", 'N', 7}, {"bounus", 'N', 7}, {"use", 'N', 7},
          {"stock2", 'N', 7}, {"check", 'N', 1}};
}
inline std::vector<xbase::FieldSpec> work_fields() {
  return {{"id1", 'C', 6}, {"id2", 'C', 6}, {"ymd", 'C', 10}, {"workno", 'C', 4},
          {"service", 'N', 1}, {"menu", 'C', 20}, {"price", 'N', 7}, {"time", 'N', 3},
          {"bounus", 'N', 7}, {"worker", 'C', 20}, {"done", 'N', 1}};
}
// The "code" key is 1+2+2 characters: sort "0", code1 "01" and code2 "02" give "00102", right
// after "00101".
inline std::vector<xbase::FieldSpec> menulist_fields() {
  return {{"sort", 'C', 1}, {"code1", 'C', 2}, {"code2", 'C', 2}, {"menu", 'C', 20},
          {"price", 'N', 7}, {"point", 'N', 3}, {"time", 'N', 3}};
}
inline std::vector<xbase::FieldSpec> member2_fields() {
  return {{"name", 'C', 10}, {"note1", 'C', 20}, {"note2", 'C', 20}, {"note3", 'C', 40},
          {"note4", 'C', 40}, {"note5", 'C', 40}, {"photo", 'C', 20}};
}

// A program folder in a temporary directory with the tables open.
struct Tables {
  // Declared before the cursors so that it is destroyed after them: the folder is removed only
  // once they are gone.
  QTemporaryDir dir;
  // Optional because no cursor can be opened until the constructor has created the files.
  std::optional<xbase::Cursor> member1, card, work1, work2, work3, menulist, member2;

  Tables() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    QDir(dir.path()).mkpath("basedata");
    QDir(dir.path()).mkpath("workdata");
    QDir(dir.path()).mkpath("image");
    must(xbase::create_table(path("basedata/member1.dbf"), member1_fields(),
                          {tag("id", "id1+id2"), tag("name", "name")}),
         "member1");
    must(xbase::create_table(path("workdata/card.dbf"), card_fields(), {tag("workno", "ymd+workno")}),
         "card");
    must(xbase::create_table(path("workdata/work.dbf"), work_fields(), {tag("ymd", "ymd", true)}),
         "work");
    must(xbase::create_table(path("basedata/menulist.dbf"), menulist_fields(),
                          {tag("code", "sort+code1+code2")}),
         "menulist");
    must(xbase::create_table(path("basedata/member2.dbf"), member2_fields()), "member2");
    member1.emplace(open("basedata/member1.dbf"));
    must(member1->set_order("id"), "order id");
    card.emplace(open("workdata/card.dbf"));
    must(card->set_order("workno"), "order workno");
    // Three cursors over one file, so each can stand on a row of its own.
    work1.emplace(open("workdata/work.dbf"));
    work2.emplace(open("workdata/work.dbf"));
    work3.emplace(open("workdata/work.dbf"));
    menulist.emplace(open("basedata/menulist.dbf"));
    member2.emplace(open("basedata/member2.dbf"));
  }

  std::string path(const QString& rel) const {
    return QDir(dir.path()).filePath(rel).toStdString();
  }
  QString folder() const { return dir.path(); }

  xbase::Cursor open(const QString& rel) {
    auto t = xbase::open_table(path(rel));
    // Checked before value() is taken, since a failed open has no table to give.
    must(t.status(), rel.toStdString().c_str());
    return xbase::Cursor(t.value());
  }
};

// Appends a row to a scratch cursor, field by field: text as typed (padded
// to the field), numbers as they are.
struct Put {
  xbase::Cursor& c;
  // One Put is one new row. The chained calls write to the cursor's current row, so the cursor
  // must not move between them.
  explicit Put(xbase::Cursor& cursor) : c(cursor) { must(c.append_blank(), "append"); }
  Put& t(const char* f, const QString& v) {
    const int i = c.table().field_index(f);
    if (i < 0) throw std::runtime_error(std::string("no field ") + f);
    // The width counts CP949 bytes, so the text is converted before it is padded: "김철수" is 6 bytes
    // and is filled up to 10 for member1's name.
    must(c.set_text(f, cp949::pad(cp949::to_std(v), c.table().fields()[size_t(i)].width)), f);
    return *this;
  }
  Put& n(const char* f, double v) {
    must(c.set_number(f, v), f);
    return *this;
  }
};

// Pass ids with their leading zeros: "12" would be padded to six characters and make a different
// key from "000012".
inline void add_customer(Tables& t, const QString& shop, const QString& id, const QString& name,
                         long bonus = 0) {
  Put(*t.member1).t("id1", shop).t("id2", id).t("name", name).t("date1", "2026.01.05").n(
      "bounus", bonus);
}

// Does not look for an existing code, so a second call with the same codes appends another row.
inline void add_course(Tables& t, const QString& sort, const QString& c1, const QString& c2,
                       const QString& menu, long price, long point, long time) {
  Put(*t.menulist)
      .t("sort", sort).t("code1", c1).t("code2", c2).t("menu", menu)
      .n("price", price).n("point", point).n("time", time);
}

}  // namespace velmo::testing
