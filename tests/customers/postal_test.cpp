// The postal lookup's rules over the shipped postal data: the remembered
// selection, the three lists, the quick search, the desk's changes to the
// quick-search rows and corrections of the codes.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

#include "customer_folder.h"
#include "customers/postal_lookup.h"
#include "shell/config_rows_table.h"

using namespace velmo;
using namespace velmo::testing;
using Level = PostalLookup::Level;
using Source = PostalLookup::Source;

namespace {

// Keeps the order in which the lookup lists its entries, so the sorting checks below see that
// order untouched.
QStringList names(const PostalLookup& p, Level level) {
  QStringList out;
  for (const PostalEntry& e : p.list(level)) out << e.name;
  return out;
}

// A null entry means nothing is selected at that level. It becomes a null QString, which compares
// equal to an empty one.
QString selected(const PostalLookup& p, Level level) {
  const PostalEntry* e = p.selected(level);
  return e ? e->name : QString();
}

// The addresses the quick-search cursor shows.
QStringList quick_rows(xbase::Cursor& c) {
  // This walks the shared cursor, so a filter set by a quick search limits the rows seen here.
  QStringList out;
  // The walk ends past the last row, so the position is put back. The lookup and later field()
  // checks read the current row of this same cursor. A record number of 0 means there is no row to
  // return to.
  const uint32_t was = c.recno();
  for (c.first(); !c.eof(); c.next()) out << field(c, "adress");
  if (was) c.go(was);
  return out;
}

int all_quick_rows(CustomerFolder& f) {
  // A cursor of its own on the same table ignores the shared cursor's filter and leaves its
  // position alone. The count therefore covers the whole table even while a search shows only one
  // row.
  xbase::Cursor c(f.adposddd->table_ptr());
  int n = 0;
  for (c.first(); !c.eof(); c.next()) ++n;
  return n;
}

}  // namespace

TEST(PostalLookup, a_fresh_installation_creates_the_memory_rows_and_selects_the_first_codes) {
  CustomerFolder f;
  TableConfigRows rows(*f.config);
  // Nothing is stored yet, so the four rows asserted after open() can only come from open()
  // itself.
  ASSERT_FALSE(rows.postal_row(1));
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  ASSERT_TRUE(rows.postal_row(1) && rows.postal_row(2) && rows.postal_row(3) && rows.postal_row(4));
  // Codes are stored right-aligned in a fixed width, two characters for province and district and
  // three for town. Code 1 is thus " 1" in rows 1 and 2 but "  1" in row 3. Row 4 belongs to the
  // quick search and starts with an empty text.
  EXPECT_EQ(rows.postal_row(1)->item2, QString(" 1"));
  EXPECT_EQ(rows.postal_row(2)->item2, QString(" 1"));
  EXPECT_EQ(rows.postal_row(3)->item2, QString("  1"));
  EXPECT_EQ(rows.postal_row(4)->itemdct, QString());
  EXPECT_EQ(selected(p, Level::province), QString("서울특별시"));
  EXPECT_EQ(selected(p, Level::district), QString("종로구"));
  EXPECT_EQ(selected(p, Level::town), QString("청운동"));
  EXPECT_EQ(p.postal_box(), QString("03047"));
  EXPECT_EQ(p.area_box(), QString("02"));
  EXPECT_EQ(p.source(), Source::quick);
  EXPECT_FALSE(p.quick_searched());
  EXPECT_EQ(quick_rows(*f.adposddd).size(), all_quick_rows(f));  // every row until a search runs
  EXPECT_EQ(p.add_tip(), QString("위의 서울특별시.종로구.청운동 항목을 간략찾기에 추가합니다."));
}

TEST(PostalLookup, lists_are_sorted_by_name_and_hold_the_levels_under_the_selection) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  const QStringList provinces = names(p, Level::province);
  EXPECT_EQ(provinces.size(), 17);
  // The names are sorted by their CP949 bytes. Comparing the QStrings directly would go by UTF-16
  // units, which can order some syllables differently.
  EXPECT_TRUE(std::is_sorted(provinces.begin(), provinces.end(), [](const QString& a, const QString& b) {
    return cp949::to_std(a) < cp949::to_std(b);
  }));
  EXPECT_EQ(provinces.front(), QString("강원특별자치도"));
  // The first province is selected after opening, so its 종로구 is listed and 수원시, a district of 경기도,
  // is not.
  EXPECT_TRUE(names(p, Level::district).contains("종로구"));
  EXPECT_FALSE(names(p, Level::district).contains("수원시"));
  EXPECT_TRUE(names(p, Level::town).contains("삼청동"));
  EXPECT_FALSE(names(p, Level::town).contains("태평로1가"));  // 중구's
  const QStringList towns = names(p, Level::town);
  EXPECT_TRUE(std::is_sorted(towns.begin(), towns.end(), [](const QString& a, const QString& b) {
    return cp949::to_std(a) < cp949::to_std(b);
  }));
}

