// Numbers as the screens, the tables and the reports show them.
//
// - val(): the numeric reading of a text the whole system uses (INI values,
//   cells, card data): leading blanks are skipped, then an optional sign,
//   digits and at most one decimal point are read up to the first character
//   that cannot continue the number; a text that does not start with a
//   number reads as 0. "12ab" is 12, " -3.5x" is -3.5, "abc", "-" and "." are
//   0, "1,234" is 1. Exponents are not read ("1e3" is 1).
// - round_half_away(): halves go away from zero (2.5 -> 3, -2.5 -> -3). The
//   value is taken at 15 significant digits first, so 2.675 rounds to 2.68
//   although its binary form lies a hair below.
// - amount_text(): whole currency units with thousands separators, blank for
//   zero ("1,234,500", "-3,000", "").
// - format_picture(): one formatter for the number pictures of the screens
//   and reports ("@Z 9,999,999.99", "@(Z 999,999,999", "999,999"), below.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <string_view>

namespace velmo {

double val(std::string_view text);
double val(const QString& text);
inline double val(const QByteArray& b) { return val(std::string_view(b.constData(), size_t(b.size()))); }

double round_half_away(double value, int decimals = 0);

// Thousands separators, `decimals` places, blank for a value that shows as 0.
QString amount_text(double value, int decimals = 0);

// A number picture: optional functions after "@" up to the first blank, then
// the template.
//   functions: Z  a value that shows as zero gives blanks of the full width;
//              (  a negative value is shown in parentheses instead of with a
//                 minus sign; the field then is one character wider (a
//                 closing parenthesis, or a blank for other values) so that
//                 columns stay aligned;
//              B  the result is moved to the left (trailing blanks);
//              other letters are ignored.
//   template:  9 or #  one digit position;
//              ,       thousands separator, shown only between digits
//                      (a blank before the first digit);
//              .       the decimal point; the 9s after it are the decimals;
//              anything else is copied as it stands.
// The value is rounded half away from zero to the template's decimals. Digits
// fill the integer positions from the right; the first position before the
// point shows "0" for values below 1. A minus sign takes the position just
// left of the first digit. A value whose integer digits (and sign) do not fit
// shows "*" in every digit position, separators and point kept.
// A picture with no template gives the value's plain text (no separators,
// as many decimals as it needs up to 10), blank when zero under Z.
QString format_picture(double value, QStringView picture);
inline QString format_picture(double value, const char* picture) {
  return format_picture(value, QString::fromLatin1(picture));
}

// The three number pictures of the print program, one per digit of the
// number setting ("320" unless the settings table `aconfig` says otherwise):
// the first digit picks the picture of the 7-digit numbers, the second of the
// 9-digit, the third of the 12-digit ones.
//   "0": no decimals, "1": one, "2": two; "3": three decimals for the first,
//   none for the other two; any other character (or a missing digit): none.
std::array<QString, 3> number_pictures(std::string_view setting);
inline std::array<QString, 3> number_pictures(const QString& setting) {
  const QByteArray b = setting.toLatin1();
  return number_pictures(std::string_view(b.constData(), size_t(b.size())));
}
inline constexpr std::string_view kDefaultNumberSetting = "320";

}  // namespace velmo
