/*
 * Holds the front desk's rules over the customer, visit and order-line tables: loading a customer,
 * finding or opening the visit, and moving lines between the waiting list (work1) and the finished
 * list (work2). Both lists are filtered views that follow the row `card` stands on, so the visit
 * must be in place before they are read. The visit row carries running totals of price and bonus,
 * while the remaining minutes live in memory; line operations adjust both by differences, and
 * recount() rebuilds them from the lines. New numbers are taken under an append lock and then
 * checked for duplicates.
 */
#include "frontdesk/desk.h"

#include <algorithm>
#include <filesystem>

#include "common/cp949.h"
#include "frontdesk/rowtext.h"

namespace velmo {
namespace {

// Stops at the first failing store call of a sequence.
#define VELMO_TRY(expr)                 \
  do {                                  \
    xbase::Status st_ = (expr);            \
    if (!st_.ok()) return st_;          \
  } while (0)

// Brings one half of a customer key to its six bytes; shop and number put together form the
// twelve-byte key that load() seeks and open_visit() splits again.
std::string six(const QString& digits) { return cp949::pad(cp949::to_std(digits), 6); }

}  // namespace

// Takes `point` percent of the price, rounded half away from zero: 12,350 at 5 gives 61,750, plus
// 50 is 61,800, so 618. Negative products are mirrored to round alike. The product is formed in
// long long because long may have 32 bits.
long earned_bonus(long price, long point) {
  const long long p = (long long)price * point;
  return long(p >= 0 ? (p + 50) / 100 : -((-p + 50) / 100));
}

// Hours and minutes are padded with blanks, not zeros: 125 minutes give " 2: 5".
QString remaining_text(long minutes) {
  return QStringLiteral("%1:%2").arg(minutes / 60, 2).arg(minutes % 60, 2);
}

// Takes the digits up to the first other character, drops leading zeros and pads to six: "0042-7"
// becomes "000042". Text without leading digits, or zeros alone, gives an empty string, which
// load() treats as a request to clear.
QString customer_number(const QString& entered) {
  const QString t = entered.trimmed();
  QString digits;
  for (QChar ch : t) {
    if (ch < '0' || ch > '9') break;
    digits += ch;
  }
  while (digits.startsWith('0')) digits.remove(0, 1);
  if (digits.isEmpty()) return {};
  return (QStringLiteral("00000") + digits).right(6);
}

FrontDesk::FrontDesk(FrontTables tables, QString own_shop, QString work_date)
    : t_(tables), own_shop_(std::move(own_shop)), work_date_(std::move(work_date)) {}

QString FrontDesk::remaining_display() const {
  return loaded() ? remaining_text(minutes_) : QStringLiteral("  :  ");
}

long FrontDesk::visit_price() const {
  return loaded() && row::on_row(t_.card) ? row::number(t_.card, "price") : 0;
}

long FrontDesk::visit_bonus() const {
  return loaded() && row::on_row(t_.card) ? row::number(t_.card, "bounus") : 0;
}

// The clamp lets callers subtract a line's time without checking that so much is left, as the
// minutes may have run down through tick_minute() meanwhile.
void FrontDesk::set_minutes(long m) { minutes_ = std::clamp(m, 0L, kMaxMinutes); }

void FrontDesk::tick_minute() {
  if (minutes_ > 0) --minutes_;
}

void FrontDesk::show_no_lines() {
  for (xbase::Cursor* c : {&t_.work1, &t_.work2}) {
    c->filter_out_all();  // no row is read to find none
    c->first();
  }
}

// The member1 and card cursors stay where they are; just the desk's own state and the two lists
// are emptied.
void FrontDesk::clear() {
  last_number_.clear();
  minutes_ = 0;
  show_no_lines();
}

// The lists follow whatever visit row `card` stands on when they are read.
void FrontDesk::filter_lines() {
  xbase::Cursor* card = &t_.card;
  // `done` serves both as list index and as field value: 0 for work1, 1 for work2. Lines are tied
  // to their visit by date and number alone, so two visits sharing a number on one day would show
  // each other's lines; settle_visit_number() exists to prevent that.
  for (int done = 0; done < 2; ++done) {
    xbase::Cursor& c = done == 0 ? t_.work1 : t_.work2;
    c.set_order("");
    // The store walks only the visit's date under tag ymd.
    c.set_filter({{"ymd", [card] { return card->text("ymd"); }}, {"workno", [card] { return card->text("workno"); }}},
                 [card, done](const xbase::RecordRef& r) {
                   return row::on_row(*card) && long(r.number("done")) == done;
                 });
  }
}

// Minutes count waiting lines only, while price and bonus count both lists without the service
// lines. A waiting line of 60 minutes at 30,000 and a finished service line of 30 minutes at
// 20,000 give 60 minutes and 30,000. A failing read returns before the minutes or the visit row
// are touched.
xbase::Status FrontDesk::recount() {
  filter_lines();
  long minutes = 0, price = 0, bonus = 0;
  for (xbase::Cursor* c : {&t_.work1, &t_.work2}) {
    VELMO_TRY(c->first());
    while (row::on_row(*c)) {
      if (c == &t_.work1) minutes += row::number(*c, "time");
      if (row::number(*c, "service") == 0) {
        price += row::number(*c, "price");
        bonus += row::number(*c, "bounus");
      }
      VELMO_TRY(c->next());
    }
    VELMO_TRY(c->first());
  }
  set_minutes(minutes);
  VELMO_TRY(row::set_number(t_.card, "price", price));
  return row::set_number(t_.card, "bounus", bonus);
}

void FrontDesk::follow_visit() {
  if (!loaded()) return;
  recount();
}

xbase::Status FrontDesk::open_visit(const std::string& key, long balance) {
  xbase::Cursor& card = t_.card;
  // Tag id (id1+id2+ymd+workno) gives the customer's visits in the order of
  // tag workno; an older installation without it walks tag workno.
  if (!card.set_order("id").ok()) VELMO_TRY(card.set_order("workno"));
  card.set_filter({xbase::FieldEquals::fixed("id1", key.substr(0, 6)), xbase::FieldEquals::fixed("id2", key.substr(6, 6))},
                  [](const xbase::RecordRef& r) { return long(r.number("check")) == 0; });
  // The result is held back until the order is workno again, so a failed read does not leave card
  // under tag id.
  const xbase::Status found = card.first();
  VELMO_TRY(card.set_order("workno"));
  VELMO_TRY(found);
  if (row::on_row(card)) {  // the oldest open visit, of whatever date
    // The record number is kept across clear_filter(), and go() then stands on that same visit
    // with the whole table in view.
    const uint32_t recno = card.recno();
    card.clear_filter();
    return card.go(recno);
  }
  const std::string day = cp949::pad(cp949::to_std(work_date_), 10);
  {
    // The day's next number and its row under card's append lock, which
    // every workstation's append waits for; the row is written whole in one
    // append.
    xbase::AppendLock lock(card.table());
    VELMO_TRY(lock.status());
    card.set_filter({xbase::FieldEquals::fixed("ymd", day)});
    VELMO_TRY(card.last());
    // Under tag workno the last row of the day has the highest number; a day without visits starts
    // at 1.
    const long number = row::on_row(card) ? row::leading_number(card, "workno") + 1 : 1;
    card.clear_filter();
    // Blanks on the left keep text order equal to number order: "   9" sorts before "  10".
    const std::string workno = QStringLiteral("%1").arg(number, 4).toStdString();
    VELMO_TRY(card.append({xbase::FieldValue::of_text("ymd", day), xbase::FieldValue::of_text("workno", workno),
                           xbase::FieldValue::of_text("id1", key.substr(0, 6)),
                           xbase::FieldValue::of_text("id2", key.substr(6, 6)),
                           xbase::FieldValue::of_number("stock1", double(balance)),
                           xbase::FieldValue::of_number("stock2", double(balance)),
                           xbase::FieldValue::of_number("check", 0)}));
  }
  return settle_visit_number();
}

namespace {
// True when a row earlier in the file than `recno` has the key `key` in the
// order `tag` of the table under `c`.
bool taken_before(const xbase::Cursor& c, const char* tag, const std::string& key, uint32_t recno) {
  // A cursor of its own leaves the caller's position and filter alone. Because only an earlier
  // record counts, the first of two rows with the same number keeps it and the later one has to
  // move. A failed seek counts as not taken.
  xbase::Cursor other(c.table_ptr());
  if (!other.set_order(tag).ok() || !other.seek(key).ok() || !other.found()) return false;
  for (; row::on_row(other) && other.key().compare(0, key.size(), key) == 0; other.next())
    if (other.recno() < recno) return true;
  return false;
}
}  // namespace

xbase::Status FrontDesk::settle_visit_number() {
  xbase::Cursor& card = t_.card;
  if (!row::on_row(card)) return {};
  const uint32_t mine = card.recno();
  // A new number is checked again on the next round, since another desk may have taken it
  // meanwhile. If records 40 and 41 both hold number 12 and it is the day's highest, 40 keeps it
  // and 41 becomes 13. After 20 rounds the caller gets `locked`.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string key = card.text("ymd") + card.text("workno");
    if (!taken_before(card, "workno", key, mine)) return {};
    // The highest number of the day as it stands now, plus one.
    xbase::Cursor other(card.table_ptr());
    const std::string day = card.text("ymd");
    other.set_order("workno");
    other.set_filter({xbase::FieldEquals::fixed("ymd", day)});
    VELMO_TRY(other.last());
    const long next = row::leading_number(other, "workno") + 1;
    VELMO_TRY(row::set_text(card, "workno", QStringLiteral("%1").arg(next, 4)));
  }
  return {xbase::Code::locked, "no free visit number"};
}

