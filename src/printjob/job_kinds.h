// The two print jobs this system writes, spelled once for writers and tests.
//
// Settlement ("settle1" sales and services, "settle2" customers): job table
// id N1, ratio N3, name C20, count N7, price N9 with the tag `name` on
// `name`; text "Title=settle<k>;preview;;" and "Line1=" with three fields.
//
// Expense report ("exprep1"): job table id N1, exp1/exp2/exp3/note C20,
// money1/money2/money3 N10, code C6, no index; text
// "Title=exprep1;<mode>;;", "Line1=;<sub>;<detail>;<plan>;;" and
// "Line2=;;;;;;;".
#pragma once

#include <QString>
#include <vector>

#include "xbase/schema.h"
#include "printjob/job_text.h"

namespace velmo::printjob {

std::vector<xbase::FieldSpec> settle_fields();
std::vector<xbase::TagSpec> settle_tags();

// `kind` 1 for the sales and service statements, 2 for the customer ones.
JobText settle_text(int kind, const QString& heading, const QString& period, const QString& bounds);

std::vector<xbase::FieldSpec> exprep_fields();

JobText exprep_text(bool preview, bool sub_items, bool detail_items, bool plan);

}  // namespace velmo::printjob
