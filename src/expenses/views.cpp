/*
 * Opens the expense tables as separate cursors held in one process-wide set, and turns stored
 * fields into screen text and item keys. A view goes from the catalogue's definition to a file
 * path, a table and an ordered cursor, and enters the set only once these steps have succeeded.
 * Callers must open the set before dereferencing a view; closing empties the optionals, and a
 * later open fills just the empty ones.
 */
#include "expenses/views.h"

#include "common/cp949.h"
#include "datastore/catalogue/catalogue.h"

namespace velmo::expense {

namespace {

xbase::Status open_view(std::optional<xbase::Cursor>& view, const std::string& program_dir, const char* table,
                     const char* tag) {
  if (view) return xbase::Status();
  const catalogue::TableDef* def = catalogue::find(table);
  if (!def) return xbase::Status(xbase::Code::not_found, std::string("no table ") + table);
  auto t = xbase::open_table(catalogue::table_path(*def, program_dir));
  if (!t.ok()) return t.status();
  xbase::Cursor c(t.value());
  // The cursor stays local until its order is set, so a refused tag leaves `view` empty and the
  // next open tries again.
  xbase::Status s = c.set_order(tag);
  if (!s.ok()) return s;
  c.first();
  view.emplace(std::move(c));
  return xbase::Status();
}

}  // namespace

xbase::Status ExpenseViews::open(const std::string& program_dir) {
  xbase::Status first;
  auto keep = [&first](xbase::Status s) {
    if (first.ok() && !s.ok()) first = s;
  };
  keep(open_view(expdmoney, program_dir, "expdmoney", "expdmoney"));
  keep(open_view(expd1, program_dir, "expdmoney", "expdmoney"));
  keep(open_view(expd2, program_dir, "expdmoney", "expdmoney"));
  keep(open_view(exppmoney, program_dir, "exppmoney", "exppmoney"));
  keep(open_view(expmoney, program_dir, "expmoney", "code1"));
  return first;
}

void ExpenseViews::close_daily_views() {
  expd1.reset();
  expd2.reset();
}

void ExpenseViews::close_all() {
  expdmoney.reset();
  expd1.reset();
  expd2.reset();
  exppmoney.reset();
  expmoney.reset();
}

ExpenseViews& expense_views() {
  static ExpenseViews views;
  return views;
}

std::string stored(const QString& text, int width) { return cp949::field(text, width); }

QString shown(std::string_view bytes) { return velmo::rtrim(cp949::decode(bytes)); }

QString trimmed_text(const xbase::Cursor& c, std::string_view field) {
  return velmo::alltrim(cp949::decode(c.text(field)));
}

bool is_blank(std::string_view bytes) { return velmo::alltrim(bytes).empty(); }

std::string item_key(const xbase::Cursor& c) {
  return cp949::pad(c.text("exp1"), kNameWidth) + cp949::pad(c.text("exp2"), kNameWidth);
}

void filter_by_item(xbase::Cursor& c, const std::string& key) {
  // The key is captured by value because the filter is used after this call returns. Both names
  // are padded to 20 bytes before joining, so "ab" + "c" cannot match "a" + "bc".
  c.set_filter([key](const xbase::RecordRef& r) {
    return cp949::pad(r.raw("exp1"), kNameWidth) + cp949::pad(r.raw("exp2"), kNameWidth) == key;
  });
}

}  // namespace velmo::expense
