// The rules of the postal code and address lookup `posddd`.
//
// Three lists over `posddds` (province, district, town; each row's place in
// the levels is its `id`, see below) and a quick search over the flat
// address rows of `adposddd`, which the desk extends by copying, deleting
// and adding rows. The lookup yields a postal code, an area code (DDD) and
// an address line for the customer record.
//
// `id` of a posddds row, codes right-aligned in their width:
//   province  "  " + province(2) + "   "
//   district  province(2) + "  " + district(2) + " "
//   town      province(2) + district(2) + town(3)
// The lists hold the rows of their level under the current selection,
// sorted by name (ties in id order); a name chosen in a list stands for the
// first row of that name in id order.
//
// Remembered selections live in the shared settings rows (ConfigRows): the
// last province, district and town codes in postal rows 1 to 3 (" 1",
// " 1", "  1" on a fresh installation; rows created with those defaults
// when missing) and the last quick-search text in row 4 (with the postal
// code shown when the window last closed). A remembered code
// that no longer exists falls back to the first row of its level in id
// order. Choosing a province remembers its first district as well, so the
// next opening shows the district that was on screen.
//
// Which list counts for confirming (the source): the quick-search rows at
// opening and after a quick search or when their grid gets the focus; the
// three lists once one of them gets the focus.
//
// Quick search: the rows whose address, in upper case, contains every word
// of the text in upper case, the words being the parts between single
// blanks (two blanks in a row make an empty word, which no address
// contains; an empty text is one empty word). Until a search has run every
// row is shown.
//
// Corrections of the postal-code and area-code boxes go into the row they
// came from: the selected town's posddds row when the lists are the source,
// the current adposddd row when the quick search is.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "xbase/table.h"
#include "settings/config_rows.h"

namespace velmo {

struct PostalEntry {
  QString name;    // adress, trimmed
  std::string id;  // as stored, 7 bytes
  uint32_t recno = 0;
  QString posnum;  // trimmed
  QString ddd;     // trimmed
};

class PostalLookup {
 public:
  enum class Source { lists, quick };
  enum class Level { province = 1, district = 2, town = 3 };

  // posddds (any order; the lookup reads it through a cursor of its own),
  // adposddd (the shared cursor the quick-search grid shows) and the
  // settings rows; all must outlive the lookup.
  PostalLookup(xbase::Cursor& posddds, xbase::Cursor& adposddd, settings::ConfigRows& rows);

  // The lists with the remembered selection, the remembered quick search
  // run again, the selected town evaluated.
  xbase::Status open();

  // The list of a level, sorted by name, and the index of its selected
  // entry in it (-1 when the list is empty).
  const std::vector<PostalEntry>& list(Level level) const;
  int selected_index(Level level) const;
  const PostalEntry* selected(Level level) const;

  // A list entry chosen by its name. Returns false when no entry of the
  // level under the current selection has that name.
  bool choose(Level level, const QString& name);
  // The boxes take the selected town's codes; the town code is remembered.
  void evaluate_town();

  Source source() const { return source_; }
  void set_source(Source s) { source_ = s; }

  // The two boxes as the window shows them.
  const QString& postal_box() const { return postal_; }
  const QString& area_box() const { return area_; }
  // The box was left with this text: stored in the row it came from.
  xbase::Status correct_postal(const QString& typed);
  xbase::Status correct_area(const QString& typed);

  // --- quick search
  const QString& quick_text() const { return quick_text_; }
  bool quick_searched() const { return quick_searched_; }
  // Runs the search (remembers the trimmed text). True when a row matched.
  bool quick_search(const QString& text);
  // The grid moved: the boxes take the current row's codes.
  void quick_row_moved();
  bool quick_on_row() const;
  xbase::Cursor& quick_cursor() const { return quick_; }
  QString quick_address() const;  // current row's adress, trimmed
  xbase::Status copy_row();
  // Marks the current row deleted (asking is the window's business).
  xbase::Status delete_row();
  // Appends the boxes' codes with the lists' address.
  xbase::Status add_to_quick();

  // "위의 서울특별시.종로구.청운동 항목을 간략찾기에 추가합니다." and the like.
  QString copy_tip() const;
  QString delete_tip() const;
  QString add_tip() const;
  QString delete_question() const;

  // The province, district and town names joined by single blanks.
  QString lists_address() const;
  // What confirming hands to the customer record.
  struct Confirmed {
    QString post;
    QString ddd;
    QString adress1;  // empty: nothing chosen (no town, no quick-search row)
  };
  Confirmed confirmed() const;

  // The window closes: the postal code last shown goes into the memory row
  // of the quick search beside its text.
  void close();

 private:
  std::vector<PostalEntry> rows_of(Level level, const std::string& prefix) const;
  static int first_in_id_order(const std::vector<PostalEntry>& list);
  int find_prefix(const std::vector<PostalEntry>& list, const std::string& prefix) const;
  void rebuild_districts(const QString& remembered);
  void rebuild_towns(const QString& remembered);
  QString remembered(int level);
  void remember(int level, const QString& code);
  std::string province_code() const;
  std::string district_code() const;

  mutable xbase::Cursor reader_;  // over posddds, in id order
  xbase::Cursor& quick_;
  settings::ConfigRows& rows_;
  std::vector<PostalEntry> lists_[3];
  int selected_[3] = {-1, -1, -1};
  Source source_ = Source::quick;
  QString postal_, area_;
  QString quick_text_;
  bool quick_searched_ = false;
};

}  // namespace velmo
