/*
 * Fills a program folder with an invented salon history that ends the day before "today".
 * generate() checks the options, has the database check lay out a new folder, and works out days,
 * customers and visits in memory before it writes tables through TableWriter. Visits are written
 * in day order so that each customer's balance runs on from one to the next, and the customer rows
 * come after them because they need the final balances. One Random serves all steps, so adding,
 * dropping or moving a draw changes the data drawn after it.
 */
#include "scalegen.h"

#include <QString>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unordered_set>
#include <vector>

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"
#include "datastore/check/check.h"
#include "settings/ini.h"
#include "xbase/table.h"

namespace velmo::scalegen {
namespace {

namespace fs = std::filesystem;
using xbase::Code;
using xbase::FieldValue;
using xbase::Status;

// 2555 days without regard to leap days. Day indexes run from 0 to kDays - 1, and the last one is
// the day before today.
constexpr int kDays = 7 * 365;
// Goes into id1 of the visit, line, customer and telephone rows and, at the end of generate(),
// into config.ini, so the shop's own ID matches its data.
constexpr const char* kShop = "000001";

// A small generator of our own: the sequence is the same on every platform
// and standard library, which the distributions of <random> do not promise.
class Random {
 public:
  // The added constant keeps seed 0 from starting at state 0. All arithmetic here wraps modulo
  // 2^64.
  explicit Random(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
  uint64_t next() {
    // These are the steps of SplitMix64: the state moves on by a fixed odd amount and the output
    // is a scrambled copy of it.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. For n of 1 or less it returns 0 without a draw, so the sequence does not
  // move on.
  long below(long n) { return n <= 1 ? 0 : long(next() % uint64_t(n)); }
  // Both ends are included: between(1, 4) can give 1, 2, 3 or 4.
  long between(long lo, long hi) { return lo + below(hi - lo + 1); }
  // Takes the top 53 bits over 2^53, which a double holds exactly, for a value from 0 up to but
  // not including 1. So p = 0 is never met and p = 1 always is.
  bool chance(double p) { return double(next() >> 11) * (1.0 / 9007199254740992.0) < p; }
  double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
  uint64_t state_;
};

// The literals here are UTF-8 while the tables take CP949 bytes, so Korean text has to pass
// through here before it goes into a field.
std::string k(const char* utf8) { return cp949::to_std(QString::fromUtf8(utf8)); }

// Works on single UTF-16 units, which is enough for Hangul syllables because each of them fits in
// one. Repeated syllables stay in the list.
std::vector<std::string> split_syllables(const char* utf8) {
  std::vector<std::string> out;
  const QString all = QString::fromUtf8(utf8);
  for (QChar ch : all)
    if (!ch.isSpace()) out.push_back(cp949::to_std(QString(ch)));
  return out;
}

// Pads but never cuts: digits(7, 6) is "000007", while a value wider than width comes back whole.
// The padding is meant for values of 0 and above.
std::string digits(long value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), '0');
  return s;
}

// The visit number takes this form: 7 in four columns becomes three blanks and a 7. The visit row
// and its lines must carry the same text.
std::string right_aligned(long value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width - int(s.size())), ' ');
  return s;
}

// --- dates

using Days = std::chrono::sys_days;

// The length test refuses short forms such as 2024.1.5, and ok() refuses days the calendar lacks,
// such as 2023.02.30. On failure out is left untouched.
bool parse_day(const std::string& text, Days& out) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d.%2u.%2u", &y, &m, &d) != 3) return false;
  const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  if (!ymd.ok()) return false;
  out = Days(ymd);
  return true;
}

// Year first and zero-padded, so for four-digit years the text sorts in date order.
std::string day_text(Days day) {
  const std::chrono::year_month_day ymd(day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d.%02u.%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  return buf;
}

// Takes the local calendar date, not the UTC one, and keeps it as a plain day count; near midnight
// the two can differ by a day.
Days system_today() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  // The Windows function takes the result first and the time second, the other way round from
  // localtime_r.
  localtime_s(&local, &t);
#else
  localtime_r(&t, &local);
#endif
  return Days(std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                          std::chrono::month{unsigned(local.tm_mon + 1)},
                                          std::chrono::day{unsigned(local.tm_mday)}});
}

// --- the salon's fixed data

struct CourseRow {
  // Also the index into group_item in generate(), which has ten places, so it must lie between 0
  // and 9.
  int sort;
  const char* menu;
  // point is a percentage of the price: 15000 at 5 earns a bonus of 750.
  long price, point, time;
};

