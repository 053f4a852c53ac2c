// Small pieces the two attendance windows share: the header colours of a
// grid, the clock button's picture and the grid set-up.
#pragma once

#include <QColor>
#include <QIcon>
#include <QIdentityProxyModel>
#include <string>
#include <vector>

#include "common/ui/table_model.h"

class QTableView;

namespace velmo::attend {

// A model whose horizontal header sections carry background colours.
class HeaderColours : public QIdentityProxyModel {
 public:
  HeaderColours(std::vector<QColor> colours, QObject* parent) : QIdentityProxyModel(parent), colours_(std::move(colours)) {}
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<QColor> colours_;
};

// A picture of a clock face for the clock button.
QIcon clock_icon();
// A picture of a telephone for the communication button.
QIcon phone_icon();

// A read-only column of `field` titled `header`.
velmo::Column column(std::string field, QString header);

// Rows selected whole, one at a time, no row numbers.
void set_up_grid(QTableView* view, bool editable);

}  // namespace velmo::attend