// Works like settle_visit_number(), with the shop in place of the day: the later of two rows with
// one number moves behind the shop's highest.
xbase::Status FrontDesk::settle_customer_number() {
  xbase::Cursor& m = t_.member1;
  if (!row::on_row(m)) return {};
  const uint32_t mine = m.recno();
  for (int attempt = 0; attempt < 20; ++attempt) {
    const std::string key = m.text("id1") + m.text("id2");
    if (!taken_before(m, "id", key, mine)) return {};
    xbase::Cursor other(m.table_ptr());
    const std::string shop = m.text("id1");
    other.set_order("id");
    other.set_filter({xbase::FieldEquals::fixed("id1", shop)});
    VELMO_TRY(other.last());
    const long next = row::leading_number(other, "id2") + 1;
    // id2 has six digits, and right(6) below would cut a longer number down to one that may
    // already exist.
    if (next > 999999) return {xbase::Code::invalid_argument, "no free customer number"};
    VELMO_TRY(row::set_text(m, "id2", (QStringLiteral("00000") + QString::number(next)).right(6)));
  }
  return {xbase::Code::locked, "no free customer number"};
}

FrontDesk::LoadResult FrontDesk::load(const QString& entered) {
  LoadResult out;
  const QString number = customer_number(entered);
  if (number.isEmpty()) {
    clear();
    out.what = Load::cleared;
    return out;
  }
  // With a shop pending, the number belongs to that shop and an unknown customer is added; without
  // one, the desk's own shop is meant and an unknown number is reported as not found.
  const bool pending = !pending_shop_.trimmed().isEmpty();
  const std::string key = six(pending ? pending_shop_.trimmed() : own_shop_) + six(number);

  xbase::Cursor& m = t_.member1;
  // Noted before the seek moves the cursor; 0 stands for no current customer.
  const uint32_t before = row::on_row(m) ? m.recno() : 0;
  m.clear_filter();
  out.status = m.set_order("id");
  if (out.status.ok()) out.status = m.seek(key);
  if (!out.status.ok()) return out;
  if (!m.found()) {
    if (!pending) {
      // The loaded customer stays current for the windows that read it.
      if (before) m.go(before);
      out.what = Load::not_found;
      return out;
    }
    // A customer of another shop, brought by a card or the search.
    xbase::Status st = m.append_blank();
    if (st.ok()) st = m.set_text("id1", key.substr(0, 6));
    if (st.ok()) st = m.set_text("id2", key.substr(6, 6));
    if (st.ok()) st = row::set_text(m, "date1", work_date_);
    if (!st.ok()) {
      out.status = st;
      return out;
    }
  }
  out.status = open_visit(key, row::number(m, "bounus"));
  if (!out.status.ok()) return out;
  // Cleared only once the visit is open, so a failure up to this point leaves the pending shop in
  // place for another try.
  pending_shop_.clear();
  out.status = row::set_number(t_.card, "use", 0);
  if (out.status.ok()) out.status = recount();
  if (!out.status.ok()) return out;
  // Set last, so a load that failed on the way does not record the new number.
  last_number_ = number;
  out.what = Load::loaded;
  out.lists_empty = !row::on_row(t_.work1) && !row::on_row(t_.work2);
  return out;
}

