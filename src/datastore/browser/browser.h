// The rules of the table browser `lbrowse`, without a window.
//
// The browser is a maintenance tool for any table of the installation: it
// opens one table file exclusively under its own name, shows every row of it
// (rows with the deleted mark included), searches on an index tag, filters
// by "contains" conditions on text fields, marks and unmarks rows, duplicates
// and appends rows, merges the rows another table has and this one lacks,
// and removes marked rows for good. It is what staff use to correct or
// remove clock records, which no other screen edits.
//
// Beside the browsed table it keeps the scratch table `ltemp` in temp/ of
// the program folder: an empty table of the browsed table's structure,
// created anew for every table opened and held exclusively; a duplicated
// row passes through it.
//
// While a Browser lives, rows with the deleted mark are visible to every
// cursor of the process (the window lives only while every other window is
// closed); destroying it hides them again and closes both tables.
//
// Nothing here shows a message: an operation that cannot be done (a table
// another workstation holds, a source table without a field of the browsed
// one) returns its Status and leaves the browser as it was.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xbase/table.h"

namespace velmo {

class Browser {
 public:
  // `temp_dir`: the folder of the scratch table (made when missing).
  explicit Browser(std::string temp_dir);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // "Open": closes what is browsed, then opens the table at dbf_path
  // exclusively and makes `ltemp` beside it; the order becomes the first
  // tag when the table has tags. Choosing the scratch table itself opens
  // nothing (Code::invalid_argument). The filter conditions start empty.
  xbase::Status open(const std::string& dbf_path);
  // Closes the browsed table and the scratch table.
  void close();

  bool browsing() const { return cursor_.has_value(); }
  // The name of the browsed table (file name without folder and extension);
  // "" while none is open.
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // REQUIRES: browsing()
  xbase::Cursor& cursor() { return *cursor_; }
  xbase::Table& table() { return cursor_->table(); }
  // The scratch table's cursor, when it could be made.
  xbase::Cursor* scratch() { return scratch_ ? &*scratch_ : nullptr; }
  std::string scratch_path() const;

  // The browsed table's fields as a user sees them (system fields left out),
  // read from the table each time.
  std::vector<xbase::Field> fields() const;
  // The browsed table's tags in tag order.
  std::vector<xbase::TagInfo> tags() const;
  // "" (record order) followed by the tag names in tag order.
  std::vector<std::string> order_names() const;

  // Sets the order ("" record order), goes to the first row.
  xbase::Status set_order(const std::string& tag);
  std::string order() const;  // "" or the upper-case tag name
  // The key expression of the present order ("" without one).
  std::string key_expression() const;

  // Enter in the search box. A text that is blank after trimming does
  // nothing. "@..." takes the rest as the search text and adds a contains
  // condition on `field` (index into fields()); otherwise, with an order,
  // the filter is removed and the cursor goes to the first row whose key
  // begins with the text or, when none does, to the next one in key order.
  // Returns the search text that remains in the box.
  QString search(const QString& text, int field);
  // The "@" button: when fields()[field] is a text field, joins "contains
  // `text`" (bytes taken literally, exact case) to the conditions, filters
  // by all of them and goes to the first row that passes. False when
  // nothing was added.
  bool add_contains(int field, const QString& text);
  // The conditions in force, as "FIELD $ text" for a person to read.
  const std::vector<QString>& conditions() const { return condition_texts_; }
  // Removes the filter and forgets its conditions.
  void clear_filter();

  // "삭제" / "복구": the current row gets / loses the deleted mark; the
  // cursor moves on to the next row (it stays on the last one at the end).
  xbase::Status mark();
  xbase::Status recall();
  // "복사": the current row is copied into a new row of the scratch table,
  // and from there into a new row of the browsed table, which becomes
  // current. A general field is copied only when it is not null.
  xbase::Status duplicate();
  // "추가": a blank row at the end, made current.
  xbase::Status append_blank();
  // "Pack": removes marked rows for good and rebuilds the tags; the cursor
  // goes to the first row.
  xbase::Status pack();
  // Rebuilds every tag from the rows (and sets the header's row count right).
  xbase::Status reindex();

  // A mouse release in the grid, after the cursor has moved to the clicked
  // row. Without a modifier the current row becomes the anchor; with Shift
  // alone every row strictly between the anchor and the current row in the
  // present order and filter gets its deleted mark toggled (either way round;
  // next to each other: nothing). Returns the number of rows toggled.
  int release(bool shift_only);
  uint32_t anchor() const { return anchor_; }

  // "From": the rows of the table at source_path whose key (the present
  // order's key expression evaluated on the source row) is not found in the
  // browsed table are appended, each field taking the value of the
  // same-named source field. Nothing happens when the source has another
  // number of fields, lacks a field of the browsed table, is the browsed
  // table itself, or when no order is set. Source rows with the deleted mark
  // are not taken. `stop` is asked before each source row (Esc).
  struct Merge {
    xbase::Status status;
    int appended = 0;
    bool stopped = false;
  };
  Merge merge_from(const std::string& source_path, const std::function<bool()>& stop = {});

 private:
  void apply_filter();
  xbase::Status move_on();

  std::string temp_dir_;
  std::string name_;
  std::string path_;
  std::optional<xbase::Cursor> cursor_;
  std::optional<xbase::Cursor> scratch_;
  std::vector<xbase::Predicate> conditions_;
  std::vector<QString> condition_texts_;
  uint32_t anchor_ = 1;
};

// The file name of a table path without folder and extension.
std::string table_name_of(const std::string& path);

}  // namespace velmo
