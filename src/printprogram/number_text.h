// Numbers on the printed page: the one call from the layouts into the
// common picture formatter.
#pragma once

#include <QString>

namespace velmo::printprogram {

// `value` by the number picture `picture` ("@Z 9,999,999.99"), blanks at
// both ends removed: the layout aligns the text in its column. An empty
// picture gives the value's plain text under "@Z" rules (blank when zero).
QString format_number(double value, const QString& picture);

}  // namespace velmo::printprogram
