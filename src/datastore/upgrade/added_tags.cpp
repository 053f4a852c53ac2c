/*
 * Compares the tags present in the tables' indexes with those the catalogue defines and builds the
 * ones that are absent. add_missing_tags drives a start: missing_tags collects table and tag
 * names, then add_tags builds them while its callback moves the progress bar. Only names pass
 * between the two steps, so a table is closed again before the building opens it exclusively.
 */
#include "datastore/upgrade/added_tags.h"

#include <QApplication>
#include <QProgressDialog>

#include "datastore/catalogue/catalogue.h"
#include "xbase/table.h"

namespace velmo::upgrade {

std::vector<MissingTag> missing_tags(const std::string& program_dir) {
  std::vector<MissingTag> out;
  for (const catalogue::TableDef& def : catalogue::tables()) {
    if (def.tags.empty()) continue;
    auto t = xbase::open_table(catalogue::table_path(def, program_dir), {xbase::Share::shared, true});
    if (!t.ok()) continue;
    const std::vector<xbase::TagInfo> present = (*t)->tags();
    // A table without any index is left to the check, which builds them all.
    if (!present.empty()) {
      for (const xbase::TagSpec& want : def.tags) {
        bool there = false;
        for (const xbase::TagInfo& p : present) there = there || xbase::same_name(p.name, want.name);
        if (!there) out.push_back({def.name, want.name});
      }
    }
    (*t)->close();
  }
  return out;
}

xbase::Status add_tags(const std::string& program_dir, const std::vector<MissingTag>& tags,
                       const std::function<void(int, int)>& progress) {
  xbase::Status first;
  int done = 0;
  for (const MissingTag& m : tags) {
    const catalogue::TableDef* def = catalogue::find(m.table);
    const xbase::TagSpec* wanted = def ? def->tag(m.tag) : nullptr;
    xbase::Status s;
    // A name the catalogue does not know leaves the status ok and still counts as a step, so the
    // progress reaches its total.
    if (wanted) {
      auto t = xbase::open_table(catalogue::table_path(*def, program_dir), {xbase::Share::exclusive, false});
      s = t.ok() ? (*t)->add_tag(*wanted) : t.status();
      if (t.ok()) {
        xbase::Status c = (*t)->close();
        // A failed close fails the tag, but never replaces an earlier error of add_tag.
        if (s.ok()) s = c;
      }
    }
    if (!s.ok() && first.ok()) first = s;
    if (progress) progress(++done, int(tags.size()));
  }
  return first;
}

void add_missing_tags(const std::string& program_dir, QWidget* parent) {
  const std::vector<MissingTag> tags = missing_tags(program_dir);
  if (tags.empty()) return;
  QProgressDialog window(QStringLiteral("자료 파일에 새 색인을 추가합니다."), QString(), 0, int(tags.size()), parent);
  window.setWindowTitle(QStringLiteral("색인작성"));
  window.setMinimumDuration(0);
  window.setValue(0);
  window.show();
  // The building runs on the window's own thread, so nothing is painted unless events are
  // processed here and after each tag.
  QApplication::processEvents();
  add_tags(program_dir, tags, [&](int done, int) {
    window.setValue(done);
    QApplication::processEvents();
  });
}

}  // namespace velmo::upgrade