namespace {

long leading_digits(std::string_view raw) {
  long n = 0;
  size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  // The bound stops the loop before n can pass 999,999,999, which still fits a 32-bit long.
  for (; i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && n < 100000000; ++i) n = n * 10 + (raw[i] - '0');
  return n;
}

// The highest customer number of `shop` among the rows of a table that
// carries customer keys (tel, card): rows of a customer deleted from
// member1 keep theirs, and a new customer must never inherit them.
long highest_in(const std::string& dbf, const std::string& shop) {
  auto t = xbase::open_table(dbf);
  // A table that cannot be opened contributes no numbers and does not stop the search.
  if (!t.ok()) return 0;
  xbase::Cursor c(t.value());
  long highest = 0;
  if (c.set_order("id").ok()) {
    // Customer key first in the tag: the shop's last entry holds its highest number.
    c.set_filter({xbase::FieldEquals::fixed("id1", shop)});
    c.last();
    if (!c.eof() && !c.bof() && c.recno() != 0) highest = leading_digits(c.text("id2"));
    return highest;
  }
  c.set_filter([&](const xbase::RecordRef& r) {
    if (r.raw("id1") == shop) highest = std::max(highest, leading_digits(r.raw("id2")));
    return false;  // nothing is visited: the filter only looks
  });
  // As no row is accepted, first() has to run the predicate to the end of the table, and that pass
  // is what fills `highest`.
  c.first();
  return highest;
}

}  // namespace

