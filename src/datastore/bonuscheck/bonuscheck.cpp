/*
 * Audits the bonus ledger by recomputing it from its parts. run makes one pass each over work,
 * card and member1 into hash maps keyed by the stored key bytes, then walks each customer's visits
 * in time order, comparing a visit with its line sums and with the visit before it. The passes
 * must finish before the replay, which reads all three maps. A failed open or first read ends the
 * run with that status, and the caller's result is left as it was.
 */
#include "datastore/bonuscheck/bonuscheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"

namespace velmo::bonuscheck {

namespace {

std::string trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

xbase::Result<std::shared_ptr<xbase::Table>> open(const std::string& dir, const char* name) {
  const catalogue::TableDef* def = catalogue::find(name);
  // The name has to be one the catalogue lists, since the entry is dereferenced directly.
  return xbase::open_table(catalogue::table_path(*def, dir), {xbase::Share::shared, true});
}

struct Sums {
  double price = 0;
  double bounus = 0;
};

struct Visit {
  std::string ymd, workno;
  int number = 0;  // workno as a number, for the order within a day
  double price = 0, bounus = 0, stock1 = 0, use = 0, stock2 = 0;
  int check = 0;
  uint32_t recno = 0;
};

// Exact comparison of doubles would report rounding noise, so less than half a won apart is equal:
// 1200.4 matches 1200, 1200.5 does not.
bool same(double a, double b) { return std::fabs(a - b) < 0.5; }
bool near(double a, double b) { return std::fabs(a - b) <= 1.0; }

}  // namespace

const char* kind_text(Kind kind) {
  switch (kind) {
    case Kind::lines: return "방문 합계가 주문 합계와 다름";
    case Kind::carried: return "이월 보너스가 앞 방문 잔액과 다름";
    case Kind::balance: return "보너스 잔액 계산이 맞지 않음";
    case Kind::customer: return "고객 보너스가 마지막 방문 잔액과 다름";
    case Kind::open: return "지난 날짜의 미결제 방문";
  }
  return "";
}

std::string describe(const Finding& f) {
  char numbers[96];
  std::snprintf(numbers, sizeof numbers, "%.0f / %.0f", f.expected, f.stored);
  std::string line = std::string(kind_text(f.kind)) + ": " + f.id1 + "-" + f.id2;
  if (!f.ymd.empty()) line += " " + f.ymd + " #" + f.workno;
  line += " " + f.field + " 기대/저장 " + numbers;
  return line;
}

xbase::Status run(const std::string& program_dir, const std::string& today, Result* out) {
  Result r;
  auto work = open(program_dir, "work");
  if (!work.ok()) return work.status();
  auto card = open(program_dir, "card");
  if (!card.ok()) return card.status();
  auto member1 = open(program_dir, "member1");
  if (!member1.ok()) return member1.status();

  // 1. The charged lines' sums per visit key (ymd + workno).
  std::unordered_map<std::string, Sums> sums;
  {
    xbase::Cursor c(work.value());
    if (auto s = c.set_order(""); !s.ok()) return s;
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next()) {
      const xbase::RecordRef row = c.record();
      ++r.lines;
      // Service lines count in r.lines but add nothing to the sums a visit is checked against.
      if (int(row.number("service")) != 0) continue;
      Sums& v = sums[std::string(row.raw("ymd")) + std::string(row.raw("workno"))];
      v.price += row.number("price");
      v.bounus += row.number("bounus");
    }
  }

