// The three title fields a settlement job carries in "Line1".
//
//   heading  the report kind's caption, "(", the list choice, ":", the
//            sales-or-service choice, ")": 매출현황(직원별:매출),
//            고객현황(보너스:매출) (the last choice is written also where
//            its list is hidden);
//   period   "기간:" + from-date, then "~" + to-date while the to-date box
//            is shown: 기간:2024.03.01~2024.03.31, 기간:2024.03.05; empty
//            when the from-date box is hidden;
//   bounds   the list choice, ":", the upper bound + "이하", then "~" and
//            the lower bound + "이상", each only while shown and above 0,
//            the numbers by the picture "@(Z 999,999,999":
//            매상액:500,000이하~100,000이상, 매상액:100,000이상; else empty.
#pragma once

#include <QString>

#include "management/settle/builders.h"

namespace velmo::settle {

QString heading_text(const QString& report_kind, const QString& list_choice, const QString& sales_choice);
QString period_text(bool from_shown, const QString& from, bool to_shown, const QString& to);
QString bounds_text(const QString& list_choice, const Bounds& bounds);

}  // namespace velmo::settle
