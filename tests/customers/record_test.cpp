// The customer record's rules over a real program folder: the first
// telephone row, writes cut to byte widths, the birthday, and writes that
// stay on the record's customer.
#include <gtest/gtest.h>

#include "customer_folder.h"
#include "customers/customer_record.h"
#include "customers/text_match.h"

using namespace velmo;
using namespace velmo::testing;
using Box = CustomerRecord::Box;

namespace {

// Counts through its own cursor, so a filter that a record left on the shared telephone cursor
// hides no row. Both keys must match, because customer numbers are only compared within a shop.
int tel_rows_of(xbase::Cursor& tel, const QString& shop, const QString& number) {
  xbase::Cursor c(tel.table_ptr());
  int n = 0;
  for (c.first(); !c.eof(); c.next())
    if (field(c, "id1") == shop && field(c, "id2") == number) ++n;
  return n;
}

}  // namespace

TEST(CustomerRecord, a_customer_without_telephone_row_gets_one_at_opening_and_only_one) {
  CustomerFolder f;
  add_customer(*f.member1, "000123", "000045", "김철수");
  // The second customer shows that opening a record adds a row for the current customer alone.
  add_customer(*f.member1, "000123", "000046", "박영희");
  go_customer(*f.member1, "000123", "000045");
  {
    CustomerRecord r(*f.member1, *f.tel);
    ASSERT_TRUE(r.open().ok());
    EXPECT_EQ(r.caption(), QString("000123-000045상세정보"));
    EXPECT_NE(r.tel_recno(), 0u);
    EXPECT_EQ(r.value(Box::tel), QString());
  }
  // Nothing was typed: the row is there all the same, with the key.
  EXPECT_EQ(tel_rows_of(*f.tel, "000123", "000045"), 1);
  EXPECT_EQ(tel_rows_of(*f.tel, "000123", "000046"), 0);
  // The record takes its customer from the cursor's current row at opening, so the cursor is
  // placed explicitly before the second record.
  go_customer(*f.member1, "000123", "000045");
  CustomerRecord again(*f.member1, *f.tel);
  ASSERT_TRUE(again.open().ok());
  EXPECT_EQ(tel_rows_of(*f.tel, "000123", "000045"), 1);
}

TEST(CustomerRecord, shows_and_edits_the_first_telephone_row_in_table_order) {
  CustomerFolder f;
  add_customer(*f.member1, "000001", "000007", "이순신");
  // Rows are appended in this order, giving record 1 to the other customer and records 2 and 3 to
  // this one. The first row of this customer is thus not the first of the table.
  add_tel(*f.tel, "000001", "000008", "051", "555-0000");  // another customer
  add_tel(*f.tel, "000001", "000007", "02", "123-4567");
  add_tel(*f.tel, "000001", "000007", "031", "999-0000");
  go_customer(*f.member1, "000001", "000007");
  CustomerRecord r(*f.member1, *f.tel);
  ASSERT_TRUE(r.open().ok());
  EXPECT_EQ(r.value(Box::ddd), QString("02"));
  EXPECT_EQ(r.value(Box::tel), QString("123-4567"));
  ASSERT_TRUE(r.write(Box::tel, "765-4321").ok());
  xbase::Cursor c(f.tel->table_ptr());
  // Record 2 takes the edit, and record 3, the same customer's second telephone row, must stay as
  // it was.
  c.go(2);
  EXPECT_EQ(field(c, "tel"), QString("765-4321"));
  c.go(3);
  EXPECT_EQ(field(c, "tel"), QString("999-0000"));
  // The shared telephone cursor is left limited to the customer.
  int seen = 0;
  for (f.tel->first(); !f.tel->eof(); f.tel->next()) ++seen;
  EXPECT_EQ(seen, 2);
}