// Moves member1 to the shop's last customer and leaves it under tag id without a filter, so a
// caller that needs the current customer has to note it beforehand.
long FrontDesk::highest_customer_number() {
  xbase::Cursor& m = t_.member1;
  const std::string shop = six(own_shop_);
  m.set_order("id");
  m.set_filter({xbase::FieldEquals::fixed("id1", shop)});
  m.last();
  long highest = row::on_row(m) ? row::leading_number(m, "id2") : 0;
  m.clear_filter();
  const std::filesystem::path base = std::filesystem::path(m.table().path()).parent_path();
  highest = std::max(highest, highest_in((base / "tel.dbf").string(), shop));
  // highest_in() opens the table again by its path, so the desk's card cursor keeps its visit.
  if (t_.card.table_ptr()) highest = std::max(highest, highest_in(t_.card.table().path(), shop));
  return highest;
}

QString FrontDesk::next_customer_number() {
  const long highest = highest_customer_number();
  // An empty string means the six-digit range is used up; otherwise a highest number of 41 gives
  // "000042".
  if (highest >= 999999) return {};
  return (QStringLiteral("00000") + QString::number(highest + 1)).right(6);
}

xbase::Status FrontDesk::add_customer(QString* number) {
  xbase::Cursor& m = t_.member1;
  m.clear_filter();
  // The number is taken and its row appended under member1's append lock,
  // which every workstation's append waits for: no second desk can take the
  // same number in between.
  xbase::AppendLock lock(m.table());
  VELMO_TRY(lock.status());
  const QString next = next_customer_number();
  if (number) *number = next;
  // A full number range returns an ok status without adding a row, so the caller must look for an
  // empty `number`.
  if (next.isEmpty()) return {};
  const std::string date = cp949::pad(cp949::to_std(work_date_), 10);
  VELMO_TRY(m.append({xbase::FieldValue::of_text("id1", six(own_shop_)), xbase::FieldValue::of_text("id2", six(next)),
                      xbase::FieldValue::of_text("date1", date), xbase::FieldValue::of_text("date2", date)}));
  return settle_customer_number();
}

