#include "builders.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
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

// One write per row: the row and its index entry at once.
xbase::Status append(xbase::Cursor& job, const Row& r) {
  return job.append({xbase::FieldValue::of_number("id", r.id), xbase::FieldValue::of_number("ratio", r.ratio),
                     xbase::FieldValue::of_text("name", velmo::cp949::pad(r.name, 20)),
                     xbase::FieldValue::of_number("count", r.count), xbase::FieldValue::of_number("price", r.price)});
}

// The table's plain tag whose key begins with `ymd`, or none.
const xbase::TagInfo* date_tag(const std::vector<xbase::TagInfo>& tags) {
  for (const xbase::TagInfo& t : tags) {
    std::string key;
    for (char ch : t.key)
      if (ch != ' ') key += char(std::tolower(static_cast<unsigned char>(ch)));
    if (t.for_expr.empty() && (key == "ymd" || key.rfind("ymd+", 0) == 0)) return &t;
  }
  return nullptr;
}

// Calls visit(cursor) once on every row dated in the period. With a tag whose
// key begins with `ymd` only the period's key range is read (in the tag's
// order); without one every row is read in record order. Callers that need
// the order of first appearance in record order keep the first record
// number of each group and sort by it.
template <class Visit>
xbase::Status each_in_period(const std::shared_ptr<xbase::Table>& table, const Period& period, Visit&& visit) {
  xbase::Cursor c(table);
  const std::vector<xbase::TagInfo> tags = table->tags();
  const xbase::TagInfo* tag = date_tag(tags);
  const std::string from = period.from.toStdString();
  const std::string to = period.to.toStdString();
  if (!tag || from.size() != 10 || to.size() != 10) {
    if (auto s = c.set_order(""); !s.ok()) return s;
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next())
      if (period.holds(ymd_of(c))) visit(c);
    return {};
  }
  if (auto s = c.set_order(tag->name); !s.ok()) return s;
  // Ascending: up from the first key at or above the from-date; descending:
  // down from the first key at or below the to-date.
  if (auto s = c.seek_nearest(tag->descending ? to : from); !s.ok()) return s;
  for (; !c.eof(); c.next()) {
    const std::string ymd = c.text("ymd");
    if (tag->descending ? ymd < from : ymd > to) break;
    if (ymd >= from && ymd <= to) visit(c);
  }
  return {};
}

// Groups the order lines of the period with the given `service` value; the
// groups come in the order of their first line in the table. Returns the
// line count and the sum of their prices.
xbase::Status group_lines(const std::shared_ptr<xbase::Table>& work, const Period& period, int service, GroupBy by,
                       std::vector<Row>& rows, double& count, double& sum) {
  struct Group {
    uint32_t first = 0;
    Row row;
  };
  std::vector<Group> groups;
  std::unordered_map<std::string, size_t> where;
  const char* key_field = by == GroupBy::worker ? "worker" : "menu";
  count = 0;
  sum = 0;
  xbase::Status s = each_in_period(work, period, [&](const xbase::Cursor& c) {
    const xbase::RecordRef r = c.record();
    if (int(r.number("service")) != service) return;
    // The key is compared over the whole field: a blank designer is a group
    // of its own.
    const std::string key = velmo::cp949::pad(std::string(r.raw(key_field)), 20);
    auto it = where.find(key);
    if (it == where.end()) {
      it = where.emplace(key, groups.size()).first;
      groups.push_back({r.recno, {1, key, 0, 0, 0}});
    }
    Group& g = groups[it->second];
    g.first = std::min(g.first, r.recno);
    const double price = r.number("price");
    g.row.price += price;
    g.row.count += 1;
    count += 1;
    sum += price;
  });
  if (!s.ok()) return s;
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.first < b.first; });
  for (Group& g : groups) rows.push_back(std::move(g.row));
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
    if (auto s = each_in_period(*card, period, [&](const xbase::Cursor& c) { used += c.record().number("use"); });
        !s.ok())
      return s;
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
    uint32_t first = 0;
    double count = 0;
    double paid = 0;
  };
  std::vector<Customer> customers;
  std::unordered_map<std::string, size_t> where;
  double total = 0;
  xbase::Status scanned = each_in_period(card, period, [&](const xbase::Cursor& c) {
    const xbase::RecordRef r = c.record();
    const std::string id1(r.raw("id1"));
    const std::string id2(r.raw("id2"));
    auto it = where.find(id1 + id2);
    if (it == where.end()) {
      it = where.emplace(id1 + id2, customers.size()).first;
      customers.push_back({id1, id2, r.recno, 0, 0});
    }
    Customer& k = customers[it->second];
    k.first = std::min(k.first, r.recno);
    const double paid = r.number("price") - r.number("use");
    k.paid += paid;
    k.count += 1;
    total += paid;
  });
  if (!scanned.ok()) return scanned;
  // In the order of each customer's first visit in the table.
  std::sort(customers.begin(), customers.end(), [](const Customer& a, const Customer& b) { return a.first < b.first; });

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
