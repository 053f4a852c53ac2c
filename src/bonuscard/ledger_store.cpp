/*
 * Collects a customer's visits whose `check` is 1 and later writes a new `check` back to single
 * rows. The record number kept in a VisitRow's `handle` ties the two steps together, as each uses
 * its own short-lived cursor. The member cursor is only borrowed: it must outlive the ledger and
 * stand on the customer's row when store_remake() runs.
 */
#include "bonuscard/ledger_store.h"

#include <QtGlobal>

namespace velmo::card {

StoreCardLedger::StoreCardLedger(std::shared_ptr<xbase::Table> card, xbase::Cursor& member)
    : card_(std::move(card)), member_(member) {}

std::vector<VisitRow> StoreCardLedger::settled_unprinted(std::string_view id1, std::string_view id2) {
  std::vector<VisitRow> rows;
  xbase::Cursor c(card_);
  if (const xbase::Status s = c.set_order("workno"); !s.ok()) {
    qWarning("card write: card: %s", s.to_string().c_str());
    return rows;
  }
  // The filter captures its own copies of the keys, so it does not depend on the caller's views.
  const std::string key1(id1), key2(id2);
  c.set_filter([key1, key2](const xbase::RecordRef& r) {
    return r.raw("id1") == key1 && r.raw("id2") == key2 && r.number("check") == 1;
  });
  for (xbase::Status s = c.first(); s.ok() && !c.eof(); s = c.next()) {
    VisitRow v;
    v.ymd = c.text("ymd");
    v.workno = c.text("workno");
    v.id1 = c.text("id1");
    v.id2 = c.text("id2");
    v.price = c.number("price");
    v.stock1 = c.number("stock1");
    v.bounus = c.number("bounus");
    v.use = c.number("use");
    v.stock2 = c.number("stock2");
    v.check = int(c.number("check"));
    v.handle = c.recno();
    rows.push_back(std::move(v));
  }
  return rows;
}

void StoreCardLedger::set_check(const VisitRow& row, int check) {
  xbase::Cursor c(card_);
  xbase::Status s = c.go(uint32_t(row.handle));
  // Written only after the move succeeded; `s` then holds whichever step failed for the log.
  if (s.ok()) s = c.set_number("check", check);
  if (!s.ok()) qWarning("card write: card row %lu: %s", row.handle, s.to_string().c_str());
}

void StoreCardLedger::store_remake(int remake) {
  if (const xbase::Status s = member_.set_number("remake", remake); !s.ok())
    qWarning("card write: member1 remake: %s", s.to_string().c_str());
}

}  // namespace velmo::card
