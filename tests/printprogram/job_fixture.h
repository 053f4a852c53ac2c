// Print jobs on disk for the print program's tests, written the way the
// main program writes them (through the job writer).
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <tuple>
#include <vector>

#include "common/cp949.h"
#include "xbase/table.h"
#include "printjob/job_kinds.h"
#include "printjob/writer.h"

namespace velmo::testing {

// Turns plain C++ rows into print job files. settle_job and expense_job pack the fields and a fill
// callback into a JobTable, and write_job passes that table and its text to a JobWriter whose key
// wait and program start are stubbed by the two classes here. write_file puts raw bytes at a path,
// for content a test wants to set by hand.
class NoWait : public velmo::printjob::WaitUi {
 public:
  void set_busy(bool) override {}
  velmo::printjob::KeyWait wait_for_key() override { return velmo::printjob::KeyWait::escape; }
};

class NoStart : public velmo::printjob::ProgramStarter {
 public:
  // Claims success while no process runs, so the job files stay on disk for the test to handle.
  bool start_detached(const QString&, const QString&, QString*) override { return true; }
};

using SettleRow = std::tuple<int, int, const char*, int, int>;  // id, ratio, name, count, price

inline velmo::printjob::JobTable settle_job(std::vector<SettleRow> rows) {
  velmo::printjob::JobTable t;
  t.fields = velmo::printjob::settle_fields();
  t.tags = velmo::printjob::settle_tags();
  t.remove_old_index = true;
  // The rows are captured by value because the callback runs after this function has returned and
  // its parameter is gone.
  t.fill = [rows](xbase::Cursor& c) -> xbase::Status {
    for (const auto& [id, ratio, name, count, price] : rows) {
      // A failed append ends the fill with its status, so no field is set for a record that was
      // not added.
      if (auto s = c.append_blank(); !s.ok()) return s;
      c.set_number("id", id);
      c.set_number("ratio", ratio);
      c.set_text("name", velmo::cp949::field(QString::fromUtf8(name), 20));
      c.set_number("count", count);
      c.set_number("price", price);
    }
    return {};
  };
  return t;
}

// id, exp1, exp2, exp3, plan, spent, code
using ExpenseRow = std::tuple<int, const char*, const char*, const char*, int, int, const char*>;

inline velmo::printjob::JobTable expense_job(std::vector<ExpenseRow> rows) {
  velmo::printjob::JobTable t;
  t.fields = velmo::printjob::exprep_fields();
  t.fill = [rows](xbase::Cursor& c) -> xbase::Status {
    for (const auto& [id, e1, e2, e3, plan, spent, code] : rows) {
      if (auto s = c.append_blank(); !s.ok()) return s;
      c.set_number("id", id);
      c.set_text("exp1", velmo::cp949::field(QString::fromUtf8(e1), 20));
      c.set_text("exp2", velmo::cp949::field(QString::fromUtf8(e2), 20));
      c.set_text("exp3", velmo::cp949::field(QString::fromUtf8(e3), 20));
      c.set_number("money1", plan);
      c.set_number("money2", spent);
      // Spent minus plan, so money left over is negative: plan 1500000 and spent 1320000 give
      // -180000.
      c.set_number("money3", spent - plan);
      c.set_text("code", code);
    }
    return {};
  };
  return t;
}

// Writes the job as the main program does, without starting anything.
inline bool write_job(const QString& folder, const QString& cuser, const velmo::printjob::JobTable& table,
                      const velmo::printjob::JobText& text) {
  NoWait wait;
  NoStart start;
  velmo::printjob::JobWriter writer({folder, cuser}, wait, start, [](const QString&) {});
  return writer.write(table, text).ok();
}

inline void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace velmo::testing
