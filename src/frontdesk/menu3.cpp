#include "frontdesk/menu3.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "frontdesk/cursorgrid.h"
#include "frontdesk/hall1.h"
#include "frontdesk/rowtext.h"

namespace velmo {

menu3::menu3(hall1* desk)
    : QWidget(desk, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint),
      desk_(desk) {
  setObjectName(QStringLiteral("menu3"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("방문자료"));
  setFont(desk->font());
  // The grid reads its rows when it is made: the filter first, so that it
  // never reads every line of the table.
  filter_history();
  grid_ = new CursorGrid(&desk->tables().work3,
                         {{QStringLiteral("날짜"), "ymd", GridColumn::text, false, 96},
                          {QStringLiteral("코스"), "menu", GridColumn::text, false, 170},
                          {QStringLiteral("디자이너"), "worker", GridColumn::text, false, 90}},
                         this);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setStretchLastSection(true);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(4, 4, 4, 4);
  lay->addWidget(grid_);
  desk->place_beside_lists(this, Lines::finished);
}

// The visit history's lines: those of the customer of the visit row that do
// not belong to the visit itself.
void menu3::filter_history() {
  xbase::Cursor& card = desk_->tables().card;
  xbase::Cursor& w = desk_->tables().work3;
  // Tag id (id1+id2+ymd, descending) is tag ymd's order over one customer's
  // lines; an older installation without it walks tag ymd.
  if (!w.set_order("id").ok()) w.set_order("ymd");
  xbase::Cursor* visit = &card;
  w.set_filter({{"id1", [visit] { return visit->text("id1"); }}, {"id2", [visit] { return visit->text("id2"); }}},
               [visit](const xbase::RecordRef& r) {
                 if (!row::on_row(*visit)) return false;
                 return !(r.raw("ymd") == visit->text("ymd") && r.raw("workno") == visit->text("workno"));
               });
}

void menu3::follow_visit() {
  filter_history();
  xbase::Cursor& card = desk_->tables().card;
  if (row::on_row(card))
    setWindowTitle(QStringLiteral("방문자료(%1-%2)")
                       .arg(row::text(card, "id1"), row::text(card, "id2")));
  grid_->refresh();
}

}  // namespace velmo
