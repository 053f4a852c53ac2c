/*
 * Paints button pictures in code and prepares grids and their columns. The pictures are drawn on
 * transparent pixmaps, so the button shows through around them; HeaderColours sits between a
 * grid's model and its view and answers just the header background itself.
 */
#include "attend_ui.h"

#include <QAbstractItemView>
#include <QBrush>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTableView>

#include "common/ui/cell_editing.h"

namespace velmo::attend {

QVariant HeaderColours::headerData(int section, Qt::Orientation orientation, int role) const {
  // With three colours, sections 0 to 2 get a brush; section 3, other roles and the vertical
  // header fall through to the source model.
  if (orientation == Qt::Horizontal && role == Qt::BackgroundRole && section >= 0 &&
      size_t(section) < colours_.size())
    return QBrush(colours_[size_t(section)]);
  return QIdentityProxyModel::headerData(section, orientation, role);
}

velmo::Column column(std::string field, QString header) {
  velmo::Column c;
  c.field = std::move(field);
  c.header = std::move(header);
  return c;
}

QIcon clock_icon() {
  QPixmap pm(48, 48);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x34, 0x3c, 0x48);
  p.setPen(QPen(ink, 3));
  p.setBrush(QColor(0xfd, 0xf6, 0xe3));
  p.drawEllipse(QPointF(24, 24), 19, 19);
  p.setPen(QPen(ink, 2));
  // Twelve ticks 30 degrees apart: i = 0, 3, 6 and 9 draw 4 units long, the rest 2. Without save
  // and restore the turns would add up.
  for (int i = 0; i < 12; ++i) {
    p.save();
    p.translate(24, 24);
    p.rotate(i * 30);
    p.drawLine(QPointF(0, -16), QPointF(0, i % 3 == 0 ? -12 : -14));
    p.restore();
  }
  p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(24, 24), QPointF(24, 12));
  p.drawLine(QPointF(24, 24), QPointF(33, 28));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd0, 0x40, 0x30));
  p.drawEllipse(QPointF(24, 24), 2.5, 2.5);
  return QIcon(pm);
}

QIcon phone_icon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x20, 0x50, 0x30), 1.5));
  p.setBrush(QColor(0x3c, 0xa0, 0x5a));
  QPainterPath handset;
  handset.moveTo(6, 9);
  handset.cubicTo(6, 20, 12, 26, 23, 26);
  handset.lineTo(26, 21);
  handset.lineTo(21, 18);
  handset.lineTo(18, 21);
  handset.cubicTo(14, 19, 13, 18, 11, 14);
  handset.lineTo(14, 11);
  handset.lineTo(11, 6);
  handset.closeSubpath();
  p.drawPath(handset);
  return QIcon(pm);
}

void set_up_grid(QTableView* view, bool editable) {
  // An editable grid selects single cells; otherwise a click takes the whole row.
  view->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->verticalHeader()->hide();
  // The height is taken from the font at this moment, so a font set on the view later does not
  // change it.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
  view->horizontalHeader()->setHighlightSections(false);
  // Cells write straight into the table: editing starts on a double-click
  // or F2, never on a key typed while the grid merely has the focus.
  view->setEditTriggers(editable ? kDeliberateEditing : QAbstractItemView::NoEditTriggers);
  // Tab moves on to the next widget instead of walking through the cells.
  view->setTabKeyNavigation(false);
}

}  // namespace velmo::attend
