// A program folder for the customer tests: the shipped install\ folder of
// the laid-out program, turned into data by the database check's first
// contents and address build (member1, tel, config empty; posddds from the
// shipped seed; adposddd built from it), with the tables opened the way the
// application opens its shared cursors.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <string>

#include "common/cp949.h"
#include "datastore/check/check.h"
#include "xbase/table.h"
#include "../frontdesk/fixture_tables.h"  // must(), Put

namespace velmo::testing {

inline QString laid_out_program_dir() {
  const QByteArray env = qgetenv("VELMO_PROGRAM_DIR");
  if (env.isEmpty()) throw std::runtime_error("VELMO_PROGRAM_DIR is not set");
  return QString::fromLocal8Bit(env);
}

struct CustomerFolder {
  QTemporaryDir dir;
  std::optional<xbase::Cursor> member1, tel, posddds, adposddd, config;

  CustomerFolder() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    const QDir from(laid_out_program_dir() + "/install");
    if (!from.exists("posddds.dbf"))
      throw std::runtime_error("the laid-out program folder has no install/posddds.dbf (build target seeds)");
    QDir(dir.path()).mkpath("install");
    for (const QString& f : from.entryList(QDir::Files))
      QFile::copy(from.filePath(f), dir.path() + "/install/" + f);
    std::string problems;
    dbcheck::Hooks hooks;
    hooks.report = [&](const dbcheck::Problem& p) {
      // hancode is shipped with the installation, not by install\.
      if (p.message.find("hancode") == std::string::npos) problems += p.place + ": " + p.message + "\n";
    };
    {
      dbcheck::Check check(dir.path().toStdString(), "tester", hooks);
      check.open();
      check.first_contents();
      check.step(6);
      check.close();
    }
    if (!problems.empty()) throw std::runtime_error("database check: " + problems);
    member1.emplace(open("basedata/member1"));
    must(member1->set_order("id"), "member1 order id");
    tel.emplace(open("basedata/tel"));
    posddds.emplace(open("basedata/posddds"));
    must(posddds->set_order("pds"), "posddds order pds");
    adposddd.emplace(open("basedata/adposddd"));
    must(adposddd->set_order("adpd"), "adposddd order adpd");
    config.emplace(open("config"));
    must(config->set_order("config"), "config order config");
  }

  QString path() const { return dir.path(); }

  xbase::Cursor open(const QString& rel) {
    auto t = xbase::open_table(QDir(dir.path()).filePath(rel).toStdString());
    must(t.status(), rel.toStdString());
    return xbase::Cursor(t.value());
  }
};

// A field of the cursor's current row as text, padding removed.
inline QString field(const xbase::Cursor& c, const char* f) { return rtrim(cp949::decode(c.text(f))); }

inline void add_customer(xbase::Cursor& member1, const QString& shop, const QString& number, const QString& name,
                         const QString& mobile = {}) {
  Put(member1).t("id1", shop).t("id2", number).t("name", name).t("mobile", mobile).t("date1", "2026.01.05");
}

inline void add_tel(xbase::Cursor& tel, const QString& shop, const QString& number, const QString& ddd,
                    const QString& t) {
  Put(tel).t("id1", shop).t("id2", number).t("ddd", ddd).t("tel", t);
}

// Puts the customer cursor on a customer.
inline void go_customer(xbase::Cursor& member1, const QString& shop, const QString& number) {
  must(member1.set_order("id"), "order id");
  must(member1.seek(cp949::to_std(shop + number)), "seek");
  if (!member1.found()) throw std::runtime_error("no such customer");
}

}  // namespace velmo::testing