// Negative amounts take a line off the visit again, as when it becomes a service line or is
// deleted.
xbase::Status FrontDesk::add_to_visit(long price, long bonus) {
  xbase::Cursor& card = t_.card;
  VELMO_TRY(row::set_number(card, "price", row::number(card, "price") + price));
  VELMO_TRY(row::set_number(card, "bounus", row::number(card, "bounus") + bonus));
  return {};
}

// Price and bonus are both held to the limit, and a total of exactly kMaxVisitAmount still fits.
bool FrontDesk::fits_visit(long price, long bonus) const {
  return visit_price() + price <= kMaxVisitAmount && visit_bonus() + bonus <= kMaxVisitAmount;
}

bool FrontDesk::order_fits(const Course& course) const {
  return fits_visit(course.price, earned_bonus(course.price, course.point));
}

bool FrontDesk::untick_fits(Lines which) const {
  if (!has_line(which)) return true;
  const xbase::Cursor& c = cursor(which);
  if (row::number(c, "service") == 0) return true;  // not ticked: nothing is added
  return fits_visit(row::number(c, "price"), row::number(c, "bounus"));
}

xbase::Status FrontDesk::order(const Course& course, const QString& worker) {
  xbase::Cursor& card = t_.card;
  if (!loaded() || !row::on_row(card))
    return {xbase::Code::invalid_argument, "no visit to order for"};
  // Checked before the first write, so a refused order leaves neither a line nor a changed total.
  if (!order_fits(course)) return {xbase::Code::invalid_argument, "the visit total would pass 9,999,999"};
  const long bonus = earned_bonus(course.price, course.point);
  xbase::Cursor& w = t_.work1;
  // The whole line in one append: one write and one index update, and no
  // other workstation ever sees it half filled.
  const auto text = [&w](const char* f, const QString& v) {
    // The width comes from the table itself, so the text is padded to the full field; a field the
    // table does not have gets width 0.
    const int i = w.table().field_index(f);
    const int width = i < 0 ? 0 : w.table().fields()[size_t(i)].width;
    return xbase::FieldValue::of_text(f, cp949::pad(cp949::to_std(v), width));
  };
  std::vector<xbase::FieldValue> line;
  // The key fields are copied from the visit row as stored, because the list filters compare them
  // with that same row.
  for (const char* f : {"id1", "id2", "ymd", "workno"}) line.push_back(xbase::FieldValue::of_text(f, card.text(f)));
  line.push_back(xbase::FieldValue::of_number("service", 0));
  line.push_back(text("menu", course.menu));
  line.push_back(xbase::FieldValue::of_number("price", double(course.price)));
  line.push_back(xbase::FieldValue::of_number("time", double(course.time)));
  line.push_back(xbase::FieldValue::of_number("bounus", double(bonus)));
  line.push_back(text("worker", worker));
  line.push_back(xbase::FieldValue::of_number("done", 0));
  VELMO_TRY(w.append(line));
  // Comes after the append, so a line that could not be written is not charged to the visit.
  VELMO_TRY(add_to_visit(course.price, bonus));
  set_minutes(minutes_ + course.time);
  return {};
}

