// The customer search's rules: the four searches with their tables and
// columns, the telephone relation, grid edits and what closing leaves.
#include <gtest/gtest.h>

#include <QStringList>

#include "customer_folder.h"
#include "customers/customer_search.h"

using namespace velmo;
using namespace velmo::testing;
using Kind = CustomerSearch::Kind;

namespace {

struct Register {
  CustomerFolder f;
  Register() {
    // Two shops; names in no particular stored order.
    add_customer(*f.member1, "000001", "000003", "박영희", "010-9999-1234");
    add_customer(*f.member1, "000001", "000001", "김철수", "010-1234-5678");
    add_customer(*f.member1, "000777", "000005", "김민지", "011-555-1234");
    add_customer(*f.member1, "000001", "000002", "이순신", "");
    go_customer(*f.member1, "000001", "000001");
    must(f.member1->set_text("adress1", cp949::pad(cp949::to_std("서울특별시 종로구 청운동"), 50)), "adress1");
    must(f.member1->set_text("adress2", cp949::pad(cp949::to_std("12-3"), 50)), "adress2");
    add_tel(*f.tel, "000001", "000001", "02", "123-4567");
    add_tel(*f.tel, "000001", "000002", "031", "555-0000");
    add_tel(*f.tel, "000001", "000001", "02", "123-9999");
    add_tel(*f.tel, "000777", "000005", "051", "777-1230");
  }
};

// What the grid shows, column by column, row by row.
QStringList shown(CustomerSearch& s, xbase::Cursor& member1, int column) {
  SearchModel m(s, member1);
  QStringList out;
  for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, column)).toString();
  return out;
}

QStringList headers(CustomerSearch& s, xbase::Cursor& member1) {
  SearchModel m(s, member1);
  return {m.headerData(0, Qt::Horizontal).toString(), m.headerData(1, Qt::Horizontal).toString()};
}

}  // namespace

TEST(CustomerSearch, opening_lists_every_customer_of_every_shop_in_name_order) {
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  EXPECT_EQ(shown(s, *g.f.member1, 0), QStringList({"김민지", "김철수", "박영희", "이순신"}));
  EXPECT_EQ(shown(s, *g.f.member1, 1), QStringList({"011-555-1234", "010-1234-5678", "010-9999-1234", ""}));
  EXPECT_EQ(headers(s, *g.f.member1), QStringList({"성명", "H.P 번호"}));
}

TEST(CustomerSearch, a_name_search_stands_on_the_first_name_that_equals_or_follows_the_text) {
  struct Case {
    QString typed;
    QString lands_on;  // empty: on no customer
  };
  const Case cases[] = {
      {"김", "김민지"},     // a family name: the first who has it
      {" 김철 ", "김철수"},  // trimmed first
      {"나", "박영희"},     // nobody: the next name in order
      {"이순신", "이순신"},
      {"힣", ""},          // after every name
  };
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ASSERT_TRUE(s.search(Kind::name, c.typed).ok());
    EXPECT_EQ(shown(s, *g.f.member1, 0).size(), 4);  // no filter: everyone stays listed
    if (c.lands_on.isEmpty()) {
      EXPECT_TRUE(g.f.member1->eof());
      EXPECT_TRUE(s.choice().none());
    } else {
      EXPECT_EQ(field(*g.f.member1, "name"), c.lands_on);
    }
  }
  EXPECT_EQ(headers(s, *g.f.member1), QStringList({"성명", "H.P"}));
}

TEST(CustomerSearch, mobile_and_address_searches_select_customers_containing_the_text) {
  struct Case {
    Kind kind;
    QString typed;
    QStringList names;
    QString second_header;
  };
  const Case cases[] = {
      {Kind::mobile, "1234", {"김민지", "김철수", "박영희"}, "H.P"},  // anywhere in the number, every shop
      {Kind::mobile, "010-1", {"김철수"}, "H.P"},
      {Kind::mobile, "", {}, "H.P"},
      {Kind::mobile, "   ", {}, "H.P"},
      {Kind::address, "종로구", {"김철수"}, "주소"},
      {Kind::address, "12-3", {"김철수"}, "주소"},  // in the second line
      {Kind::address, "", {}, "주소"},
      {Kind::address, "부산", {}, "주소"},
  };
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ASSERT_TRUE(s.search(c.kind, c.typed).ok());
    EXPECT_EQ(shown(s, *g.f.member1, 0), c.names);
    EXPECT_EQ(headers(s, *g.f.member1), QStringList({"성명", c.second_header}));
    EXPECT_EQ(s.choice().none(), c.names.isEmpty());
  }
  ASSERT_TRUE(s.search(Kind::address, "청운동").ok());
  // The two lines, each trimmed, joined.
  EXPECT_EQ(shown(s, *g.f.member1, 1), QStringList({"서울특별시 종로구 청운동12-3"}));
}