TEST(PostalLookup, choosing_a_province_takes_its_first_district_and_town_and_remembers_them) {
  CustomerFolder f;
  // The rows outlive the lookup in the inner block, so the second lookup can know the selection
  // only from what was stored in them.
  settings::MemoryConfigRows rows;
  {
    PostalLookup p(*f.posddds, *f.adposddd, rows);
    ASSERT_TRUE(p.open().ok());
    // Choosing one level resets the levels below it, and the two code boxes then follow the town
    // that was selected automatically.
    ASSERT_TRUE(p.choose(Level::province, "부산광역시"));
    EXPECT_EQ(selected(p, Level::district), QString("중구"));  // first in id order, not by name
    EXPECT_EQ(selected(p, Level::town), QString("중앙동"));
    EXPECT_EQ(p.postal_box(), QString("48939"));
    EXPECT_EQ(p.area_box(), QString("051"));
    ASSERT_TRUE(p.choose(Level::district, "동래구"));
    ASSERT_TRUE(p.choose(Level::town, "사직동"));
    EXPECT_EQ(p.postal_box(), QString("47862"));
    EXPECT_EQ(p.lists_address(), QString("부산광역시 동래구 사직동"));
    // A refused choice returns false and must leave the present town selected, not clear it.
    EXPECT_FALSE(p.choose(Level::town, "청운동"));  // not under this district
    EXPECT_EQ(selected(p, Level::town), QString("사직동"));
  }
  // These are the codes of 부산광역시, 동래구 and 사직동, padded on the left as on a fresh installation. The
  // lookup was never closed explicitly.
  EXPECT_EQ(rows.postal_row(1)->item2, QString(" 2"));
  EXPECT_EQ(rows.postal_row(2)->item2, QString(" 6"));
  EXPECT_EQ(rows.postal_row(3)->item2, QString("  3"));
  PostalLookup again(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(again.open().ok());
  EXPECT_EQ(again.lists_address(), QString("부산광역시 동래구 사직동"));

  // A province alone: the next opening shows the district that was shown.
  ASSERT_TRUE(again.choose(Level::province, "경기도"));
  // The second lookup is still alive and not closed here, so its choice must already have reached
  // the rows when choose() returned.
  PostalLookup third(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(third.open().ok());
  // The town's name is taken from the lookup because only the province and the district are fixed
  // by this check.
  EXPECT_EQ(third.lists_address(), QString("경기도 수원시 ") + selected(third, Level::town));
  EXPECT_EQ(selected(third, Level::district), QString("수원시"));
}

TEST(PostalLookup, remembered_codes_that_no_longer_exist_fall_back_to_the_first_of_their_list) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  // Province 2 exists, but district 39 and town 999 do not. The province is kept, and the fallback
  // starts at the district: its first one, then that district's first town.
  rows.set_postal_row(1, {" 2", {}, {}});
  rows.set_postal_row(2, {"39", {}, {}});
  rows.set_postal_row(3, {"999", {}, {}});
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  EXPECT_EQ(p.lists_address(), QString("부산광역시 중구 중앙동"));
  // Now the province is unknown as well, so everything falls back to the same selection as on a
  // fresh installation. The second open() on the same object has to read the rows again.
  rows.set_postal_row(1, {"99", {}, {}});
  ASSERT_TRUE(p.open().ok());
  EXPECT_EQ(p.lists_address(), QString("서울특별시 종로구 청운동"));
}

TEST(PostalLookup, a_district_without_towns_leaves_the_boxes_blank) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  ASSERT_TRUE(p.choose(Level::province, "부산광역시"));
  // The choice succeeds although the district has no towns. The town level is then empty, and the
  // address ends after the district without a trailing blank.
  ASSERT_TRUE(p.choose(Level::district, "서구"));
  EXPECT_TRUE(p.list(Level::town).empty());
  EXPECT_EQ(p.postal_box(), QString());
  EXPECT_EQ(p.area_box(), QString());
  EXPECT_EQ(p.lists_address(), QString("부산광역시 서구"));
  p.set_source(Source::lists);
  EXPECT_EQ(p.confirmed().adress1, QString());  // no town: nothing to confirm
  EXPECT_TRUE(p.correct_postal("12345").ok());  // no town row: nothing to correct
}

