// A salon's program folder for the settlement screen's tests: the sales
// lines, visits and customers tables, filled by the test, and what reaches
// the folder's job files for a workstation.
#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "common/cp949.h"
#include "management/lsettle/settle_print.h"
#include "printjob/job_files.h"
#include "xbase/table.h"

namespace velmo::settle::fixture {

namespace pj = velmo::printjob;

inline std::string cp(const char* s) { return cp949::to_std(QString::fromUtf8(s)); }

using Row = std::tuple<int, int, QString, int, int>;  // id, ratio, name, count, price

// A salon's data in a program folder of its own.
class Salon {
 public:
  Salon() {
    QDir(dir.path()).mkpath("data");
    work = table("data/work.dbf", {{"ymd", 'C', 10, 0}, {"service", 'N', 1, 0}, {"worker", 'C', 20, 0},
                                   {"menu", 'C', 20, 0}, {"price", 'N', 7, 0}});
    card = table("data/card.dbf", {{"ymd", 'C', 10, 0}, {"id1", 'C', 6, 0}, {"id2", 'C', 6, 0},
                                   {"price", 'N', 7, 0}, {"use", 'N', 7, 0}});
    member1 = table("data/member1.dbf", {{"id1", 'C', 6, 0}, {"id2", 'C', 6, 0}, {"name", 'C', 20, 0}, {"bounus", 'N', 7, 0}},
                    {{"id", "id1+id2", "", false, false}});
  }
  ~Salon() {
    for (auto* t : {&work, &card, &member1}) (*t)->close();
  }

  void line(const char* ymd, int service, const char* worker, const char* menu, int price) {
    xbase::Cursor c(work);
    c.append({xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_number("service", service),
              xbase::FieldValue::of_text("worker", cp(worker)), xbase::FieldValue::of_text("menu", cp(menu)),
              xbase::FieldValue::of_number("price", price)});
  }
  void visit(const char* ymd, const char* id2, int price, int use) {
    xbase::Cursor c(card);
    c.append({xbase::FieldValue::of_text("ymd", ymd), xbase::FieldValue::of_text("id1", "000001"),
              xbase::FieldValue::of_text("id2", id2), xbase::FieldValue::of_number("price", price),
              xbase::FieldValue::of_number("use", use)});
  }
  void member(const char* id2, const char* name, int bounus) {
    xbase::Cursor c(member1);
    c.append({xbase::FieldValue::of_text("id1", "000001"), xbase::FieldValue::of_text("id2", id2),
              xbase::FieldValue::of_text("name", cp(name)), xbase::FieldValue::of_number("bounus", bounus)});
  }

  // krinp as the build lays it out, and the statement layout, copied into
  // the folder; empty when done, else what could not be copied.
  QString add_print_program() const {
#ifdef Q_OS_WIN
    const QString krinp = QStringLiteral("krinp.exe");
#else
    const QString krinp = QStringLiteral("krinp");
#endif
    const QString built = QDir(qEnvironmentVariable("VELMO_PROGRAM_DIR")).filePath(krinp);
    const QString copy = QDir(folder()).filePath(krinp);
    if (!QFile::copy(built, copy)) return built;
    QFile::setPermissions(copy, QFile::permissions(built));
    QDir(folder()).mkdir(QStringLiteral("reports"));
    const QString layout = qEnvironmentVariable("VELMO_SOURCE_DIR") + QStringLiteral("/src/printprogram/reports/st1.layout");
    if (!QFile::copy(layout, QDir(folder()).filePath(QStringLiteral("reports/st1.layout")))) return layout;
    return {};
  }

  SettleTables tables() const { return {work, card, member1}; }
  QString folder() const { return dir.path(); }
  pj::JobPlace place() const { return {dir.path(), "desk1"}; }

  // The rows of the job table as the print program gets them (marked rows
  // left out), in record order.
  std::vector<Row> job_rows() const {
    std::vector<Row> rows;
    auto t = xbase::open_table(place().table_path().toStdString());
    if (!t.ok()) return rows;
    {
      xbase::Cursor c(t.value());
      for (c.first(); !c.eof(); c.next())
        rows.emplace_back(int(c.number("id")), int(c.number("ratio")), cp949::decode(c.text("name")).trimmed(),
                          int(c.number("count")), int(c.number("price")));
    }
    t.value()->close();
    return rows;
  }

  QByteArray text_file() const {
    QFile f(place().text_path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir dir;
  std::shared_ptr<xbase::Table> work, card, member1;

 private:
  std::shared_ptr<xbase::Table> table(const char* name, const std::vector<xbase::FieldSpec>& fields,
                                   const std::vector<xbase::TagSpec>& tags = {}) {
    const std::string path = QDir(dir.path()).filePath(name).toStdString();
    if (!xbase::create_table(path, fields, tags).ok()) return nullptr;
    return xbase::open_table(path).value();
  }
};

inline QDate wednesday() { return QDate(2024, 3, 13); }

// March: designer 김 two lines of 10,000, 박 one of 20,000, one free line,
// 5,000 bonus used; lines of other months around it.
inline void march_sales(Salon& s) {
  s.line("2024.02.29", 0, "김민지", "커트", 99000);
  s.line("2024.03.01", 0, "김민지", "커트", 10000);
  s.line("2024.03.05", 0, "박서준", "펌", 20000);
  s.line("2024.03.05", 1, "박서준", "클리닉", 7000);
  s.line("2024.03.31", 0, "김민지", "염색", 10000);
  s.line("2024.04.01", 0, "박서준", "펌", 88000);
  s.visit("2024.03.01", "000001", 10000, 0);
  s.visit("2024.03.05", "000002", 20000, 5000);
  s.visit("2024.04.01", "000003", 88000, 3000);
}

}  // namespace velmo::settle::fixture
