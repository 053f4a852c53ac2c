// A program folder with empty staff tables, made from the catalogue, for the
// attendance tests.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"
#include "management/attendance/staff_tables.h"

namespace attend_test {

inline bool make_tables(const QString& dir) {
  for (const char* name : {"worker", "worktime", "preport", "daymemo"}) {
    const auto* def = velmo::catalogue::find(name);
    if (!def) return false;
    const std::string folder = velmo::catalogue::folder_path(def->folder, dir.toStdString());
    if (!velmo::catalogue::create(*def, folder).ok()) return false;
  }
  return true;
}

struct Folder {
  QTemporaryDir tmp;
  velmo::attend::StaffTables t;
  bool ok = false;

  Folder() {
    ok = tmp.isValid() && make_tables(tmp.path()) && t.open(tmp.path()).ok();
  }
  ~Folder() {
    // Let the store close the files before the folder goes.
    for (auto* c : {&t.worker, &t.worktime, &t.preport, &t.daymemo}) {
      if (*c) {
        auto table = (*c)->table_ptr();
        c->reset();
        table->close();
      }
    }
  }

  // Appends a staff member; returns its record number.
  uint32_t member(const std::string& code1, const QString& code2, const QString& name, double payrate = 0) {
    t.worker->append({xbase::FieldValue::of_text("code1", code1),
                      xbase::FieldValue::of_text("code2", velmo::cp949::to_std(code2)),
                      xbase::FieldValue::of_text("name", velmo::cp949::to_std(name)),
                      xbase::FieldValue::of_number("payrate", payrate)});
    return t.worker->recno();
  }
  // Appends a clock record.
  uint32_t shift(const std::string& code1, const std::string& time1, const std::string& time2 = "",
                 const std::string& time3 = "", const std::string& time4 = "") {
    t.worktime->append({xbase::FieldValue::of_text("code1", code1), xbase::FieldValue::of_text("time1", time1),
                        xbase::FieldValue::of_text("time2", time2), xbase::FieldValue::of_text("time3", time3),
                        xbase::FieldValue::of_text("time4", time4)});
    return t.worktime->recno();
  }
  std::string field(xbase::Cursor& c, uint32_t recno, const char* name) {
    xbase::Cursor r(c.table_ptr());
    r.go(recno);
    return std::string(velmo::rtrim(r.text(name)));
  }
  // Visible rows of a table in stored order.
  int rows(xbase::Cursor& c) {
    xbase::Cursor r(c.table_ptr());
    int n = 0;
    for (r.first(); !r.eof(); r.next()) ++n;
    return n;
  }
};

}  // namespace attend_test