TEST(CustomerRecord, entries_are_stored_as_typed_and_cut_to_the_field_without_splitting_a_syllable) {
  struct Case {
    Box box;
    QString typed;
    QString stored;
  };
  // In CP949 a Hangul syllable takes two bytes and an ASCII character one. "A가나다라마" is 1 + 5 × 2 =
  // 11 bytes; cutting at 10 would halve 마, so 9 bytes are kept. The note holds 50 bytes, so 25 of
  // 26 syllables fit.
  const Case cases[] = {
      {Box::name, "홍길동", "홍길동"},
      {Box::name, "가나다라마바", "가나다라마"},          // 12 bytes into 10
      {Box::name, "A가나다라마", "A가나다라"},            // 11 bytes: the last syllable would split
      {Box::mobile, "010-1234-56789", "010-1234-5678"},  // 13 bytes
      {Box::ddd, "0312", "031"},                          // 3 bytes in the telephone row
      {Box::post, "03047-12", "03047-1"},
      {Box::note, QString(26, QChar(0xAC00)), QString(25, QChar(0xAC00))},
      {Box::mail, "  kim@example.com", "  kim@example.com"},  // as typed, leading blanks too
  };
  CustomerFolder f;
  add_customer(*f.member1, "000001", "000001", "");
  go_customer(*f.member1, "000001", "000001");
  CustomerRecord r(*f.member1, *f.tel);
  ASSERT_TRUE(r.open().ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ASSERT_TRUE(r.write(c.box, c.typed).ok());
    EXPECT_EQ(r.value(c.box), c.stored);
    // Some boxes belong to the telephone row and the others to the customer row, so in_tel()
    // decides which cursor holds the stored bytes.
    xbase::Cursor& row = CustomerRecord::in_tel(c.box) ? *f.tel : *f.member1;
    const std::string raw = row.text(CustomerRecord::field_of(c.box));
    // Whole characters only: the stored bytes decode without a broken one.
    EXPECT_FALSE(cp949::decode(raw).contains(QChar(0xFFFD)));
  }
}

TEST(CustomerRecord, the_birthday_is_written_only_when_changed_and_can_be_cleared) {
  CustomerFolder f;
  add_customer(*f.member1, "000001", "000001", "김");
  Put(*f.member1).t("id1", "000001").t("id2", "000002").t("name", "박").t("date3", "1990.12.31");

  go_customer(*f.member1, "000001", "000001");
  CustomerRecord none(*f.member1, *f.tel);
  ASSERT_TRUE(none.open().ok());
  EXPECT_FALSE(none.has_birthday());
  EXPECT_FALSE(none.birthday().isValid());  // shown empty, not as today
  // A separate cursor on the customer's record shows the raw field, which value() or birthday()
  // could present differently.
  xbase::Cursor c(f.member1->table_ptr());
  c.go(none.customer_recno());
  EXPECT_EQ(c.text("date3"), std::string(10, ' '));  // opening left it blank
  ASSERT_TRUE(none.set_birthday(QDate(1985, 3, 7)).ok());
  // The date is stored as text with zero-padded month and day, so 7 March 1985 fills all ten
  // bytes.
  EXPECT_EQ(c.text("date3"), "1985.03.07");
  // An invalid QDate stands for a cleared box and is written as ten blanks, the same state as a
  // birthday never entered.
  ASSERT_TRUE(none.set_birthday(QDate()).ok());  // the box was cleared
  EXPECT_EQ(c.text("date3"), std::string(10, ' '));

  go_customer(*f.member1, "000001", "000002");
  CustomerRecord some(*f.member1, *f.tel);
  ASSERT_TRUE(some.open().ok());
  EXPECT_EQ(some.birthday(), QDate(1990, 12, 31));
}