TEST(CustomerSearch, a_telephone_search_lists_each_matching_row_with_its_customer) {
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  // An earlier mobile search left a filter on member1: the telephone search
  // must still name every row's customer.
  ASSERT_TRUE(s.search(Kind::mobile, "9999").ok());
  ASSERT_TRUE(s.search(Kind::telephone, "123").ok());
  EXPECT_EQ(&s.shown(), &*g.f.tel);
  EXPECT_EQ(headers(s, *g.f.member1), QStringList({"성명", "Tel"}));
  EXPECT_EQ(shown(s, *g.f.member1, 0), QStringList({"김철수", "김철수", "김민지"}));
  EXPECT_EQ(shown(s, *g.f.member1, 1), QStringList({"123-4567", "123-9999", "777-1230"}));
  // The first row's customer is current; moving on moves member1 along.
  EXPECT_EQ(field(*g.f.member1, "name"), QString("김철수"));
  SearchModel m(s, *g.f.member1);
  ASSERT_TRUE(m.make_current(2));
  ASSERT_TRUE(s.follow().ok());
  const CustomerSearch::Choice c = s.choice();
  EXPECT_EQ(c.shop, QString("000777"));  // another shop's customer under its own shop ID
  EXPECT_EQ(c.number, QString("000005"));

  ASSERT_TRUE(s.search(Kind::telephone, "").ok());
  EXPECT_TRUE(shown(s, *g.f.member1, 0).isEmpty());
  EXPECT_TRUE(s.choice().none());
}

TEST(CustomerSearch, grid_edits_write_through_at_once) {
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  {
    SearchModel m(s, *g.f.member1);
    ASSERT_TRUE(m.setData(m.index(3, 0), QString("이순신장군님")));  // cut to 10 bytes
    ASSERT_TRUE(m.setData(m.index(3, 1), QString("010-2222-3333")));
  }
  go_customer(*g.f.member1, "000001", "000002");
  EXPECT_EQ(field(*g.f.member1, "name"), QString("이순신장군"));
  EXPECT_EQ(field(*g.f.member1, "mobile"), QString("010-2222-3333"));

  // Beside a telephone row the name is the customer's: editing it renames
  // the customer, and both of the customer's rows show the new name.
  ASSERT_TRUE(s.search(Kind::telephone, "123-").ok());
  SearchModel m(s, *g.f.member1);
  ASSERT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
  ASSERT_TRUE(m.setData(m.index(0, 0), QString("김철호")));
  EXPECT_EQ(m.data(m.index(1, 0)).toString(), QString("김철호"));
  ASSERT_TRUE(m.setData(m.index(1, 1), QString("123-0000")));
  go_customer(*g.f.member1, "000001", "000001");
  EXPECT_EQ(field(*g.f.member1, "name"), QString("김철호"));
  xbase::Cursor t(g.f.tel->table_ptr());
  t.go(3);
  EXPECT_EQ(field(t, "tel"), QString("123-0000"));

  // The joined address is shown only.
  ASSERT_TRUE(s.search(Kind::address, "청운동").ok());
  SearchModel a(s, *g.f.member1);
  EXPECT_FALSE(a.flags(a.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_FALSE(a.setData(a.index(0, 1), QString("다른 주소")));
}

TEST(CustomerSearch, closing_takes_the_filters_away_and_puts_member1_back_in_order_id) {
  Register g;
  CustomerSearch s(*g.f.member1, *g.f.tel);
  ASSERT_TRUE(s.open().ok());
  ASSERT_TRUE(s.search(Kind::telephone, "555").ok());
  ASSERT_TRUE(s.search(Kind::mobile, "010-1234").ok());
  const CustomerSearch::Choice c = s.choice();
  ASSERT_TRUE(s.close().ok());
  EXPECT_EQ(c.number, QString("000001"));
  EXPECT_EQ(g.f.member1->order(), std::string("ID"));
  EXPECT_EQ(field(*g.f.member1, "id2"), QString("000001"));  // still on the choice
  int customers = 0, phones = 0;
  for (g.f.member1->first(); !g.f.member1->eof(); g.f.member1->next()) ++customers;
  for (g.f.tel->first(); !g.f.tel->eof(); g.f.tel->next()) ++phones;
  EXPECT_EQ(customers, 4);
  EXPECT_EQ(phones, 4);
}
