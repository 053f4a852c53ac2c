// The main screen's tables over the scratch tables of fixture_tables.h.
#pragma once

#include "fixture_tables.h"
#include "frontdesk/hall1.h"

namespace velmo::testing {

// The shared cursors of `t` as the application hands them to hall1;
// `hancode` for a screen whose card terminal needs the code table.
inline Hall1Tables hall1_tables(Tables& t, xbase::Cursor* hancode = nullptr) {
  return Hall1Tables{*t.member1, *t.member2, *t.card, *t.work1, *t.work2, *t.work3, *t.menulist, hancode};
}

}  // namespace velmo::testing
