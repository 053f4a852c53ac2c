/*
 * Turns a job's form and mode into a Route by comparing prefixes from top to bottom, then picks
 * one of the route's two layout names. route_job touches no files; choose_layout learns through
 * the caller's callback whether a custom layout exists.
 */
#include "dispatch.h"

#include "printjob/job_text.h"
#include "printprogram/title_cells.h"

namespace velmo::printprogram {

using velmo::printjob::begins_with;

Route route_job(const QByteArray& form, const QByteArray& mode) {
  const bool preview = begins_with(mode, "preview");
  // Used by the rows that honour the mode; the others fix their own output.
  const Output chosen = preview ? Output::preview : Output::print_dialog;
  const auto one = [](const char* name, Output out) { return Route{QString(), QString::fromLatin1(name), out}; };
  const auto two = [](const char* custom, const char* standard, Output out) {
    return Route{QString::fromLatin1(custom), QString::fromLatin1(standard), out};
  };

  if (begins_with(form, "exprep1")) return one("exprep1", chosen);
  if (begins_with(form, "prnrep11")) return one("prnrep11", chosen);
  if (begins_with(form, "prnrep41") || begins_with(form, "prnrep81")) return one("prnrep41", chosen);
  if (begins_with(form, "prnrep71")) return one("prnrep71", chosen);
  if (begins_with(form, "cklist1")) return two("ck11", "ck1", Output::print_direct);
  if (begins_with(form, "dvlist1")) return two("dv11", "dv1", Output::print_direct);
  if (begins_with(form, "bill1")) return two("bl11", "bl1", Output::print_direct);
  if (begins_with(form, "bill2")) return two("bl21", "bl2", Output::print_direct);
  if (begins_with(form, "settle")) return two("st11", "st1", Output::preview);
  if (begins_with(form, "customer")) return one("customer", chosen);
  if (is_taxbill_form(form)) {
    if (begins_with(mode, "aaaa11")) return two("aaaa11", "aaaa1", Output::preview);
    if (begins_with(mode, "dmad")) {
      const QString m = QString::fromLatin1(mode);
      // The whole mode, not just its prefix, names the layout: mode dmad3 gives custom dmad31 and
      // standard dmad3.
      return Route{m + QLatin1Char('1'), m, Output::preview};
    }
    return two("taxbil11", "taxbil1", Output::preview);
  }
  // An unknown form gives empty names with Output::none, so choose_layout returns an empty name
  // for it without calling present.
  return {};
}

QString choose_layout(const Route& route, const std::function<bool(const QString&)>& present) {
  if (!route.custom.isEmpty() && present(route.custom)) return route.custom;
  return route.standard;
}

}  // namespace velmo::printprogram