TEST(CustomerRecord, writes_stay_on_the_records_customer_when_the_shared_cursors_move) {
  CustomerFolder f;
  add_customer(*f.member1, "000001", "000001", "김철수");
  add_customer(*f.member1, "000001", "000002", "박영희");
  add_tel(*f.tel, "000001", "000002", "02", "111-1111");
  go_customer(*f.member1, "000001", "000001");
  CustomerRecord r(*f.member1, *f.tel);
  ASSERT_TRUE(r.open().ok());
  // Another window moves both shared cursors elsewhere.
  go_customer(*f.member1, "000001", "000002");
  // Dropping the filter and going to the first row puts the telephone cursor on the other
  // customer's row, so a write through its current position would change 111-1111.
  f.tel->clear_filter();
  f.tel->first();
  ASSERT_TRUE(r.write(Box::name, "김철수2").ok());
  ASSERT_TRUE(r.write(Box::tel, "222-2222").ok());
  // One call writes to both tables: the postal code and address go to the customer row, the area
  // code to the telephone row.
  ASSERT_TRUE(r.set_address("03047", "02", "서울특별시 종로구 청운동").ok());
  // The shared cursors must still stand on the other customer after the writes, with that
  // customer's values unchanged.
  EXPECT_EQ(field(*f.member1, "name"), QString("박영희"));
  EXPECT_EQ(field(*f.tel, "tel"), QString("111-1111"));
  go_customer(*f.member1, "000001", "000001");
  EXPECT_EQ(field(*f.member1, "name"), QString("김철수2"));
  EXPECT_EQ(field(*f.member1, "post"), QString("03047"));
  EXPECT_EQ(field(*f.member1, "adress1"), QString("서울특별시 종로구 청운동"));
  EXPECT_EQ(r.value(Box::tel), QString("222-2222"));
  EXPECT_EQ(r.value(Box::ddd), QString("02"));
}

TEST(CustomerRecord, without_a_current_customer_nothing_is_appended_or_written) {
  CustomerFolder f;
  add_customer(*f.member1, "000001", "000001", "김철수");
  // The failed search leaves the cursor at the end of the table, where there is no current row to
  // take a customer from.
  f.member1->seek("999999");  // a search that found nobody
  ASSERT_TRUE(f.member1->eof());
  CustomerRecord r(*f.member1, *f.tel);
  // Opening succeeds without a customer. The caption keeps its dash between two empty numbers, and
  // later writes report failure.
  ASSERT_TRUE(r.open().ok());
  EXPECT_FALSE(r.has_customer());
  EXPECT_EQ(r.caption(), QString("-상세정보"));
  EXPECT_EQ(r.value(Box::name), QString());
  EXPECT_FALSE(r.write(Box::name, "누구").ok());
  EXPECT_FALSE(r.set_birthday(QDate(2000, 1, 1)).ok());
  // Counting the whole table shows that opening appended no telephone row with an empty key, as it
  // would for a customer lacking one.
  auto n = f.tel->table().record_count();
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 0u);
  go_customer(*f.member1, "000001", "000001");
  EXPECT_EQ(field(*f.member1, "name"), QString("김철수"));
}

// Boxes holding only blanks count as blank. A value in any one of the three is enough to keep the
// lookup from being due.
TEST(CustomerRecord, the_postal_lookup_is_due_only_when_all_three_boxes_are_blank) {
  EXPECT_TRUE(CustomerRecord::postal_lookup_due("", "", ""));
  EXPECT_TRUE(CustomerRecord::postal_lookup_due("  ", " ", ""));
  EXPECT_FALSE(CustomerRecord::postal_lookup_due("02", "", ""));
  EXPECT_FALSE(CustomerRecord::postal_lookup_due("", "03047", ""));
  EXPECT_FALSE(CustomerRecord::postal_lookup_due("", "", "서울"));
}

TEST(TextMatch, matches_start_on_characters_and_an_empty_word_matches_nothing) {
  struct Case {
    QString stored;
    QString needle;
    bool found;
  };
  const Case cases[] = {
      {"010-1234-5678", "1234", true},
      {"010-1234-5678", "5678", true},
      {"010-1234-5678", "", false},
      {"서울특별시 종로구", "종로", true},
      // 같 is B0 B0 and 、 is A1 A2: the bytes B0 A1 in between are 가, but no
      // character of the text.
      {"같、", "가", false},
      {"가같", "가", true},
      {"abc", "abcd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.stored + " / " + c.needle).toStdString());
    // Both texts are searched as CP949 bytes, so the search must advance by whole characters: two
    // bytes past a Hangul syllable, one past an ASCII character. "가같" is B0 A1 B0 B0, and 가
    // matches at its start.
    EXPECT_EQ(contains_text(cp949::to_std(c.stored), cp949::to_std(c.needle)), c.found);
  }
}
