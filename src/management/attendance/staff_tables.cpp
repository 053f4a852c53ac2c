#include "staff_tables.h"

#include <QDir>
#include <QFileInfo>

#include "datastore/catalogue/catalogue.h"

namespace velmo::attend {

namespace {

xbase::Status open_one(const std::string& dir, const char* name, const char* tag, std::optional<xbase::Cursor>& out) {
  const catalogue::TableDef* def = catalogue::find(name);
  if (!def) return xbase::Status(xbase::Code::not_found, std::string("no table ") + name);
  auto t = xbase::open_table(catalogue::table_path(*def, dir));
  if (!t.ok()) return t.status();
  xbase::Cursor c(t.value());
  if (xbase::Status s = c.set_order(tag); !s.ok()) return s;
  c.first();
  out.emplace(std::move(c));
  return {};
}

}  // namespace

xbase::Status StaffTables::open(const QString& dir, std::string* failed) {
  program_dir = dir;
  const std::string d = QDir(dir).absolutePath().toStdString();
  struct One {
    const char* name;
    const char* tag;
    std::optional<xbase::Cursor>* cursor;
  };
  for (const One& o : {One{"worker", "code1", &worker}, One{"worktime", "worktime", &worktime},
                       One{"preport", "preport", &preport}, One{"daymemo", "daymemo", &daymemo}}) {
    if (*o.cursor) continue;
    xbase::Status s = open_one(d, o.name, o.tag, *o.cursor);
    if (!s.ok()) {
      if (failed) *failed = o.name;
      return s;
    }
  }
  return {};
}

void StaffTables::close() {
  for (std::optional<xbase::Cursor>* c : {&worker, &worktime, &preport, &daymemo}) {
    if (!*c) continue;
    std::shared_ptr<xbase::Table> t = (*c)->table_ptr();
    c->reset();
    t->close();
  }
}

xbase::Result<xbase::Cursor> delete_log(const QString& program_dir) {
  const QString folder = QDir(program_dir).absoluteFilePath(QStringLiteral("workdata"));
  const std::string path = QDir(folder).absoluteFilePath(QStringLiteral("delete.dbf")).toStdString();
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    QDir().mkpath(folder);
    // The log of deleted records: which record (docno), of what (part), by
    // which workstation (wkname), with the record's main values.
    const std::vector<xbase::FieldSpec> fields = {
        {"no", 'C', 7, 0},      {"time", 'C', 19, 0},     {"docno", 'C', 20, 0},
        {"part", 'C', 10, 0},   {"wkname", 'C', 20, 0},   {"menu", 'C', 20, 0},
        {"quantity", 'N', 10, 0}, {"price", 'N', 12, 0},
    };
    if (xbase::Status s = xbase::create_table(path, fields); !s.ok()) return s;
  }
  auto t = xbase::open_table(path);
  if (!t.ok()) return t.status();
  return xbase::Cursor(t.value());
}

}  // namespace velmo::attend
