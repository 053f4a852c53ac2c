/*
 * Keeps a small text file that names the visit and customer of a settlement in progress, so that
 * an interrupted one can be completed later. begin_settlement() writes it before the rows are
 * stored and end_settlement() removes it afterwards; a file still present marks work that may be
 * half done. finish_settlements() looks for such files and carries the balance and date from the
 * visit row to the customer row. The journal holds just the two keys, so the visit row is the
 * source of the amounts.
 */
#include "datastore/check/settlement_journal.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "datastore/check/fs_util.h"
#include "xbase/io.h"
#include "xbase/table.h"

namespace velmo::dbcheck {

namespace fs = std::filesystem;
using detail::str;
using detail::u8;

namespace {

constexpr const char* kPrefix = "settle";
constexpr const char* kSuffix = ".txt";

// Reads at most 4096 bytes. A complete journal is far smaller: with a 14-character visit key and a
// 12-character customer key it takes 21 + 22 = 43 bytes.
std::string read_all(const std::string& path) {
  auto f = xbase::filesystem().open(path, {false, false, false});
  if (!f.ok()) return {};
  std::string out(4096, '\0');
  size_t got = 0;
  if (!(*f)->read_at(0, out.data(), out.size(), &got).ok()) return {};
  out.resize(got);
  return out;
}

// Gives the text between "key=" and the line end, or the rest of the text when no line end
// follows; a missing key gives an empty string.
std::string value_of(const std::string& text, const std::string& key) {
  const std::string tag = key + "=";
  const size_t at = text.find(tag);
  if (at == std::string::npos) return {};
  const size_t end = text.find('\n', at);
  return text.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
}

// Can be repeated without harm: it sets the customer row to the visit's values instead of adding
// to them, and it removes the journal last. A failure on the way leaves the journal in place for
// another attempt.
xbase::Status finish_one(const std::string& program_dir, const std::string& journal, std::vector<std::string>* done) {
  const std::string text = read_all(journal);
  const std::string visit_key = value_of(text, "visit"), customer_key = value_of(text, "customer");
  if (visit_key.size() != 14 || customer_key.size() != 12) {
    // Cut short while it was written: nothing after it was stored.
    return xbase::filesystem().remove(journal);
  }
  const fs::path root = u8(program_dir);
  auto card_t = xbase::open_table(str(root / "workdata" / "card.dbf"));
  if (!card_t.ok()) return card_t.status();
  auto member_t = xbase::open_table(str(root / "basedata" / "member1.dbf"));
  if (!member_t.ok()) return member_t.status();
  xbase::Status s;
  {
    // The inner block ends both cursors before their tables are closed below.
    xbase::Cursor card(card_t.value()), member(member_t.value());
    // The visit row, by its key, of this customer.
    s = card.set_order("workno");
    if (s.ok()) s = card.seek(visit_key);
    // Several rows may share the 14-character visit key, so the search steps on through them until
    // id1 + id2 matches the customer.
    while (s.ok() && card.found() && !card.eof() && card.key().compare(0, 14, visit_key) == 0 &&
           card.text("id1") + card.text("id2") != customer_key)
      s = card.next();
    // Tested again because the loop also stops at the end of the table, on a different key or on
    // an error.
    const bool on_visit = s.ok() && !card.eof() && card.key().compare(0, 14, visit_key) == 0 &&
                          card.text("id1") + card.text("id2") == customer_key;
    // With `check` below 1, or no matching visit row, the customer row stays as it is and the
    // journal is still removed.
    if (s.ok() && on_visit && card.number("check") >= 1) {
      s = member.set_order("id");
      if (s.ok()) s = member.seek(customer_key);
      if (s.ok() && member.found()) {
        const double balance = card.number("stock2");
        const std::string ymd = card.text("ymd");
        // When both values already match, the customer row had been stored before the stop;
        // nothing is written and no note is added.
        if (member.number("bounus") != balance || member.text("date2") != ymd) {
          s = member.replace({xbase::FieldValue::of_text("date2", ymd), xbase::FieldValue::of_number("bounus", balance)});
          if (s.ok() && done)
            done->push_back("고객 " + customer_key.substr(0, 6) + "-" + customer_key.substr(6) +
                            ": 결재 중에 멈춘 " + visit_key.substr(0, 10) + " 방문의 보너스 잔액 " +
                            std::to_string(long(balance)) + "을(를) 고객자료에 넣었습니다.");
        }
      }
    }
  }
  card_t.value()->close();
  member_t.value()->close();
  if (!s.ok()) return s;
  return xbase::filesystem().remove(journal);
}

}  // namespace

std::string settlement_journal_path(const std::string& program_dir, const std::string& cuser) {
  return str(u8(program_dir) / (kPrefix + cuser + kSuffix));
}

// Writes and syncs the text under a ".new" name, then renames it, so the journal's own name does
// not appear with half its text. A leftover ".new" file is ignored by finish_settlements(), which
// wants names ending in ".txt".
xbase::Status begin_settlement(const std::string& journal, const std::string& visit_key,
                               const std::string& customer_key) {
  xbase::FileSystem& fs = xbase::filesystem();
  const std::string aside = journal + ".new";
  const std::string text = "visit=" + visit_key + "\ncustomer=" + customer_key + "\n";
  {
    xbase::FileOpen how;
    how.create = true;
    how.truncate = true;
    auto f = fs.open(aside, how);
    if (!f.ok()) return f.status();
    xbase::Status s = (*f)->write_at(0, text.data(), text.size());
    if (s.ok()) s = (*f)->sync();
    if (!s.ok()) {
      fs.remove(aside);
      return s;
    }
  }
  return fs.rename(aside, journal);
}

// Call this after both the visit and customer rows are stored; without the journal an interrupted
// settlement can no longer be found.
xbase::Status end_settlement(const std::string& journal) { return xbase::filesystem().remove(journal); }

xbase::Status finish_settlements(const std::string& program_dir, const std::string& cuser,
                                 std::vector<std::string>* done) {
  std::error_code ec;
  xbase::Status first;
  for (const auto& e : fs::directory_iterator(u8(program_dir), ec)) {
    const std::string name = str(e.path().filename());
    // At least one character must stand between prefix and suffix: "settle.txt" has 6 + 4 = 10 and
    // is skipped, "settle1.txt" has 11 and passes. The check also keeps the substr below in range.
    if (name.size() <= std::string(kPrefix).size() + std::string(kSuffix).size()) continue;
    if (name.rfind(kPrefix, 0) != 0 || name.substr(name.size() - 4) != kSuffix) continue;
    // An empty cuser takes in the journals of all users, otherwise just the one of that name.
    if (!cuser.empty() && name != kPrefix + cuser + kSuffix) continue;
    const xbase::Status s = finish_one(program_dir, str(e.path()), done);
    // One failing journal does not stop the others; the first failure is what the caller gets.
    if (!s.ok() && first.ok()) first = s;
  }
  return first;
}

}  // namespace velmo::dbcheck
