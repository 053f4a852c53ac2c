// The dispatch table: layout and output by form name and mode.
#include <gtest/gtest.h>

#include <QSet>

#include "printprogram/dispatch.h"

namespace pp = velmo::printprogram;

// Checks how a form name and a mode become a route and a layout name. The first test sends pairs
// through route_job, then hands the route to choose_layout with a callback that says whether an
// installation's own layout is present. The second test records which names that callback is asked
// about.
TEST(printprogram_dispatch, Table) {
  using O = pp::Output;
  struct Case {
    const char* form;
    const char* mode;
    // The callback gives this answer whatever name it is asked for, so it alone decides between
    // the two layouts of a route: settle1 with preview gives st1 on false and st11 on true.
    bool custom_present;
    const char* layout;
    O output;
  } cases[] = {
      {"exprep1", "preview", false, "exprep1", O::preview},
      {"exprep1", "preview2", false, "exprep1", O::preview},
      {"exprep1", "print", false, "exprep1", O::print_dialog},
      {"exprep1", "", false, "exprep1", O::print_dialog},
      {"settle1", "preview", false, "st1", O::preview},
      {"settle2", "print", false, "st1", O::preview},  // always previewed
      {"settle1", "preview", true, "st11", O::preview},
      {"settle", "preview", false, "st1", O::preview},
      {"prnrep11", "print", false, "prnrep11", O::print_dialog},
      {"prnrep41", "preview", false, "prnrep41", O::preview},
      {"prnrep81", "print", false, "prnrep41", O::print_dialog},
      {"prnrep71", "preview", false, "prnrep71", O::preview},
      {"cklist1", "preview", false, "ck1", O::print_direct},
      {"cklist1", "preview", true, "ck11", O::print_direct},
      {"dvlist1", "", true, "dv11", O::print_direct},
      {"bill1", "", false, "bl1", O::print_direct},
      {"bill2", "", true, "bl21", O::print_direct},
      {"customer", "print", false, "customer", O::print_dialog},
      {"taxbill1", "aaaa11", false, "aaaa1", O::preview},
      {"taxbill2", "aaaa11x", true, "aaaa11", O::preview},
      {"lcustomerp", "dmad7", false, "dmad7", O::preview},
      {"lcustomerp", "dmad7", true, "dmad71", O::preview},
      {"taxbill1", "print", false, "taxbil1", O::preview},
      {"taxbill1", "print", true, "taxbil11", O::preview},
      {"settl", "preview", false, "", O::none},
      {"", "preview", false, "", O::none},
      {"invoice", "preview", false, "", O::none},
  };
  for (const Case& c : cases) {
    const pp::Route route = pp::route_job(c.form, c.mode);
    const QString layout = pp::choose_layout(route, [&](const QString&) { return c.custom_present; });
    EXPECT_EQ(layout, QString(c.layout)) << c.form << " " << c.mode;
    EXPECT_EQ(route.output, c.output) << c.form << " " << c.mode;
  }
}

TEST(printprogram_dispatch, CustomLayoutIsAskedForByItsOwnName) {
  QSet<QString> asked;
  const pp::Route route = pp::route_job("settle2", "preview");
  pp::choose_layout(route, [&](const QString& name) {
    asked.insert(name);
    return false;
  });
  // settle2 shares the settlement layouts of settle1, so the name looked up is st11. Asking about
  // st1 as well would add a second entry to the set and fail here.
  EXPECT_EQ(asked, QSet<QString>{"st11"});
}