TEST(PostalLookup, the_quick_search_wants_every_word_in_any_order_and_any_letter_case) {
  // An empty list of found rows also means that quick_search() must return false.
  struct Case {
    QString text;
    QStringList found;
  };
  const Case cases[] = {
      {"청운동", {"서울특별시 종로구 청운동"}},
      {"청운동 종로구", {"서울특별시 종로구 청운동"}},
      {"  종로구 청운동 ", {"서울특별시 종로구 청운동"}},  // trimmed first
      {"사직동 부산", {"부산광역시 동래구 사직동"}},
      {"n서울타워 중구", {"서울특별시 중구 N서울타워"}},
      {"중구 N서울타워", {"서울특별시 중구 N서울타워"}},
      {"종로구  청운동", {}},  // two blanks: an empty word
      {"청운동 부산", {}},
      {"", {}},
  };
  CustomerFolder f;
  // The shipped rows are joined by one with a Latin capital, so that "n서울타워" can show that letter
  // case is ignored.
  Put(*f.adposddd).t("posnum", "04628").t("ddd", "02").t("adress", "서울특별시 중구 N서울타워");
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  // All cases run on one lookup, so each search must replace the filter of the one before. If
  // searches narrowed each other, a case after an empty result would find nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(p.quick_search(c.text), !c.found.isEmpty());
    EXPECT_EQ(quick_rows(*f.adposddd), c.found);
    EXPECT_EQ(p.source(), Source::quick);
    // The text is remembered after failed searches too. Only the outer blanks are removed; the
    // double blank inside "종로구  청운동" stays.
    EXPECT_EQ(rows.postal_row(4)->itemdct, c.text.trimmed());
  }
  ASSERT_TRUE(p.quick_search("사직동"));
  EXPECT_EQ(quick_rows(*f.adposddd).size(), 2);
  // Both addresses holding 사직동 are found. The code 03173 sorts before 47862, so its row becomes
  // the current one and fills the box.
  EXPECT_EQ(p.postal_box(), QString("03173"));  // the first row in postal-code order
}

TEST(PostalLookup, the_last_quick_search_runs_again_at_the_next_opening) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  {
    PostalLookup p(*f.posddds, *f.adposddd, rows);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.quick_search("동래구 사직동"));
  }
  // The filter of the first lookup is still on the shared cursor. Clearing it ensures that the
  // limited rows seen below come from the new open().
  f.adposddd->clear_filter();
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  EXPECT_TRUE(p.quick_searched());
  EXPECT_EQ(p.quick_text(), QString("동래구 사직동"));
  EXPECT_EQ(quick_rows(*f.adposddd), QStringList({"부산광역시 동래구 사직동"}));
  // The boxes show the row that a confirmation would take.
  EXPECT_EQ(p.postal_box(), QString("47862"));
  EXPECT_EQ(p.area_box(), QString("051"));
  EXPECT_EQ(p.confirmed().adress1, QString("부산광역시 동래구 사직동"));
  EXPECT_EQ(p.confirmed().post, QString("47862"));
  p.close();
  // Closing stores the postal code of the current quick row next to the search text.
  EXPECT_EQ(rows.postal_row(4)->itemid, QString("47862"));
  EXPECT_EQ(rows.postal_row(4)->itemdct, QString("동래구 사직동"));
}

