/*
 * Reads numbers from text, rounds them and lays them out for display. Both forms of val() pass the
 * text through leading_number(), which keeps only characters parse() can take. For display,
 * round_half_away() settles the value first, split_digits() then gives its digits, and
 * amount_text() or format_picture() places them. Zero and sign are tested on the rounded value, so
 * -0.001 at two decimals counts as zero and shows no minus.
 */
#include "numbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace velmo {
namespace {

// The number at the head of a text as "[-]digits[.digits]"; empty when the
// text does not start with one. `at(i)` gives the i-th character or 0.
template <class At>
std::string leading_number(qsizetype size, At at) {
  qsizetype i = 0;
  while (i < size && (at(i) == ' ' || at(i) == '\t')) ++i;
  std::string out;
  if (i < size && (at(i) == '+' || at(i) == '-')) {
    // A plus sign is skipped, not copied, because std::from_chars does not accept one.
    if (at(i) == '-') out += '-';
    ++i;
  }
  bool any_digit = false, point = false;
  for (; i < size; ++i) {
    const char32_t c = at(i);
    if (c >= '0' && c <= '9') {
      out += char(c);
      any_digit = true;
    } else if (c == '.' && !point) {
      out += '.';
      point = true;
    } else {
      break;
    }
  }
  // A sign or point without any digit is no number. A second point ends the reading, so "1.2.3"
  // gives "1.2".
  return any_digit ? out : std::string();
}

double parse(const std::string& s) {
  if (s.empty()) return 0;
  double v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars does not take a trailing lone point ("12.") in every library.
  if (s.back() == '.') --e;
  // A number beyond the range of double also reads as 0.
  if (std::from_chars(b, e, v).ec != std::errc()) return 0;
  return v;
}

double pow10(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Digits of |value| rounded to `decimals` places: integer part, fraction.
void split_digits(double rounded, int decimals, QString* int_part, QString* frac_part) {
  // The sign is dropped here; callers put it back from the rounded value.
  const QString all = QString::number(std::fabs(rounded), 'f', decimals);
  const qsizetype dot = all.indexOf(u'.');
  *int_part = dot < 0 ? all : all.left(dot);
  *frac_part = dot < 0 ? QString() : all.mid(dot + 1);
}

QString group_thousands(const QString& digits) {
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    // A comma goes in wherever a multiple of three digits remains: with 7 digits, before i = 1 and
    // i = 4, as in 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += u',';
    out += digits[i];
  }
  return out;
}

bool is_slot(QChar c) { return c == u'9' || c == u'#'; }

}  // namespace

double val(std::string_view text) {
  return parse(leading_number(qsizetype(text.size()), [&](qsizetype i) { return char32_t(static_cast<unsigned char>(text[size_t(i)])); }));
}

double val(const QString& text) {
  return parse(leading_number(text.size(), [&](qsizetype i) { return char32_t(text[i].unicode()); }));
}

double round_half_away(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  const double p = pow10(decimals);
  double x = value * p;
  // From 1e15 on, 15 significant digits no longer cover the whole integer part, and the detour
  // through text would change the number itself.
  if (std::fabs(x) < 1e15) {
    // Take the product at 15 significant digits: 2.675 * 100 is
    // 267.49999999999997 in binary and must round as 267.5.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    double clean = x;
    if (std::from_chars(buf, r.ptr, clean).ec == std::errc()) x = clean;
  }
  const double rounded = std::round(x) / p;  // std::round: halves away from zero
  return rounded == 0 ? 0.0 : rounded;       // no negative zero
}

QString amount_text(double value, int decimals) {
  const double r = round_half_away(value, decimals);
  // Tested after rounding, so 0.4 without decimals is blank as well.
  if (r == 0) return QString();
  QString int_part, frac_part;
  split_digits(r, decimals, &int_part, &frac_part);
  QString out = group_thousands(int_part);
  if (decimals > 0) out += u'.' + frac_part;
  return r < 0 ? u'-' + out : out;
}

