// The card write's view of the visit ledger `card` and the customer register
// `member1`, over the table store.
//
// The rows are found with a cursor of its own over `card` (order `workno`,
// filtered to the customer's settled, unprinted visits), so the shared
// cursors the screens leave standing are not moved. `remake` is written to
// the customer's row the given `member1` cursor stands on. A failed write is
// reported in the log; the visit then keeps its state and comes back as
// unprinted at the next card write.
#pragma once

#include <memory>

#include "bonuscard/cardwrite.h"
#include "xbase/table.h"

namespace velmo::card {

class StoreCardLedger final : public CardLedger {
 public:
  StoreCardLedger(std::shared_ptr<xbase::Table> card, xbase::Cursor& member);

  std::vector<VisitRow> settled_unprinted(std::string_view id1, std::string_view id2) override;
  void set_check(const VisitRow& row, int check) override;
  void store_remake(int remake) override;

 private:
  std::shared_ptr<xbase::Table> card_;
  xbase::Cursor& member_;
};

}  // namespace velmo::card
