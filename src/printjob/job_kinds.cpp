/*
 * Fixes the table layouts and title lines of the two print jobs; the text builders leave the
 * printer empty and pass their fields through join_fields(), so a field's position is all that
 * identifies it.
 */
#include "job_kinds.h"

namespace velmo::printjob {

std::vector<xbase::FieldSpec> settle_fields() {
  return {
      {"id", 'N', 1, 0},
      {"ratio", 'N', 3, 0},
      {"name", 'C', 20, 0},
      // Wide enough for any period: a year of a large salon is over a
      // billion won, and krinp reads numbers of any width.
      {"count", 'N', 10, 0},
      {"price", 'N', 15, 0},
  };
}

std::vector<xbase::TagSpec> settle_tags() { return {{"name", "name", "", false, false}}; }

JobText settle_text(int kind, const QString& heading, const QString& period, const QString& bounds) {
  JobText t;
  // Any kind other than 2 gives settle1.
  t.form = kind == 2 ? "settle2" : "settle1";
  t.mode = "preview";
  // Empty bounds still leave their semicolon, as in heading;period;; so the line keeps three
  // fields.
  t.lines.push_back({"Line1", join_fields({heading, period, bounds})});
  return t;
}

std::vector<xbase::FieldSpec> exprep_fields() {
  return {
      {"id", 'N', 1, 0},      {"exp1", 'C', 20, 0},   {"exp2", 'C', 20, 0},
      {"exp3", 'C', 20, 0},   {"note", 'C', 20, 0},   {"money1", 'N', 10, 0},
      {"money2", 'N', 10, 0}, {"money3", 'N', 10, 0}, {"code", 'C', 6, 0},
  };
}

JobText exprep_text(bool preview, bool sub_items, bool detail_items, bool plan) {
  const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
  JobText t;
  t.form = "exprep1";
  t.mode = preview ? "preview" : "print";
  // Sub items and plan on, detail items off gives ;1;0;1;; with the flags as fields 2 to 4.
  t.lines.push_back({"Line1", join_fields({QString(), flag(sub_items), flag(detail_items), flag(plan), QString()})});
  t.lines.push_back({"Line2", join_fields({QString(), QString(), QString(), QString(), QString(), QString(), QString()})});
  return t;
}

}  // namespace velmo::printjob