QString format_picture(double value, QStringView picture) {
  QStringView functions, tmpl = picture;
  if (picture.startsWith(u'@')) {
    // Without a blank the whole picture after "@" is functions and the template is empty.
    const qsizetype blank = picture.indexOf(u' ');
    functions = blank < 0 ? picture.mid(1) : picture.mid(1, blank - 1);
    tmpl = blank < 0 ? QStringView() : picture.mid(blank + 1);
  }
  const bool zero_blank = functions.contains(u'Z', Qt::CaseInsensitive);
  const bool parens = functions.contains(u'(');
  const bool left = functions.contains(u'B', Qt::CaseInsensitive);

  const qsizetype point = tmpl.indexOf(u'.');
  int decimals = 0;
  if (point >= 0) {
    // Only digit positions count as decimals; other characters after the point are copied and do
    // not affect the rounding.
    for (const QChar c : tmpl.mid(point + 1)) decimals += is_slot(c) ? 1 : 0;
  }
  const double r = round_half_away(value, tmpl.isEmpty() ? 10 : decimals);

  if (tmpl.isEmpty()) {
    if (r == 0 && zero_blank) return QString();
    QString plain = QString::number(r, 'f', 10);
    while (plain.endsWith(u'0')) plain.chop(1);
    if (plain.endsWith(u'.')) plain.chop(1);
    return plain;
  }

  const qsizetype extra = parens ? 1 : 0;
  // Blanks of the full width, including the parenthesis column, keep a zero aligned with its
  // neighbours.
  if (r == 0 && zero_blank) return QString(tmpl.size() + extra, u' ');

  const bool negative = r < 0;
  QString int_digits, frac_digits;
  split_digits(r, decimals, &int_digits, &frac_digits);

  const QStringView int_tmpl = point < 0 ? tmpl : tmpl.left(point);
  // Keeps the point at index 0, which is why the loop that fills the fraction starts at 1.
  const QStringView frac_tmpl = point < 0 ? QStringView() : tmpl.mid(point);
  bool has_int_slot = false;
  for (const QChar c : int_tmpl) has_int_slot = has_int_slot || is_slot(c);
  if (!has_int_slot && int_digits == u"0") int_digits.clear();  // ".99" shows ".50"

  // Integer positions, filled from the right.
  QString out = int_tmpl.toString();
  qsizetype k = 0;  // digits placed, counted from the right
  const qsizetype n = int_digits.size();
  qsizetype first_digit = -1;
  // With "999,999" and 1234 the digits 4, 3, 2 are placed, the comma stays because one digit is
  // left, then 1 lands at position 2 and the rest turns blank: "  1,234".
  for (qsizetype pos = out.size() - 1; pos >= 0; --pos) {
    const QChar c = out[pos];
    if (is_slot(c)) {
      if (k < n) {
        out[pos] = int_digits[n - 1 - k];
        ++k;
        first_digit = pos;
      } else {
        out[pos] = u' ';
      }
    } else if (c == u',') {
      out[pos] = k < n ? u',' : u' ';
    }
  }
  bool overflow = k < n;
  if (!overflow && negative) {
    // The sign, or the opening parenthesis, sits just left of the first
    // digit, on a position left blank above.
    const qsizetype at = (first_digit < 0 ? out.size() : first_digit) - 1;
    // The template is checked too, since a blank that belongs to its fixed text must not be
    // overwritten. A blanked comma will do: -123 in "999,999" gives "   -123". For -123456 no
    // position is left, so it overflows.
    const bool blank_slot = at >= 0 && out[at] == u' ' && (is_slot(int_tmpl[at]) || int_tmpl[at] == u',');
    if (blank_slot) {
      out[at] = parens ? u'(' : u'-';
    } else {
      overflow = true;
    }
  }

  QString frac = frac_tmpl.toString();
  qsizetype f = 0;
  for (qsizetype pos = 1; pos < frac.size(); ++pos) {
    if (is_slot(frac[pos])) frac[pos] = f < frac_digits.size() ? frac_digits[f++] : u'0';
  }

  QString result;
  if (overflow) {
    // Starts again from the template because out may already hold some of the digits; a partly
    // filled number must not be shown.
    result = tmpl.toString();
    for (QChar& c : result) {
      if (is_slot(c)) c = u'*';
    }
    if (parens) result += u' ';
  } else {
    result = out + frac;
    if (parens) result += negative ? u')' : u' ';
  }
  if (left) {
    const qsizetype width = result.size();
    qsizetype i = 0;
    while (i < width && result[i] == u' ') ++i;
    // Leading blanks move to the end, so the width stays the same.
    result = result.mid(i).leftJustified(width, u' ');
  }
  return result;
}

std::array<QString, 3> number_pictures(std::string_view setting) {
  // A setting that is too short yields NUL, which falls to the default case: no decimals.
  auto digit = [&](size_t i) { return i < setting.size() ? setting[i] : '\0'; };
  auto decimals_of = [](char d, bool three_allowed) -> QString {
    switch (d) {
      case '1': return QStringLiteral(".9");
      case '2': return QStringLiteral(".99");
      case '3': return three_allowed ? QStringLiteral(".999") : QString();
      default: return QString();
    }
  };
  // "320" gives "@Z 9,999,999.999", "@Z 999,999,999.99" and "@Z 999,999,999,999".
  return {QStringLiteral("@Z 9,999,999") + decimals_of(digit(0), true),
          QStringLiteral("@Z 999,999,999") + decimals_of(digit(1), false),
          QStringLiteral("@Z 999,999,999,999") + decimals_of(digit(2), false)};
}

}  // namespace velmo
