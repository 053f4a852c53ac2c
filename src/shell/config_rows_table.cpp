/*
 * Looks up and stores rows of two kinds through one cursor shared with other code, and each lookup
 * moves it. A public method first seeks its row by key; the getters then read the current row, and
 * the setters write to it, after appending a blank row when the seek found none. Failure is only
 * returned, as false or std::nullopt, so to a getter's caller a missing row and a failed seek look
 * the same.
 */
#include "shell/config_rows_table.h"

#include "common/cp949.h"

namespace velmo {

namespace {

// The name is padded to 20 so that the key lines up with id1 followed by item1, which
// set_postal_row fills at the same width.
std::string postal_key(int level) {
  return std::string(settings::kPostalRowKind) + cp949::pad(cp949::to_std(settings::postal_row_name(level)), 20);
}

QString field_text(const xbase::Cursor& c, const char* field) { return cp949::decode(c.text(field)).trimmed(); }

}  // namespace

bool TableConfigRows::seek(const std::string& key) {
  if (!cursor_.set_order("config").ok()) return false;
  // ok() says that the seek ran, found() that a row matched; the current row may be used only
  // after both.
  return cursor_.seek(key).ok() && cursor_.found();
}

// The seek is a prefix seek: the row it lands on must be this window's,
// not one whose key merely begins with it ("member1" and "member11").
bool TableConfigRows::seek_window(const QString& cuser, const QString& window) {
  if (!seek(settings::window_row_key(cuser, window))) return false;
  return cp949::decode(cursor_.text("item2")).trimmed() == window.trimmed();
}

std::optional<settings::WindowPosition> TableConfigRows::window_position(const QString& cuser,
                                                                         const QString& window) {
  if (!seek_window(cuser, window)) return std::nullopt;
  return settings::WindowPosition{settings::edge_value(cursor_.text("itemdct")),
                                  settings::edge_value(cursor_.text("itemid"))};
}

bool TableConfigRows::set_window_position(const QString& cuser, const QString& window,
                                          const settings::WindowPosition& at) {
  if (!seek_window(cuser, window)) {
    // The stores below go to the appended row; id1, item1 and item2 are what lets the next
    // seek_window find it.
    if (!cursor_.append_blank().ok()) return false;
    cursor_.set_text("id1", settings::kWindowRowKind);
    cursor_.set_text("item1", cp949::field(cuser, 20));
    cursor_.set_text("item2", cp949::field(window, 20));
  }
  return cursor_.set_text("itemdct", settings::edge_text(at.left)).ok() &&
         cursor_.set_text("itemid", settings::edge_text(at.top)).ok();
}

std::optional<settings::PostalRow> TableConfigRows::postal_row(int level) {
  if (!seek(postal_key(level))) return std::nullopt;
  settings::PostalRow row;
  row.item2 = cp949::decode(cursor_.text("item2"));
  row.itemdct = field_text(cursor_, "itemdct");
  row.itemid = field_text(cursor_, "itemid");
  // item2 keeps its leading blanks (" 1", "  1"); only the padding goes.
  while (row.item2.endsWith(QLatin1Char(' '))) row.item2.chop(1);
  return row;
}

bool TableConfigRows::set_postal_row(int level, const settings::PostalRow& row) {
  if (!seek(postal_key(level))) {
    if (!cursor_.append_blank().ok()) return false;
    cursor_.set_text("id1", settings::kPostalRowKind);
    cursor_.set_text("item1", cp949::field(settings::postal_row_name(level), 20));
  }
  // The stores stop at the first that fails, so false can leave earlier fields already changed.
  return cursor_.set_text("item2", cp949::field(row.item2, 20)).ok() &&
         cursor_.set_text("itemdct", cp949::field(row.itemdct, 20)).ok() &&
         cursor_.set_text("itemid", cp949::field(row.itemid, 20)).ok();
}

}  // namespace velmo
