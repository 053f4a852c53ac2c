/*
 * Opens and closes the tables that the attendance windows share, and opens the deletion log on
 * demand. open() fills the cursors one by one and close() empties them, so an empty cursor marks a
 * table that still has to be opened. delete_log() stands apart from both: it also creates the log,
 * repairs it or replaces it, and its caller has to close the table.
 */
#include "staff_tables.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "datastore/catalogue/catalogue.h"

namespace velmo::attend {

namespace {

// `out` is set only after the table is open and its tag selected, so a failed call leaves it
// empty.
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
    // Tables already open are kept, so open() can be called again after a failure and takes up
    // only what is still lacking.
    if (*o.cursor) continue;
    xbase::Status s = open_one(d, o.name, o.tag, *o.cursor);
    if (!s.ok()) {
      if (failed) *failed = o.name;
      return s;
    }
  }
  return {};
}

// Also run by the destructor. A second call does nothing, because the cursors are empty by then.
void StaffTables::close() {
  for (std::optional<xbase::Cursor>* c : {&worker, &worktime, &preport, &daymemo}) {
    if (!*c) continue;
    // The table pointer is copied before the cursor is reset, since the file is closed only after
    // the cursor has let go of it.
    std::shared_ptr<xbase::Table> t = (*c)->table_ptr();
    c->reset();
    t->close();
  }
}

xbase::Result<xbase::Cursor> delete_log(const QString& program_dir) {
  const catalogue::TableDef& def = *catalogue::find("delete");
  const std::string folder = catalogue::folder_path(def.folder, program_dir.toStdString());
  const std::string path = catalogue::table_path(def, program_dir.toStdString());
  if (!QFileInfo::exists(QString::fromStdString(path))) {
    if (xbase::Status s = catalogue::create(def, folder); !s.ok()) return s;
  }
  auto t = xbase::open_table(path);
  // Only damage is handled here; other failures to open, and damage that outlasts both attempts,
  // are returned as a status at the end.
  if (!t.ok() && t.status().code() == xbase::Code::corrupt) {
    // A damaged log must not stop every deletion. A row torn at the end is
    // cut off when no other workstation has the log open; a log that still
    // does not open is kept aside under a dated name and begun anew.
    xbase::OpenOptions how{xbase::Share::exclusive, false};
    how.count_from_size = true;
    if (auto x = xbase::open_table(path, how); x.ok()) {
      // The exclusive opening has to be closed before the log is opened again in the ordinary way.
      x.value()->reindex();
      x.value()->close();
      t = xbase::open_table(path);
    }
    if (!t.ok() && t.status().code() == xbase::Code::corrupt) {
      // Cutting four characters removes ".dbf", which gives
      // delete-damaged-yyyyMMdd-HHmmss.dbf.orig. The rename must come before create(), which needs
      // the log's own name free.
      const QString aside = QString::fromStdString(path).chopped(4) + QStringLiteral("-damaged-") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                            QStringLiteral(".dbf.orig");
      if (!QFile::rename(QString::fromStdString(path), aside))
        return xbase::Status(xbase::Code::io_error, path + ": cannot be set aside");
      if (xbase::Status s = catalogue::create(def, folder); !s.ok()) return s;
      t = xbase::open_table(path);
    }
  }
  if (!t.ok()) return t.status();
  return xbase::Cursor(t.value());
}

}  // namespace velmo::attend
