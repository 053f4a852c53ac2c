// Scratch folders and small tables for the table browser tests: a program
// folder with temp/, and tables made from a field list and rows of text.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/cp949.h"
#include "xbase/table.h"

namespace velmo::testing {

inline void must(const xbase::Status& st, const std::string& what) {
  if (!st.ok()) throw std::runtime_error(what + ": " + st.to_string());
}

inline std::string k(const char* utf8) { return cp949::to_std(QString::fromUtf8(utf8)); }

struct BrowseFolder {
  QTemporaryDir dir;
  BrowseFolder() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    QDir(dir.path()).mkpath("temp");
    QDir(dir.path()).mkpath("workdata");
  }
  std::string path(const char* rel) const { return QDir(dir.path()).filePath(rel).toStdString(); }
  std::string temp() const { return path("temp"); }
};

// A staff-like table: code1 C7, name C10, pay N6, memo M; tags code1, name.
inline std::vector<xbase::FieldSpec> staff_fields() {
  return {{"code1", 'C', 7, 0}, {"name", 'C', 10, 0}, {"pay", 'N', 6, 0}, {"memo", 'M', 0, 0}};
}
inline std::vector<xbase::TagSpec> staff_tags() { return {{"code1", "code1", ""}, {"name", "name", ""}}; }

struct StaffRow {
  const char* code1;
  const char* name;  // UTF-8
  double pay;
  const char* memo;
  bool deleted = false;
};

inline void make_staff(const std::string& dbf, const std::vector<StaffRow>& rows,
                       std::vector<xbase::FieldSpec> fields = staff_fields(),
                       std::vector<xbase::TagSpec> tags = staff_tags()) {
  must(xbase::create_table(dbf, fields, tags), "create " + dbf);
  auto t = xbase::open_table(dbf);
  must(t.status(), "open " + dbf);
  {
    xbase::Cursor c(t.value());
    for (const StaffRow& r : rows) {
      std::vector<xbase::FieldValue> v{xbase::FieldValue::of_text("code1", r.code1),
                                    xbase::FieldValue::of_text("name", k(r.name)),
                                    xbase::FieldValue::of_number("pay", r.pay)};
      if (t.value()->field_index("memo") >= 0) v.push_back(xbase::FieldValue::of_memo("memo", k(r.memo)));
      must(c.append(v), "append");
      if (r.deleted) must(c.mark_deleted(), "mark");
    }
  }
  t.value()->close();
}

// The rows of a table in stored order as "code1|name|deleted" texts.
inline std::vector<std::string> rows_of(xbase::Cursor& c) {
  std::vector<std::string> out;
  const std::string order = c.order();
  c.set_order("");
  for (c.first(); !c.eof(); c.next()) {
    std::string code = c.text("code1"), name = c.text("name");
    while (!code.empty() && code.back() == ' ') code.pop_back();
    while (!name.empty() && name.back() == ' ') name.pop_back();
    out.push_back(code + "|" + cp949::decode(name).toStdString() + (c.deleted() ? "|*" : ""));
  }
  c.set_order(order);
  return out;
}

}  // namespace velmo::testing
