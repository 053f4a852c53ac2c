// Which layout renders a job, and where its output goes.
//
// The first row of the dispatch table whose form name the job's form name
// begins with decides. Where a row names two layouts, the first (its name
// ends in an extra "1") is the installation's own layout, used when it is
// present in the "reports" folder; otherwise the shipped one is used.
//
//   form name begins with            mode            layout             output
//   exprep1                          preview...      exprep1            preview
//   exprep1                          other           exprep1            print dialog
//   prnrep11                         preview/other   prnrep11           preview/print dialog
//   prnrep41, prnrep81               preview/other   prnrep41           preview/print dialog
//   prnrep71                         preview/other   prnrep71           preview/print dialog
//   cklist1                          ignored         ck11, else ck1     printer
//   dvlist1                          ignored         dv11, else dv1     printer
//   bill1                            ignored         bl11, else bl1     printer
//   bill2                            ignored         bl21, else bl2     printer
//   settle                           ignored         st11, else st1     preview
//   customer                         preview/other   customer           preview/print dialog
//   taxbill1, taxbill2, lcustomerp   aaaa11...       aaaa11, else aaaa1 preview
//   (the same)                       dmad...         mode+"1", else mode preview
//   (the same)                       other           taxbil11, else taxbil1 preview
//   anything else                                    none               nothing rendered
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace velmo::printprogram {

enum class Output {
  none,          // nothing is rendered
  preview,       // a preview window; the job ends when it is closed
  print_dialog,  // the print dialog first; cancelled means nothing printed
  print_direct,  // straight to the output printer
};

struct Route {
  QString custom;    // the installation's own layout, when the row names one
  QString standard;  // the shipped layout; empty with Output::none
  Output output = Output::none;
};

Route route_job(const QByteArray& form, const QByteArray& mode);

// The layout to use: the custom one when `present(custom)`, else the
// standard one.
QString choose_layout(const Route& route, const std::function<bool(const QString&)>& present);

}  // namespace velmo::printprogram