// 40 courses in the first six categories of the shipped config.ini (커트,
// 펌, 염색, 클리닉, 드라이/스타일링, 헤드스파). `weight` below makes cuts
// and dries the common lines, as at a real desk.
constexpr std::array<CourseRow, 40> kCourses{{
    {0, "남성커트", 15000, 5, 30},       {0, "여성커트", 20000, 5, 40},
    {0, "아동커트", 12000, 5, 20},       {0, "앞머리커트", 5000, 5, 10},
    {0, "투블럭커트", 18000, 5, 30},     {0, "레이어드커트", 25000, 5, 45},
    {0, "디자인커트", 30000, 5, 50},     {0, "원장커트", 35000, 5, 50},
    {1, "일반펌", 60000, 7, 120},        {1, "디지털펌", 120000, 7, 180},
    {1, "셋팅펌", 130000, 7, 180},       {1, "매직스트레이트", 150000, 7, 180},
    {1, "볼륨매직", 160000, 7, 180},     {1, "다운펌", 20000, 7, 30},
    {1, "애즈펌", 70000, 7, 120},        {1, "히피펌", 140000, 7, 180},
    {2, "뿌리염색", 40000, 6, 60},       {2, "전체염색", 70000, 6, 90},
    {2, "새치염색", 50000, 6, 60},       {2, "탈색", 80000, 6, 90},
    {2, "하이라이트", 100000, 6, 120},   {2, "발레아쥬", 180000, 6, 150},
    {2, "컬러체인지", 120000, 6, 120},   {2, "옴브레", 160000, 6, 150},
    {3, "영양클리닉", 30000, 8, 30},     {3, "단백질클리닉", 50000, 8, 40},
    {3, "두피클리닉", 60000, 8, 50},     {3, "케라틴트리트먼트", 90000, 8, 60},
    {3, "손상모복구", 70000, 8, 50},     {3, "수분앰플", 20000, 8, 20},
    {4, "샴푸", 10000, 3, 15},           {4, "드라이", 15000, 3, 20},
    {4, "아이롱", 20000, 3, 30},         {4, "업스타일", 50000, 3, 60},
    {4, "웨딩스타일", 150000, 3, 90},    {5, "스파기본", 30000, 10, 30},
    {5, "스파프리미엄", 60000, 10, 60},  {5, "스캘프케어", 45000, 10, 40},
    {5, "아로마스파", 55000, 10, 50},    {5, "탈모케어", 80000, 10, 60},
}};

// The number of times a course enters the draw list. The category is tested first, so a styling
// course at 150000 still weighs 6. The weights add up to 149, of which cuts and styling hold 78, a
// little over half of all draws.
int course_weight(const CourseRow& c) {
  if (c.sort == 0 || c.sort == 4) return 6;
  if (c.price >= 140000) return 1;
  return 3;
}

struct DesignerRow {
  const char* name;
  const char* position;
  const char* specialty;
};

// The position in this list decides a designer's staff code and pay rate in write_staff(), so
// reordering the rows changes both.
constexpr std::array<DesignerRow, 12> kDesigners{{
    {"한서윤", "원장", "디자인커트"},     {"박지민", "실장", "펌"},
    {"김도현", "실장", "염색"},           {"이수아", "디자이너", "클리닉"},
    {"최민준", "디자이너", "남성커트"},   {"정하은", "디자이너", "업스타일"},
    {"강예린", "디자이너", "발레아쥬"},   {"조서진", "디자이너", "매직"},
    {"윤지호", "디자이너", "헤드스파"},   {"임채원", "인턴", "샴푸"},
    {"오유나", "인턴", "드라이"},         {"신태오", "인턴", "아동커트"},
}};

// A syllable that is repeated here is drawn that much more often, which makes the common surnames
// common. kGiven supplies one or two syllables for the rest of the name.
constexpr const char* kSurnames =
    "김김김김김김김김김김김이이이이이이이박박박박박최최최정정정강강조조윤윤장장임임한오서신권황안송류전홍고문양손배백허유남심노하곽성차주우구민진";
constexpr const char* kGiven =
    "민서지현수영준호윤아은하예진우성도연재희태경주원혜나유승채동훈정빈소다리건시선미한율세혁규";

// Kept together so that a customer's address, postcode and telephone prefix come from one draw and
// agree with each other.
struct Area {
  const char* name;  // level 1, 2 and 3, separated by blanks
  const char* post;
  const char* ddd;
};

constexpr std::array<Area, 24> kAreas{{
    {"서울특별시 강남구 신사동", "06028", "02"},   {"서울특별시 강남구 역삼동", "06236", "02"},
    {"서울특별시 서초구 반포동", "06546", "02"},   {"서울특별시 송파구 잠실동", "05551", "02"},
    {"서울특별시 마포구 서교동", "04038", "02"},   {"서울특별시 용산구 한남동", "04400", "02"},
    {"서울특별시 성동구 성수동", "04781", "02"},   {"서울특별시 관악구 신림동", "08754", "02"},
    {"서울특별시 노원구 상계동", "01673", "02"},   {"서울특별시 은평구 불광동", "03300", "02"},
    {"경기도 성남시 분당구", "13561", "031"},      {"경기도 수원시 영통구", "16677", "031"},
    {"경기도 고양시 일산동구", "10403", "031"},    {"경기도 용인시 수지구", "16835", "031"},
    {"경기도 부천시 중동", "14548", "032"},        {"인천광역시 연수구 송도동", "21984", "032"},
    {"인천광역시 남동구 구월동", "21556", "032"},  {"부산광역시 해운대구 우동", "48094", "051"},
    {"부산광역시 수영구 광안동", "48303", "051"},  {"대구광역시 수성구 범어동", "42020", "053"},
    {"대전광역시 유성구 봉명동", "34168", "042"},  {"광주광역시 서구 치평동", "61947", "062"},
    {"울산광역시 남구 삼산동", "44717", "052"},    {"제주특별자치도 제주시 연동", "63125", "064"},
}};

