/*
 * Trims the common formatter's result and treats a picture of blanks alone like an empty one.
 */
#include "number_text.h"

#include "common/numbers.h"

namespace velmo::printprogram {

QString format_number(double value, const QString& picture) {
  const QString p = picture.trimmed().isEmpty() ? QStringLiteral("@Z") : picture;
  return velmo::format_picture(value, p).trimmed();
}

}  // namespace velmo::printprogram