  // 2. The visits per customer.
  std::unordered_map<std::string, std::vector<Visit>> visits;
  {
    xbase::Cursor c(card.value());
    if (auto s = c.set_order(""); !s.ok()) return s;
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next()) {
      const xbase::RecordRef row = c.record();
      ++r.visits;
      Visit v;
      v.ymd = trimmed(row.raw("ymd"));
      // Left untrimmed because the replay looks up the sums by ymd + workno, and those keys hold
      // the raw workno.
      v.workno = std::string(row.raw("workno"));
      v.number = std::atoi(trimmed(v.workno).c_str());
      v.price = row.number("price");
      v.bounus = row.number("bounus");
      v.stock1 = row.number("stock1");
      v.use = row.number("use");
      v.stock2 = row.number("stock2");
      v.check = int(row.number("check"));
      v.recno = row.recno;
      visits[std::string(row.raw("id1")) + std::string(row.raw("id2"))].push_back(std::move(v));
    }
  }

  // 3. Each customer's balance as stored.
  std::unordered_map<std::string, double> balance;
  {
    xbase::Cursor c(member1.value());
    if (auto s = c.set_order(""); !s.ok()) return s;
    if (auto s = c.first(); !s.ok()) return s;
    for (; !c.eof(); c.next()) {
      const xbase::RecordRef row = c.record();
      balance[std::string(row.raw("id1")) + std::string(row.raw("id2"))] = row.number("bounus");
    }
  }

  // 4. The replay, customer by customer in key order.
  std::vector<const std::pair<const std::string, std::vector<Visit>>*> customers;
  customers.reserve(visits.size());
  for (auto& entry : visits) customers.push_back(&entry);
  // The hash map has no useful order; sorting by key makes the findings come out in the same order
  // on each run.
  std::sort(customers.begin(), customers.end(), [](auto* a, auto* b) { return a->first < b->first; });
  r.customers = long(customers.size());
  for (auto* entry : customers) {
    // The key is split at six bytes, which relies on the raw id1 being exactly that wide.
    const std::string id1 = trimmed(entry->first.substr(0, 6));
    const std::string id2 = trimmed(entry->first.substr(6));
    std::vector<Visit> list = entry->second;
    std::sort(list.begin(), list.end(), [](const Visit& a, const Visit& b) {
      // Dates compare as text, since yyyy.mm.dd sorts by time; visits compare as numbers so that
      // 10 follows 9.
      return a.ymd != b.ymd ? a.ymd < b.ymd : a.number < b.number;
    });
    const auto add = [&](Kind kind, const Visit* v, const char* field, double expected, double stored) {
      Finding f{kind, id1, id2, v ? v->ymd : std::string(), v ? trimmed(v->workno) : std::string(), field,
                expected, stored, v ? v->recno : 0};
      r.findings.push_back(std::move(f));
    };
    const Visit* previous = nullptr;
    for (const Visit& v : list) {
      const auto found = sums.find(v.ymd + v.workno);
      // A visit without charged lines is held against zero sums, so it passes the next two checks
      // only if its own amounts are zero too.
      const Sums lines = found == sums.end() ? Sums{} : found->second;
      if (!same(v.price, lines.price)) add(Kind::lines, &v, "price", lines.price, v.price);
      if (!same(v.bounus, lines.bounus)) add(Kind::lines, &v, "bounus", lines.bounus, v.bounus);
      // An open predecessor has no settled stock2 yet, so the carry is checked only after a
      // settled one.
      if (previous && previous->check != 0 && !same(v.stock1, previous->stock2))
        add(Kind::carried, &v, "stock1", previous->stock2, v.stock1);
      if (v.check != 0) {
        const double full = v.stock1 - v.use + v.bounus;
        // With stock1 3000, use 2000, price 10000 and bounus 500, full is 1500 and reduced is
        // 1400, as only 8000 of the 10000 was paid without bonus; stock2 may lie within 1 of
        // either. A price of zero falls back to full, avoiding the division.
        const double reduced =
            v.price > 0 ? v.stock1 - v.use + v.bounus * (v.price - v.use) / v.price : full;
        if (!near(v.stock2, full) && !near(v.stock2, reduced)) add(Kind::balance, &v, "stock2", full, v.stock2);
      } else if (v.ymd < today) {
        add(Kind::open, &v, "check", 1, 0);
      }
      previous = &v;
    }
    if (previous) {
      const double expected = previous->check != 0 ? previous->stock2 : previous->stock1;
      // A customer with visits but no member1 row is passed over.
      const auto stored = balance.find(entry->first);
      if (stored != balance.end() && !same(stored->second, expected))
        add(Kind::customer, nullptr, "bounus", expected, stored->second);
    }
  }
  if (out) *out = std::move(r);
  return {};
}

}  // namespace velmo::bonuscheck