constexpr std::array<const char*, 8> kBuildings{{"래미안", "자이", "푸르지오", "힐스테이트", "아이파크",
                                                  "더샵", "롯데캐슬", "e편한세상"}};

// --- writing

// A table written anew for exclusive use: rows first, then every tag built
// over them in the catalogue's order (one pass per tag instead of a keyed
// insert per row).
class TableWriter {
 public:
  // A constructor cannot return a Status, so an unknown table name leaves def_ null and open()
  // reports it.
  TableWriter(const std::string& program_dir, const char* name) : def_(catalogue::find(name)) {
    if (def_) path_ = catalogue::table_path(*def_, program_dir);
  }

  // Must succeed before add() or finish(), which use cursor_ and table_ without a test. A folder
  // that could not be made is not reported here but shows up when create_table() fails.
  Status open() {
    if (!def_) return {Code::invalid_argument, "scalegen: no table in the catalogue"};
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    Status s = xbase::create_table(path_, def_->fields);
    if (!s.ok()) return s;
    // Drops the four characters of the extension to name the index file beside the table. An index
    // left from earlier data is removed before the table is opened, since its keys would belong to
    // rows that are gone.
    const std::string stem = path_.substr(0, path_.size() - 4);
    fs::remove(stem + ".cdx", ec);
    auto t = xbase::open_table(path_, {xbase::Share::exclusive, false});
    if (!t.ok()) return t.status();
    table_ = t.value();
    cursor_ = std::make_unique<xbase::Cursor>(table_);
    return {};
  }

  Status add(const std::vector<FieldValue>& values) { return cursor_->append(values); }

  // Called once, after the last row. The cursor is let go before the tags are built, and the
  // status of close() is passed on so that a failure there is not lost.
  Status finish() {
    cursor_.reset();
    for (const xbase::TagSpec& tag : def_->tags) {
      Status s = table_->add_tag(tag);
      if (!s.ok()) return s;
    }
    Status s = table_->close();
    table_.reset();
    return s;
  }

 private:
  const catalogue::TableDef* def_;
  std::string path_;
  std::shared_ptr<xbase::Table> table_;
  std::unique_ptr<xbase::Cursor> cursor_;
};

// Returns from the enclosing function, or from the lambda it stands in, at the first failure;
// tables finished before that stay as written. The do/while makes it one statement, so it can
// follow an if without braces.
#define SG_TRY(expr)                 \
  do {                               \
    const Status _s = (expr);        \
    if (!_s.ok()) return _s;         \
  } while (0)

struct Customer {
  int date1 = 0;           // day index; negative: before the first day
  // The stock2 of the customer's latest settled visit, and so the stock1 of the next one.
  long balance = 0;
  int last_settled = -1;   // day index of the last settled visit
};

struct Visit {
  int day = 0;
  // Starts again at 1 on each day, so a visit is identified by day and number together.
  long workno = 0;
  // Index into the customers, from 0; the id2 in the tables is one higher.
  long customer = 0;
  int lines = 0;
  bool open = false;
};

// Rounds to the nearest whole number, halves upward here: 50 at 1 percent is 0.5 and gives 1.
long scaled(double full, double percent) { return std::lround(full * percent / 100.0); }


// 3725 seconds give 01:02:05 with an hour width of 2 and 0001:02:05 with 4. The month totals use 4
// because they can pass 99 hours.
std::string hms(long seconds, int hour_width) {
  return digits(seconds / 3600, hour_width) + ":" + digits(seconds / 60 % 60, 2) + ":" + digits(seconds % 60, 2);
}

