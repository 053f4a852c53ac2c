// A program folder with empty expense tables, and small row helpers, for the
// expense tests.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"
#include "expenses/views.h"

namespace velmo::expense::testing {

// Builds each table from its catalogue definition, in the subfolder that definition names under
// dir. The definition found is used at once, so a name added here must exist in the catalogue.
inline void make_tables(const QString& dir) {
  for (const char* name : {"expdmoney", "exppmoney", "expmoney"}) {
    const catalogue::TableDef* def = catalogue::find(name);
    catalogue::create(*def, catalogue::folder_path(def->folder, dir.toStdString()));
  }
}

// One empty set of expense tables per test, already open. The destructor closes the views first;
// the temporary folder is deleted after that, when tmp is destroyed, so the files are no longer
// held open.
struct Folder {
  QTemporaryDir tmp;
  ExpenseViews views;
  Folder() {
    make_tables(tmp.path());
    views.open(tmp.path().toStdString());
  }
  ~Folder() { views.close_all(); }
  QString path() const { return tmp.path(); }
};

inline std::string b(const QString& s) { return cp949::to_std(s); }
// Decoded and trimmed, so a padded CP949 field compares equal to a plain literal.
inline QString text(const xbase::Cursor& c, const char* f) { return velmo::alltrim(cp949::decode(c.text(f))); }

// The defaults give a category without amount or schedule. The code goes into code1 here, while
// booking fills the field named code.
inline void category(xbase::Cursor& c, const QString& e1, const QString& e2, const QString& e3, const char* code1,
                     double money = 0, const std::string& ymd = "", int id = 0) {
  c.append({xbase::FieldValue::of_text("exp1", b(e1)), xbase::FieldValue::of_text("exp2", b(e2)),
            xbase::FieldValue::of_text("exp3", b(e3)), xbase::FieldValue::of_text("code1", code1),
            xbase::FieldValue::of_number("money", money), xbase::FieldValue::of_text("ymd", ymd),
            xbase::FieldValue::of_number("id", id)});
}

// Leaves the cursor on the appended row; callers rely on this when they act on the new booking
// straight away.
inline void booking(xbase::Cursor& c, const char* ymd, const QString& e1, const QString& e2, const QString& e3,
                    double money, const char* code, const QString& note = {}) {
  c.append({xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("exp1", b(e1)),
            xbase::FieldValue::of_text("exp2", b(e2)), xbase::FieldValue::of_text("exp3", b(e3)),
            xbase::FieldValue::of_number("money", money), xbase::FieldValue::of_text("note", b(note)),
            xbase::FieldValue::of_text("code", code)});
}

}  // namespace velmo::expense::testing
