/*
 * Reduces the logged-on user's name, or the VELMO_CUSER text in its place, to the letters and
 * digits that can serve as an ID.
 */
#include "workstation.h"

#include <QList>
#include <QtGlobal>

#include "cp949.h"
#include "platform.h"

namespace velmo {
namespace {

bool ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A character the code page lacks does not survive the round trip.
bool fits_code_page(char32_t c) {
  const QString one = QString::fromUcs4(&c, 1);
  return cp949::decode(cp949::encode(one)) == one;
}

}  // namespace

QString setpath(const QString& logon_text) {
  const qsizetype hash = logon_text.indexOf(u'#');
  // Only the first "#" splits: "PC#kim#2" gives "kim#2" here and "kim2" in the end.
  const QString user = (hash < 0 ? logon_text : logon_text.mid(hash + 1)).trimmed();
  QString id;
  for (const char32_t c : user.toUcs4()) {
    if (ascii_digit(c) || (QChar::isLetter(c) && fits_code_page(c))) id += QString::fromUcs4(&c, 1);
  }
  return id.isEmpty() ? QStringLiteral("cuser") : id;
}

QString workstation_id() {
  const QString forced = qEnvironmentVariable("VELMO_CUSER");
  if (!forced.isEmpty()) return setpath(forced);
  return setpath(platform::logon_text());
}

}  // namespace velmo