// The designers as staff, a shift for each of them on every day the salon
// opens (it closes on Tuesdays), paid month by month on the 10th of the
// month after; the last twelve months are still unpaid.
Status write_staff(const std::string& dir, Random& rnd, Days first_day, const std::vector<std::string>& day_texts,
                   const std::vector<std::string>& names) {
  const size_t staff = names.size();
  std::vector<long> payrate(staff);
  {
    TableWriter w(dir, "worker");
    SG_TRY(w.open());
    for (size_t i = 0; i < staff; ++i) {
      // Hourly rates repeat every four designers: 10000, 12500, 15000, 17500.
      payrate[i] = 10000 + long(i % 4) * 2500;
      SG_TRY(w.add({FieldValue::of_text("code1", "W" + digits(long(i) + 1, 6)),
                    FieldValue::of_text("code2", digits(20190001 + long(i), 8)), FieldValue::of_text("name", names[i]),
                    FieldValue::of_text("tel", "010-" + digits(rnd.between(2000, 9999), 4) + "-" +
                                                   digits(rnd.between(0, 9999), 4)),
                    FieldValue::of_text("depart", k("미용부")), FieldValue::of_text("date1", day_texts.front()),
                    FieldValue::of_number("payrate", double(payrate[i]))}));
    }
    SG_TRY(w.finish());
  }
  const Days last_day = first_day + std::chrono::days(kDays - 1);
  // Going back 11 months from the month of the last day leaves twelve with that month included: a
  // last day of 2024.06.14 gives 2023.07.
  const std::chrono::year_month unpaid_from =
      std::chrono::year_month_day(last_day).year() / std::chrono::year_month_day(last_day).month() -
      std::chrono::months(11);
  // What one designer has worked in the month being added up. Zero seconds means no shift, and
  // close_month() writes no pay row for that.
  struct Run {
    std::string first_in, last_out;
    long seconds = 0;
  };
  std::vector<Run> runs(staff);
  TableWriter times(dir, "worktime"), pays(dir, "preport");
  SG_TRY(times.open());
  SG_TRY(pays.open());
  // Writes the pay rows of one month and empties the runs for the next. Adding a month to ym
  // carries over the year, so December is paid on January 10.
  auto close_month = [&](std::chrono::year_month ym) -> Status {
    const std::string paid = day_text(Days((ym + std::chrono::months(1)) / std::chrono::day(10)));
    for (size_t i = 0; i < staff; ++i) {
      Run& r = runs[i];
      if (r.seconds == 0) continue;
      // Seconds times the hourly rate, with half an hour's worth of seconds added so that the cut
      // to a whole number rounds to the nearest: 30000 seconds at 12500 come to 104166.67 and are
      // paid as 104167.
      const long money = long((double(r.seconds) * double(payrate[i]) + 1800.0) / 3600.0);
      SG_TRY(pays.add({FieldValue::of_text("code1", "W" + digits(long(i) + 1, 6)), FieldValue::of_text("time1", r.first_in),
                       FieldValue::of_text("time2", r.last_out), FieldValue::of_text("time3", hms(r.seconds, 4)),
                       FieldValue::of_number("payrate", double(payrate[i])), FieldValue::of_number("money", double(money)),
                       FieldValue::of_text("time4", paid)}));
      r = Run{};
    }
    return {};
  };
  std::chrono::year_month month{};
  for (int d = 0; d < kDays; ++d) {
    const Days day = first_day + std::chrono::days(d);
    const std::chrono::year_month_day ymd(day);
    const std::chrono::year_month ym = ymd.year() / ymd.month();
    // A month is closed on the first day of the next one. Nothing is left to close after the loop,
    // because the last month is among the unpaid ones.
    if (d > 0 && ym != month && month < unpaid_from) SG_TRY(close_month(month));
    month = ym;
    if (std::chrono::weekday(day) == std::chrono::Tuesday) continue;
    const bool paid = ym < unpaid_from;
    // The same date as close_month() puts in the pay row, so shifts and pay agree; an empty text
    // marks the shift as unpaid.
    const std::string paid_on = paid ? day_text(Days((ym + std::chrono::months(1)) / std::chrono::day(10))) : "";
    for (size_t i = 0; i < staff; ++i) {
      if (rnd.chance(0.08)) continue;  // a day off
      // In between 09:30:00 and 10:30:59, out between 19:00:00 and 21:00:59. A shift therefore
      // ends on the day it began and lasts from 8:29:01 to 11:30:59.
      const long in = 9 * 3600 + 30 * 60 + rnd.between(0, 60) * 60 + rnd.between(0, 59);
      const long out = 19 * 3600 + rnd.between(0, 120) * 60 + rnd.between(0, 59);
      const std::string time1 = day_texts[size_t(d)] + " " + hms(in, 2);
      const std::string time2 = day_texts[size_t(d)] + " " + hms(out, 2);
      SG_TRY(times.add({FieldValue::of_text("code1", "W" + digits(long(i) + 1, 6)), FieldValue::of_text("time1", time1),
                        FieldValue::of_text("time2", time2), FieldValue::of_text("time3", hms(out - in, 2)),
                        FieldValue::of_text("time4", paid_on)}));
      if (paid) {
        Run& r = runs[i];
        // Shifts come in date order, so the first one sets first_in and each later one moves
        // last_out on.
        if (r.first_in.empty()) r.first_in = time1;
        r.last_out = time2;
        r.seconds += out - in;
      }
    }
  }
  SG_TRY(times.finish());
  return pays.finish();
}

// Spent and planned expenses: every category of the shipped tree that has
// an amount, once a month (on its day when it falls due monthly, else on
// the 15th), the plan at the amount, the ledger within a tenth of it.
Status write_expenses(const std::string& dir, Random& rnd, Days first_day) {
  struct Category {
    std::string exp1, exp2, exp3, code;
    long money = 0;
    unsigned day = 15;
  };
  std::vector<Category> categories;
  {
    // This table is read, not written: its rows must already be in the folder, from its first
    // start or from use.
    const catalogue::TableDef* def = catalogue::find("expmoney");
    auto t = xbase::open_table(catalogue::table_path(*def, dir));
    if (!t.ok()) return t.status();
    xbase::Cursor c(t.value());
    for (c.first(); !c.eof(); c.next()) {
      const long money = long(c.number("money"));
      if (money <= 0) continue;
      Category cat{c.text("exp1"), c.text("exp2"), c.text("exp3"), c.text("code1"), money, 15};
      const std::string due = c.text("ymd");
      unsigned dd = 0;
      // A monthly due date has a blank year and month and only a day, as in "    .  .10". Days 1
      // to 28 are taken because every month has them; anything else leaves the 15th.
      if (due.size() == 10 && due.compare(0, 8, "    .  .") == 0 && std::sscanf(due.c_str() + 8, "%2u", &dd) == 1 &&
          dd >= 1 && dd <= 28)
        cat.day = dd;
      categories.push_back(cat);
    }
    t.value()->close();
  }
  TableWriter spent(dir, "expdmoney"), plan(dir, "exppmoney");
  SG_TRY(spent.open());
  SG_TRY(plan.open());
  const Days last_day = first_day + std::chrono::days(kDays - 1);
  const std::chrono::year_month_day a(first_day), b(last_day);
  for (std::chrono::year_month ym = a.year() / a.month(); ym <= b.year() / b.month(); ym += std::chrono::months(1)) {
    for (const Category& cat : categories) {
      const Days day = Days(ym / std::chrono::day(cat.day));
      // The first and last month are usually partial, so a due day outside the period is left out.
      if (day < first_day || day > last_day) continue;
      const std::string ymd = day_text(day);
      std::vector<FieldValue> row{FieldValue::of_text("ymd", ymd),   FieldValue::of_text("exp1", cat.exp1),
                                  FieldValue::of_text("exp2", cat.exp2), FieldValue::of_text("exp3", cat.exp3),
                                  FieldValue::of_number("money", double(cat.money)), FieldValue::of_text("note", ""),
                                  FieldValue::of_text("code", cat.code)};
      // The plan is written first because the next line overwrites the amount in the same row;
      // row[4] is the money field, so the order of the fields above matters.
      SG_TRY(plan.add(row));
      // Whole-number arithmetic that ends on a full hundred: 55000 at 93 percent is 51150 and
      // becomes 51100.
      row[4].number = double((cat.money * rnd.between(90, 110) / 100) / 100 * 100);
      SG_TRY(spent.add(row));
    }
  }
  SG_TRY(spent.finish());
  return plan.finish();
}

}  // namespace

