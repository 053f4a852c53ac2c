// The front desk's rules: loading a customer and the visit, ordering courses,
// free-service ticks, moving lines between the waiting and finished lists,
// deleting lines, and the remaining-time counter.
//
// FrontDesk works on the shared cursors the main screen leaves for the other
// windows (member1 on the loaded customer, card on the visit row, work1 and
// work2 filtered to the visit's waiting and finished lines) and keeps the
// few values the screen shows (last confirmed number, pending shop ID, work
// date, remaining minutes). The windows hall1 and menu2 are thin shells over
// it; tests drive it directly over tables in a scratch folder.
//
// Promise: after every operation that returns ok, the visit row's `price` and
// `bounus` equal the sums of `price` and `bounus` over the visit's charged
// lines (`service` 0), waiting and finished together. An order or an "Sv"
// untick that would take them past 9,999,999 (their seven places) is
// refused before anything is written.
//
// The remaining-time counter holds 0 to 999 minutes. It never goes below 0:
// finishing or deleting a line whose minutes the countdown has already used
// up leaves it at 0 (" 0: 0"). Ordering beyond 999 minutes stops it at 999
// ("16:39"), the most its three places hold.
#pragma once

#include <QString>

#include "xbase/table.h"

namespace velmo {

// The shared cursors the front desk works on.
struct FrontTables {
  xbase::Cursor& member1;  // customers, tag id
  xbase::Cursor& card;     // visits, tag workno
  xbase::Cursor& work1;    // order lines: the visit's waiting lines
  xbase::Cursor& work2;    // order lines: the visit's finished lines
};

// One course as ordered from the course menu.
struct Course {
  QString menu;
  long price = 0;
  long point = 0;  // bonus percentage
  long time = 0;   // minutes
};

// Bonus earned on a price: price × point / 100, halves away from zero.
long earned_bonus(long price, long point);

// " 1: 5" for 65 minutes: hours and minutes, each right-aligned in two.
QString remaining_text(long minutes);

// The six-character customer number for what was typed: the leading whole
// number, zero-padded, last six digits kept ("12" -> "000012", "1234567" ->
// "234567"). Empty when that number is 0 (empty box, zero, letters).
QString customer_number(const QString& entered);

// Which list of the main screen a line operation is about.
enum class Lines { waiting, finished };

class FrontDesk {
 public:
  static constexpr long kMaxMinutes = 999;

  FrontDesk(FrontTables tables, QString own_shop, QString work_date);

  // --- values the screen shows
  const QString& own_shop() const { return own_shop_; }
  const QString& work_date() const { return work_date_; }
  void set_work_date(const QString& ymd) { work_date_ = ymd; }
  const QString& pending_shop() const { return pending_shop_; }
  void set_pending_shop(const QString& shop) { pending_shop_ = shop; }
  const QString& last_number() const { return last_number_; }
  bool loaded() const { return !last_number_.isEmpty(); }
  long minutes() const { return minutes_; }
  // "  :  " while no customer is loaded, otherwise remaining_text(minutes()).
  QString remaining_display() const;
  long visit_price() const;   // the visit row's price, 0 without a visit
  long visit_bonus() const;

  // --- customer load
  // failed: a store call failed (status says which); the screen keeps the
  // last confirmed number.
  enum class Load { cleared, not_found, loaded, failed };
  struct LoadResult {
    Load what = Load::failed;
    bool lists_empty = true;  // loaded and the visit has no lines yet
    xbase::Status status;
  };
  // Enter in the customer-number box.
  LoadResult load(const QString& entered);
  // Back to no customer: lists show nothing, last number empty.
  void clear();
  // Filters work1 and work2 so that they show no rows.
  void show_no_lines();
  // Points work1 and work2 at the current card row again (after another
  // window moved card) and recounts the minutes.
  void follow_visit();

  // --- new customer
  // The own shop's highest number in member1, tel and card + 1 (rows of a
  // deleted customer keep their number from being given again); "000001"
  // for the first. Empty when 999999 is taken (the number would wrap to
  // 000000, which means "none").
  QString next_customer_number();
  // Takes the next number and appends its customer row (own shop, date1 =
  // date2 = work date) under member1's append lock, and makes the row
  // current in member1. *number gets the number; empty (and nothing
  // appended) when none is free.
  xbase::Status add_customer(QString* number);

  // Two workstations may read the same highest number and append the same
  // new number at the same moment. After appending, the row that was there
  // first keeps the number and the later one moves to the next free one, so
  // two visits never share a visit key (their lines would mix) and two
  // customers never share a customer key. Each works on the current row of
  // card or member1.
  xbase::Status settle_visit_number();
  xbase::Status settle_customer_number();

  // --- order lines
  // The most the visit row's `price` and `bounus` hold (seven places).
  static constexpr long kMaxVisitAmount = 9'999'999;
  // Whether the visit's totals can take a line of this price and bonus.
  bool fits_visit(long price, long bonus) const;
  // Whether ordering the course, or unticking "Sv" on the list's current
  // line, keeps the visit's totals within kMaxVisitAmount. The windows ask
  // first and say why; order() and set_service() refuse the same (out of
  // (invalid argument, nothing written) for any other caller.
  bool order_fits(const Course& course) const;
  bool untick_fits(Lines which) const;

  // Appends a waiting line for the visit row (select) and raises the totals
  // and the remaining minutes. Needs a loaded customer.
  xbase::Status order(const Course& course, const QString& worker);
  bool has_line(Lines which) const;
  QString line_menu(Lines which) const;
  // Ticks (free = true) or unticks the "Sv" box of the list's current line.
  xbase::Status set_service(Lines which, bool free);
  // Right arrow / left arrow.
  xbase::Status move_to_finished();
  xbase::Status move_to_waiting();
  // Deletes the list's current line (the question is the window's business).
  xbase::Status delete_line(Lines which);
  xbase::Status set_worker(Lines which, const QString& name);

  // Minute timer: one minute of work done.
  void tick_minute();

  long highest_customer_number();
  xbase::Cursor& cursor(Lines which) const {
    return which == Lines::waiting ? t_.work1 : t_.work2;
  }
  FrontTables& tables() { return t_; }

 private:
  void filter_lines();
  void set_minutes(long m);
  xbase::Status add_to_visit(long price, long bonus);
  xbase::Status open_visit(const std::string& key, long balance);
  xbase::Status recount();

  FrontTables t_;
  QString own_shop_;
  QString work_date_;
  QString pending_shop_;
  QString last_number_;
  long minutes_ = 0;
};

}  // namespace velmo