bool FrontDesk::has_line(Lines which) const { return loaded() && row::on_row(cursor(which)); }

QString FrontDesk::line_menu(Lines which) const {
  return has_line(which) ? row::text(cursor(which), "menu") : QString();
}

// Making a line free takes its amounts off the visit, and unticking adds them back: a line of
// 20,000 turns a visit of 50,000 into 30,000. A request for the state the line already has returns
// early, otherwise the amounts would be counted twice.
xbase::Status FrontDesk::set_service(Lines which, bool free) {
  if (!has_line(which)) return {};
  xbase::Cursor& c = cursor(which);
  const long now = row::number(c, "service");
  if ((now != 0) == free) return {};
  if (!free && !untick_fits(which)) return {xbase::Code::invalid_argument, "the visit total would pass 9,999,999"};
  const long price = row::number(c, "price"), bonus = row::number(c, "bounus");
  VELMO_TRY(row::set_number(c, "service", free ? 1 : 0));
  return free ? add_to_visit(-price, -bonus) : add_to_visit(price, bonus);
}

namespace {
// After the current line left the list: stand on the line after it, or on
// the new last line.
void step_on(xbase::Cursor& c) {
  // The cursor still stands on the line that left, so next() finds its follower; at the end of the
  // list last() falls back to the new last line.
  c.next();
  if (c.eof()) c.last();
}
}  // namespace

xbase::Status FrontDesk::move_to_finished() {
  if (!has_line(Lines::waiting)) return {};
  xbase::Cursor& w = t_.work1;
  // Time and record number are read first, because step_on() later moves this cursor to another
  // line. The visit's totals stay untouched, as recount() sums price and bonus over both lists.
  const long time = row::number(w, "time");
  const uint32_t recno = w.recno();
  VELMO_TRY(row::set_number(w, "done", 1));
  set_minutes(minutes_ - time);
  // Puts the finished list on the line just moved, so it is the current one there.
  VELMO_TRY(t_.work2.go(recno));
  step_on(w);
  return {};
}

xbase::Status FrontDesk::move_to_waiting() {
  if (!has_line(Lines::finished)) return {};
  xbase::Cursor& w = t_.work2;
  const long time = row::number(w, "time");
  const uint32_t recno = w.recno();
  VELMO_TRY(row::set_number(w, "done", 0));
  // A line put back to waiting counts towards the remaining time again, the reverse of
  // move_to_finished().
  set_minutes(minutes_ + time);
  VELMO_TRY(t_.work1.go(recno));
  step_on(w);
  return {};
}

xbase::Status FrontDesk::delete_line(Lines which) {
  if (!has_line(which)) return {};
  xbase::Cursor& c = cursor(which);
  // What the line contributed is read before the deletion, since step_on() leaves the cursor on a
  // different line. A service line was never in the totals and a finished one not in the minutes,
  // so nothing is taken off for those.
  const bool charged = row::number(c, "service") == 0;
  const bool waiting = row::number(c, "done") == 0;
  const long price = row::number(c, "price"), bonus = row::number(c, "bounus");
  const long time = row::number(c, "time");
  VELMO_TRY(c.mark_deleted());
  if (waiting) set_minutes(minutes_ - time);
  step_on(c);
  return charged ? add_to_visit(-price, -bonus) : xbase::Status{};
}

xbase::Status FrontDesk::set_worker(Lines which, const QString& name) {
  if (!has_line(which)) return {};
  return row::set_text(cursor(which), "worker", name);
}

}  // namespace velmo