// The lower limits keep a tiny percentage usable: 0.1 gives 100 customers, 200 visits, 1000 lines
// and 1 open visit. Lines never fall below visits, as each visit has at least one. About five
// lines a visit also stays under the limit of nine, so the adjustment in generate() can always
// reach the total.
Counts plan(double percent) {
  Counts c;
  c.customers = std::max(1L, scaled(100000, percent));
  c.visits = std::max(1L, scaled(200000, percent));
  c.lines = std::max(c.visits, scaled(1000000, percent));
  c.open_visits = std::min(c.visits, std::max(1L, scaled(50, percent)));
  c.designers = long(kDesigners.size());
  c.courses = long(kCourses.size());
  return c;
}

Status generate(const Options& o, Counts* out) {
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // too.
  if (!(o.percent > 0) || o.percent > 1000)
    return {Code::invalid_argument, "scalegen: the percentage must lie above 0 and at most 1000"};
  std::error_code ec;
  if (!fs::is_directory(o.program_dir, ec))
    return {Code::not_found, "scalegen: " + o.program_dir + " is not a folder"};
  Days today{};
  if (o.today.empty())
    today = system_today();
  else if (!parse_day(o.today, today))
    return {Code::invalid_argument, "scalegen: today must be yyyy.mm.dd: " + o.today};

  // A folder that has not had its first start gets it: the database check
  // lays out every table, the seeds and config.ini.
  if (!fs::exists(fs::path(o.program_dir) / "config.dbf", ec)) {
    std::string problem;
    dbcheck::Hooks hooks;
    // Only the first problem is kept for the message, but any problem at all ends the run before a
    // table is filled.
    hooks.report = [&problem](const dbcheck::Problem& p) {
      if (problem.empty()) problem = p.place + ": " + p.message;
    };
    dbcheck::Check check(o.program_dir, "scalegen", hooks);
    check.open();
    check.run();
    check.close();
    if (!problem.empty()) return {Code::io_error, "scalegen: first start: " + problem};
  }

  // These are the planned numbers; generate() adds the two dates here and counts free_lines while
  // it writes the lines.
  Counts counts = plan(o.percent);
  Random rnd(o.seed);
  const Days first_day = today - std::chrono::days(kDays);
  counts.first_day = day_text(first_day);
  counts.last_day = day_text(today - std::chrono::days(1));
  // Formatted once per day, because every line and visit row needs one of these texts.
  std::vector<std::string> day_texts(kDays);
  for (int d = 0; d < kDays; ++d) day_texts[size_t(d)] = day_text(first_day + std::chrono::days(d));

  // Visits per day: busier weekends, a salon that grows over the years, a
  // little noise; largest share first so the counts add up exactly.
  std::vector<double> weight(kDays);
  double total_weight = 0;
  for (int d = 0; d < kDays; ++d) {
    const unsigned wd = std::chrono::weekday(first_day + std::chrono::days(d)).c_encoding();  // 0 = Sunday
    const double day_factor = wd == 6 ? 1.6 : wd == 0 ? 1.3 : wd == 2 ? 0.6 : 1.0;
    // Growth runs from 0.7 on the first day to about 1.3 on the last, and the noise from 0.8 to
    // 1.2. A Saturday halfway through thus weighs between about 1.28 and 1.92.
    weight[size_t(d)] = day_factor * (0.7 + 0.6 * d / kDays) * (0.8 + 0.4 * rnd.unit());
    total_weight += weight[size_t(d)];
  }
  std::vector<long> per_day(kDays);
  {
    // Rounds the running total, not each day, so rounding errors do not pile up: three equal
    // weights and 4 visits give totals of 1, 3 and 4, hence 1, 2 and 1 visits. The last day takes
    // the full count, whatever the floating-point sum came to.
    double cum = 0;
    long given = 0;
    for (int d = 0; d < kDays; ++d) {
      cum += weight[size_t(d)];
      const long upto = d == kDays - 1 ? counts.visits : std::lround(double(counts.visits) * cum / total_weight);
      per_day[size_t(d)] = upto - given;
      given = upto;
    }
    // The last day holds at least the open visits.
    for (int d = 0; per_day[kDays - 1] < counts.open_visits && d < kDays - 1; ++d)
      while (per_day[size_t(d)] > 0 && per_day[kDays - 1] < counts.open_visits) {
        // Visits move over from the earliest days, one for one, so the total stays the same.
        --per_day[size_t(d)];
        ++per_day[kDays - 1];
      }
  }

  // Customers: three in ten were customers before the seven years began, the
  // others come in evenly over them. registered[d] = customers known on day d.
  std::vector<Customer> customers(size_t(counts.customers));
  const long old_customers = std::max(1L, counts.customers * 3 / 10);
  std::vector<long> registered(kDays);
  {
    const long newer = counts.customers - old_customers;
    for (long j = 0; j < counts.customers; ++j) {
      if (j < old_customers) {
        // Negative indexes from -1 to -1095, up to three years before the first day.
        customers[size_t(j)].date1 = -int(rnd.between(1, 3 * 365));
      } else {
        // With 100 customers, 30 are old and 70 new; number 65 comes in on day 35 * 2555 / 70 =
        // 1277. The days never go down as j rises.
        customers[size_t(j)].date1 = int((j - old_customers) * kDays / std::max(1L, newer));
      }
    }
    // Old customers come first and the new ones follow by day, so those known on a day form an
    // unbroken run from 0 and one forward pass counts them. Drawing below registered[d] then never
    // picks somebody who has not come in yet.
    long j = 0;
    for (int d = 0; d < kDays; ++d) {
      while (j < counts.customers && customers[size_t(j)].date1 <= d) ++j;
      registered[size_t(d)] = std::max(1L, j);
    }
  }
  // The lowest two percent of the indexes. They all belong to customers from before the first day,
  // so they can visit throughout the period.
  const long regulars = std::max(1L, counts.customers / 50);

  // Visits in the order of the day and the visit number.
  std::vector<Visit> visits;
  visits.reserve(size_t(counts.visits));
  for (int d = 0; d < kDays; ++d) {
    std::unordered_set<long> today_seen;
    for (long n = 1; n <= per_day[size_t(d)]; ++n) {
      long who = 0;
      // Tries to avoid a second visit by the same customer on one day, but gives up after 20 draws
      // and accepts it; with a single customer the loop could not end otherwise.
      for (int attempt = 0; attempt < 20; ++attempt) {
        who = rnd.chance(0.15) ? rnd.below(std::min(regulars, registered[size_t(d)]))
                               : rnd.below(registered[size_t(d)]);
        if (!today_seen.count(who)) break;
      }
      today_seen.insert(who);
      Visit v;
      v.day = d;
      v.workno = n;
      v.customer = who;
      v.lines = 1;
      // One line plus eight even chances gives 1 to 9 lines and 5 on average, close to the planned
      // total, so little is left to correct below.
      for (int b = 0; b < 8; ++b) v.lines += rnd.chance(0.5) ? 1 : 0;
      visits.push_back(v);
    }
  }
  // Visits lie in day order and the last day holds at least this many, so the open ones all fall
  // on the last day.
  for (long i = counts.visits - counts.open_visits; i < counts.visits; ++i) visits[size_t(i)].open = true;
  {
    long lines = 0;
    for (const Visit& v : visits) lines += v.lines;
    // Adds or takes single lines at random visits until the total is exact, keeping each visit
    // between 1 and 9 lines. A draw that hits a visit already at its limit is simply repeated.
    while (lines != counts.lines) {
      Visit& v = visits[size_t(rnd.below(counts.visits))];
      if (lines < counts.lines && v.lines < 9) {
        ++v.lines;
        ++lines;
      } else if (lines > counts.lines && v.lines > 1) {
        --v.lines;
        --lines;
      }
    }
  }

  // --- the fixed tables
  {
    TableWriter w(o.program_dir, "member2");
    SG_TRY(w.open());
    for (const DesignerRow& d : kDesigners) {
      SG_TRY(w.add({FieldValue::of_text("name", k(d.name)), FieldValue::of_text("note1", k(d.position)),
                    FieldValue::of_text("note2", k(d.specialty)),
                    FieldValue::of_text("note3", k("경력 5년 이상"))}));
    }
    SG_TRY(w.finish());
  }
  std::vector<std::string> course_names;
  std::vector<int> course_pick;  // weighted list of course indexes
  {
    TableWriter w(o.program_dir, "menulist");
    SG_TRY(w.open());
    int group_item[10] = {};
    for (size_t i = 0; i < kCourses.size(); ++i) {
      const CourseRow& c = kCourses[i];
      // Items are numbered from 1 within each category, so code2 starts again at "01" with every
      // new sort value.
      const int item = ++group_item[c.sort];
      course_names.push_back(k(c.menu));
      // Repeating the index by its weight lets one plain draw below the list's length pick a
      // weighted course.
      for (int n = 0; n < course_weight(c); ++n) course_pick.push_back(int(i));
      SG_TRY(w.add({FieldValue::of_text("sort", std::to_string(c.sort)), FieldValue::of_text("code1", "01"),
                    FieldValue::of_text("code2", digits(item, 2)), FieldValue::of_text("menu", course_names.back()),
                    FieldValue::of_number("price", double(c.price)), FieldValue::of_number("point", double(c.point)),
                    FieldValue::of_number("time", double(c.time))}));
    }
    SG_TRY(w.finish());
  }
  std::vector<std::string> designer_names;
  for (const DesignerRow& d : kDesigners) designer_names.push_back(k(d.name));

  // --- visits and lines, balances chained per customer
  {
    TableWriter cards(o.program_dir, "card");
    TableWriter work(o.program_dir, "work");
    SG_TRY(cards.open());
    SG_TRY(work.open());
    // One row is reused for all lines and filled by position below, so a field added or moved here
    // needs the indexes there changed as well. Text fields are set through bytes, numeric ones
    // through number.
    std::vector<FieldValue> line{FieldValue::of_text("id1", kShop), FieldValue::of_text("id2", ""),
                                 FieldValue::of_text("ymd", ""),    FieldValue::of_text("workno", ""),
                                 FieldValue::of_number("service", 0), FieldValue::of_text("menu", ""),
                                 FieldValue::of_number("price", 0), FieldValue::of_number("time", 0),
                                 FieldValue::of_number("bounus", 0), FieldValue::of_text("worker", ""),
                                 FieldValue::of_number("done", 0)};
    std::vector<FieldValue> visit_row{FieldValue::of_text("ymd", ""),      FieldValue::of_text("workno", ""),
                                      FieldValue::of_text("id1", kShop),   FieldValue::of_text("id2", ""),
                                      FieldValue::of_number("price", 0),   FieldValue::of_number("stock1", 0),
                                      FieldValue::of_number("bounus", 0),  FieldValue::of_number("use", 0),
                                      FieldValue::of_number("stock2", 0),  FieldValue::of_number("check", 0)};
    for (const Visit& v : visits) {
      Customer& c = customers[size_t(v.customer)];
      const std::string id2 = digits(v.customer + 1, 6);
      const std::string workno = right_aligned(v.workno, 4);
      const std::string& ymd = day_texts[size_t(v.day)];
      // The visit's main designer. About 80 percent of the lines go to them and the others to a
      // draw from the whole staff, which may hit the same one.
      const long designer = rnd.below(long(designer_names.size()));
      long price = 0, bonus = 0;
      for (int n = 0; n < v.lines; ++n) {
        const CourseRow& course = kCourses[size_t(course_pick[size_t(rnd.below(long(course_pick.size())))])];
        // The distance from the start of the array gives the course's index, under which its
        // converted name is stored.
        const size_t ci = size_t(&course - kCourses.data());
        // A free line keeps its price and bonus in its own row but adds nothing to the sums of the
        // visit.
        const bool free = rnd.chance(0.02);
        const long earned = (course.price * course.point + 50) / 100;
        if (!free) {
          price += course.price;
          bonus += earned;
        }
        line[1].bytes = id2;
        line[2].bytes = ymd;
        line[3].bytes = workno;
        line[4].number = free ? 1 : 0;
        line[5].bytes = course_names[ci];
        line[6].number = double(course.price);
        line[7].number = double(course.time);
        line[8].number = double(earned);
        line[9].bytes = designer_names[size_t(rnd.chance(0.8) ? designer : rnd.below(long(designer_names.size())))];
        // A settled visit has all its lines done, an open one the first half rounded down: 2 of 5,
        // and none of 1.
        line[10].number = v.open ? (n < v.lines / 2 ? 1 : 0) : 1;
        counts.free_lines += free ? 1 : 0;
        SG_TRY(work.add(line));
      }
      const long stock1 = c.balance;
      // These starting values are what an open visit keeps: nothing used, the balance unchanged
      // and check 0. Its bonus stands in the row but is not credited.
      long use = 0, stock2 = stock1, check = 0;
      if (!v.open) {
        // Whole thousands, limited by both balance and price, so the balance cannot go negative.
        // With 7800 in hand and a price of 35000, 7000 are used, and a bonus of 1750 leaves 2550.
        if (stock1 >= 5000 && rnd.chance(0.25)) use = std::min(stock1, price) / 1000 * 1000;
        stock2 = stock1 - use + bonus;
        // Settled visits get 2, except for about three in ten of those in the last 30 days, which
        // get 1.
        check = (v.day >= kDays - 30 && rnd.chance(0.3)) ? 1 : 2;
        c.balance = stock2;
        c.last_settled = v.day;
      }
      visit_row[0].bytes = ymd;
      visit_row[1].bytes = workno;
      visit_row[3].bytes = id2;
      visit_row[4].number = double(price);
      visit_row[5].number = double(stock1);
      visit_row[6].number = double(bonus);
      visit_row[7].number = double(use);
      visit_row[8].number = double(stock2);
      visit_row[9].number = double(check);
      SG_TRY(cards.add(visit_row));
    }
    SG_TRY(cards.finish());
    SG_TRY(work.finish());
  }

  // --- customers and their telephone rows
  {
    const std::vector<std::string> surnames = split_syllables(kSurnames);
    const std::vector<std::string> given = split_syllables(kGiven);
    std::vector<std::string> area_names, buildings;
    for (const Area& a : kAreas) area_names.push_back(k(a.name));
    for (const char* b : kBuildings) buildings.push_back(k(b));
    const std::string dong = k("동"), ho = k("호"), beonji = k("번지");
    const std::string note_home = k("집"), note_shop = k("직장");

    TableWriter members(o.program_dir, "member1");
    TableWriter tel(o.program_dir, "tel");
    SG_TRY(members.open());
    SG_TRY(tel.open());
    std::vector<FieldValue> m{FieldValue::of_text("id1", kShop),     FieldValue::of_text("id2", ""),
                              FieldValue::of_text("name", ""),       FieldValue::of_text("mobile", ""),
                              FieldValue::of_text("mail", ""),       FieldValue::of_text("post", ""),
                              FieldValue::of_text("adress1", ""),    FieldValue::of_text("adress2", ""),
                              FieldValue::of_text("note", ""),       FieldValue::of_text("date1", ""),
                              FieldValue::of_text("date2", ""),      FieldValue::of_text("date3", ""),
                              FieldValue::of_number("bounus", 0),    FieldValue::of_number("remake", 0)};
    std::vector<FieldValue> t{FieldValue::of_text("id1", kShop), FieldValue::of_text("id2", ""),
                              FieldValue::of_text("ddd", ""), FieldValue::of_text("tel", ""),
                              FieldValue::of_text("note", "")};
    // Runs over the same indexes as the visits did, and builds id2 the same way, so the rows match
    // up.
    for (long j = 0; j < counts.customers; ++j) {
      const Customer& c = customers[size_t(j)];
      const std::string id2 = digits(j + 1, 6);
      std::string name = surnames[size_t(rnd.below(long(surnames.size())))];
      name += given[size_t(rnd.below(long(given.size())))];
      // About one customer in twenty keeps a single-syllable given name.
      if (!rnd.chance(0.05)) name += given[size_t(rnd.below(long(given.size())))];
      const Area& area = kAreas[size_t(rnd.below(long(kAreas.size())))];
      const size_t area_index = size_t(&area - kAreas.data());
      std::string rest;
      // Six in ten get a flat: the room number is the floor followed by a two-digit door, so floor
      // 12 and door 3 make 1203. The others get a lot number.
      if (rnd.chance(0.6))
        rest = buildings[size_t(rnd.below(long(buildings.size())))] + " " + std::to_string(rnd.between(101, 120)) +
               dong + " " + std::to_string(rnd.between(1, 25)) + digits(rnd.between(1, 4), 2) + ho;
      else
        rest = std::to_string(rnd.between(1, 999)) + "-" + std::to_string(rnd.between(1, 40)) + beonji;
      const int entered = c.date1;
      // Worked out from the day index because old customers have a negative one, for which
      // day_texts has no entry.
      const std::string date1 = day_text(first_day + std::chrono::days(entered));
      // The last settled visit, or the day of registration for somebody who has none; an open
      // visit does not count.
      const std::string date2 = c.last_settled >= 0 ? day_texts[size_t(c.last_settled)] : date1;
      std::string birthday;
      // About three in ten have no birthday and keep an empty text. Days stop at 28, so the date
      // exists in every month.
      if (rnd.chance(0.7))
        birthday = digits(rnd.between(1955, 2008), 4) + "." + digits(rnd.between(1, 12), 2) + "." +
                   digits(rnd.between(1, 28), 2);
      m[1].bytes = id2;
      m[2].bytes = name;
      m[3].bytes = "010-" + digits(rnd.between(2000, 9999), 4) + "-" + digits(rnd.between(0, 9999), 4);
      m[4].bytes = rnd.chance(0.3) ? "guest" + id2 + "@example.com" : "";
      m[5].bytes = area.post;
      m[6].bytes = area_names[area_index];
      m[7].bytes = rest;
      m[8].bytes = "";
      m[9].bytes = date1;
      m[10].bytes = date2;
      m[11].bytes = birthday;
      // Equals stock2 of the customer's last settled visit, or 0 without one, so the customer row
      // agrees with the visit rows.
      m[12].number = double(c.balance);
      SG_TRY(members.add(m));
      t[1].bytes = id2;
      t[2].bytes = area.ddd;
      t[3].bytes = digits(rnd.between(200, 999), 3) + "-" + digits(rnd.between(0, 9999), 4);
      t[4].bytes = rnd.chance(0.5) ? note_home : note_shop;
      SG_TRY(tel.add(t));
    }
    SG_TRY(members.finish());
    SG_TRY(tel.finish());
  }

  // Takes the names as they stand in the order lines, so the staff rows and the lines name the
  // same people.
  SG_TRY(write_staff(o.program_dir, rnd, first_day, day_texts, designer_names));
  SG_TRY(write_expenses(o.program_dir, rnd, first_day));

  const QString ini = QString::fromStdString((fs::path(o.program_dir) / "config.ini").string());
  // Comes last, so a failure here leaves a folder whose tables are already filled.
  if (!ini::write(ini, "ThisShop", "ID", kShop))
    return {Code::io_error, "scalegen: cannot write the shop ID to " + ini.toStdString()};
  // Filled only when every step has succeeded; a caller may pass null when it does not want the
  // counts.
  if (out) *out = counts;
  return {};
}

}  // namespace velmo::scalegen