TEST(PostalLookup, copy_delete_and_add_change_the_quick_search_rows) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  const int before = all_quick_rows(f);
  ASSERT_TRUE(p.quick_search("청운동"));
  EXPECT_EQ(p.copy_tip(), QString("간략찾기 서울특별시 종로구 청운동 항목을 하나 더 만듭니다."));
  EXPECT_EQ(p.delete_tip(), QString("간략찾기 서울특별시 종로구 청운동 항목을 삭제합니다."));
  EXPECT_EQ(p.delete_question(), QString("(서울특별시 종로구 청운동) 항목을 삭제할까요?"));
  // The copy has the same address, so it passes the active filter and two equal rows show. The
  // codes are copied along with the address.
  ASSERT_TRUE(p.copy_row().ok());
  EXPECT_EQ(quick_rows(*f.adposddd), QStringList({"서울특별시 종로구 청운동", "서울특별시 종로구 청운동"}));
  EXPECT_EQ(field(*f.adposddd, "posnum"), QString("03047"));
  EXPECT_EQ(field(*f.adposddd, "ddd"), QString("02"));
  EXPECT_EQ(all_quick_rows(f), before + 1);
  // Only the current row goes. The table is back to its earlier count, and one of the two equal
  // rows still matches the search.
  ASSERT_TRUE(p.delete_row().ok());
  EXPECT_EQ(all_quick_rows(f), before);
  EXPECT_EQ(quick_rows(*f.adposddd).size(), 1);

  // The lists' selection with the boxes' codes, as typed there.
  ASSERT_TRUE(p.choose(Level::province, "부산광역시"));
  ASSERT_TRUE(p.choose(Level::district, "동래구"));
  ASSERT_TRUE(p.choose(Level::town, "온천동"));
  // The source must be set to the lists first, so that the area code typed next corrects the
  // town's row and not the current quick row.
  p.set_source(Source::lists);
  ASSERT_TRUE(p.correct_area("0510").ok());
  ASSERT_TRUE(p.add_to_quick().ok());
  // The cursor stands on the added row, even though its address does not contain 청운동, the last
  // text searched for. The area code is the corrected 0510, not a value looked up anew.
  EXPECT_EQ(field(*f.adposddd, "adress"), QString("부산광역시 동래구 온천동"));
  EXPECT_EQ(field(*f.adposddd, "posnum"), QString("47728"));
  EXPECT_EQ(field(*f.adposddd, "ddd"), QString("0510"));
  EXPECT_EQ(all_quick_rows(f), before + 1);
}

TEST(PostalLookup, corrections_go_into_the_row_the_codes_came_from) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  // The record number is kept so that the town's row can be read back later, whatever the lookup
  // has selected by then.
  const uint32_t town = p.selected(Level::town)->recno;

  p.set_source(Source::lists);
  ASSERT_TRUE(p.correct_postal("03048").ok());
  ASSERT_TRUE(p.correct_area("021").ok());
  // A separate cursor reads the stored row without moving the one the lookup works with.
  xbase::Cursor s(f.posddds->table_ptr());
  s.go(town);
  EXPECT_EQ(field(s, "posnum"), QString("03048"));
  EXPECT_EQ(field(s, "ddd"), QString("021"));
  EXPECT_EQ(p.confirmed().post, QString("03048"));
  ASSERT_TRUE(p.quick_search("종로구 청운동"));
  EXPECT_EQ(field(*f.adposddd, "posnum"), QString("03047"));  // the quick row is its own

  // The search made the quick rows the source again, so without another set_source() this
  // correction goes to the quick row. The town's row keeps 03048 from the earlier correction.
  ASSERT_TRUE(p.correct_postal("03049").ok());
  EXPECT_EQ(field(*f.adposddd, "posnum"), QString("03049"));
  s.go(town);
  EXPECT_EQ(field(s, "posnum"), QString("03048"));
}

TEST(PostalLookup, what_confirming_hands_over_depends_on_the_source) {
  CustomerFolder f;
  settings::MemoryConfigRows rows;
  PostalLookup p(*f.posddds, *f.adposddd, rows);
  ASSERT_TRUE(p.open().ok());
  ASSERT_TRUE(p.choose(Level::province, "경기도"));
  p.set_source(Source::lists);
  const PostalLookup::Confirmed lists = p.confirmed();
  EXPECT_EQ(lists.adress1, QString("경기도 수원시 ") + selected(p, Level::town));
  EXPECT_EQ(lists.ddd, QString("031"));
  // The failed search still switches the source to the quick rows. The result is therefore empty,
  // although 경기도 remains selected in the lists.
  ASSERT_FALSE(p.quick_search("없는동네"));
  const PostalLookup::Confirmed none = p.confirmed();
  EXPECT_EQ(none.adress1, QString());  // no row to take an address from
}
