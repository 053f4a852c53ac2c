#include "builders.h"

#include <map>
#include <string>
#include <vector>

#include "common/cp949.h"
#include "common/numbers.h"
#include "xbase/table.h"

namespace velmo::settle {

int share(double part, double whole) {
  if (whole == 0) return 0;
  return int(velmo::round_half_away(100.0 * part / whole));
}

namespace {

// A statement row before it is appended.
struct Row {
  int id = 1;
  std::string name;  // CP949 bytes
  double count = 0;
  double price = 0;
  int ratio = 0;
};

const std::string kDoubleRule(20, '=');
const std::string kSingleRule(20, '-');

std::string bytes(const char* utf8) { return velmo::cp949::to_std(QString::fromUtf8(utf8)); }

QString ymd_of(const xbase::Cursor& c) { return QString::fromLatin1(c.text("ymd").c_str()); }

xbase::Status append(xbase::Cursor& job, const Row& r) {
  if (auto s = job.append_blank(); !s.ok()) return s;
  if (auto s = job.set_number("id", r.id); !s.ok()) return s;
  if (auto s = job.set_number("ratio", r.ratio); !s.ok()) return s;
  if (auto s = job.set_text("name", velmo::cp949::pad(r.name, 20)); !s.ok()) return s;
  if (auto s = job.set_number("count", r.count); !s.ok()) return s;
  return job.set_number("price", r.price);
}

// Groups the order lines of the period with the given `service` value, in
// record order; a new key appends a group row. Returns the line count and
// the sum of their prices.
xbase::Status group_lines(const std::shared_ptr<xbase::Table>& work, const Period& period, int service, GroupBy by,
                       std::vector<Row>& rows, double& count, double& sum) {
  xbase::Cursor c(work);
  if (auto s = c.set_order(""); !s.ok()) return s;
  std::map<std::string, size_t> where;
  const char* key_field = by == GroupBy::worker ? "worker" : "menu";
  count = 0;
  sum = 0;
  if (auto s = c.first(); !s.ok()) return s;
  for (; !c.eof(); c.next()) {
    if (!period.holds(ymd_of(c))) continue;
    if (int(c.number("service")) != service) continue;
    // The key is compared over the whole field: a blank designer is a group
    // of its own.
    const std::string key = velmo::cp949::pad(c.text(key_field), 20);
    auto it = where.find(key);
    if (it == where.end()) {
      it = where.emplace(key, rows.size()).first;
      rows.push_back({1, key, 0, 0, 0});
    }
    const double price = c.number("price");
    rows[it->second].price += price;
    rows[it->second].count += 1;
    count += 1;
    sum += price;
  }
  return {};
}

xbase::Status lines_statement(const std::shared_ptr<xbase::Table>& work, const std::shared_ptr<xbase::Table>* card,
                           const Period& period, int service, const char* heading, GroupBy by, xbase::Cursor& job) {
  std::vector<Row> rows;
  rows.push_back({3, bytes(heading), 0, 0, 0});
  rows.push_back({3, kDoubleRule, 0, 0, 0});

  if (card) {
    // Bonus used in the period.
    double used = 0;
    xbase::Cursor c(*card);
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next())
      if (period.holds(ymd_of(c))) used += c.number("use");
    if (used > 0) {
      rows.push_back({3, bytes("보너스사용"), 0, used, 0});
      rows.push_back({3, kSingleRule, 0, 0, 0});
      rows.push_back({3, bytes("순매출"), 0, 0, 0});
      rows.push_back({3, kDoubleRule, 0, 0, 0});
    }
  }

  double n = 0;
  double m = 0;
  if (auto s = group_lines(work, period, service, by, rows, n, m); !s.ok()) return s;
  rows[0].count = n;
  rows[0].price = m;

  double running = m;
  for (Row& r : rows) {
    if (r.id == 3 && r.name == bytes("보너스사용")) running -= r.price;
    else if (r.id == 3 && r.name == bytes("순매출")) r.price = running;
    else if (r.id == 1) r.ratio = share(r.price, m);
  }
  for (const Row& r : rows)
    if (auto s = append(job, r); !s.ok()) return s;
  return {};
}

// "id1-id2 name", cut to the field's 20 bytes.
std::string customer_text(const std::string& id1, const std::string& id2, const std::string& name) {
  return velmo::cp949::cut(id1 + "-" + id2 + " " + name, 20);
}

}  // namespace

xbase::Status dodbf111(const std::shared_ptr<xbase::Table>& work, const std::shared_ptr<xbase::Table>& card,
                    const Period& period, GroupBy by, xbase::Cursor& job) {
  return lines_statement(work, &card, period, 0, "총매출", by, job);
}

xbase::Status dodbf112(const std::shared_ptr<xbase::Table>& work, const Period& period, GroupBy by, xbase::Cursor& job) {
  return lines_statement(work, nullptr, period, 1, "총서비스", by, job);
}

xbase::Status dodbf211(const std::shared_ptr<xbase::Table>& card, const std::shared_ptr<xbase::Table>& member1,
                    const Period& period, const Bounds& bounds, xbase::Cursor& job) {
  struct Customer {
    std::string id1, id2;
    double count = 0;
    double paid = 0;
  };
  std::vector<Customer> customers;
  std::map<std::string, size_t> where;
  double total = 0;
  {
    xbase::Cursor c(card);
    if (auto s = c.set_order(""); !s.ok()) return s;
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next()) {
      if (!period.holds(ymd_of(c))) continue;
      const std::string id1 = c.text("id1");
      const std::string id2 = c.text("id2");
      auto it = where.find(id1 + id2);
      if (it == where.end()) {
        it = where.emplace(id1 + id2, customers.size()).first;
        customers.push_back({id1, id2, 0, 0});
      }
      const double paid = c.number("price") - c.number("use");
      customers[it->second].paid += paid;
      customers[it->second].count += 1;
      total += paid;
    }
  }

  xbase::Cursor members(member1);
  if (auto s = members.set_order("id"); !s.ok()) return s;
  for (const Customer& k : customers) {
    const bool dropped = (bounds.has_upper() && k.paid > bounds.upper) || (bounds.has_lower() && k.paid < bounds.lower);
    std::string name;
    if (auto s = members.seek(k.id1 + k.id2); !s.ok()) return s;
    if (members.found()) name = members.text("name");
    if (auto s = append(job, {1, customer_text(k.id1, k.id2, name), k.count, k.paid, share(k.paid, total)}); !s.ok())
      return s;
    if (dropped)
      if (auto s = job.mark_deleted(); !s.ok()) return s;
  }
  return {};
}

xbase::Status dodbf212(const std::shared_ptr<xbase::Table>& member1, const Bounds& bounds, xbase::Cursor& job) {
  xbase::Cursor c(member1);
  if (auto s = c.set_order("id"); !s.ok()) return s;
  if (auto s = c.first(); !s.ok()) return s;
  for (; !c.eof(); c.next()) {
    const double bonus = c.number("bounus");
    if (bounds.has_upper() && bonus > bounds.upper) continue;
    if (bounds.has_lower() && bonus < bounds.lower) continue;
    if (auto s = append(job, {1, customer_text(c.text("id1"), c.text("id2"), c.text("name")), 0, bonus, 0}); !s.ok())
      return s;
  }
  return {};
}

}  // namespace velmo::settle
