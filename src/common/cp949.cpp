/*
 * Converts between QString and code page 949 bytes, and measures, cuts, pads and compares such
 * bytes without splitting a double-byte character. Widths are counted in bytes, so a Korean
 * character takes two. fit() makes the cutting decision: cut(), pad(), field() and fit_text() all
 * rely on it. The trimming and text_equal() helpers in the outer namespace need no knowledge of
 * the encoding.
 */
#include "cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmo::cp949 {
namespace {
// Qt's "CP949" is IBM's code page 949, which lacks the extended Hangul of
// Windows; "windows-949" is the code page the tables are written in.
constexpr const char* kCodec = "windows-949";
}  // namespace

bool lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

QByteArray encode(const QString& text) {
  QStringEncoder enc(kCodec, QStringConverter::Flag::Stateless);
  return enc.encode(text);
}

QString decode(std::string_view bytes) {
  QStringDecoder dec(kCodec, QStringConverter::Flag::Stateless);
  return dec.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string to_std(const QString& text) {
  const QByteArray b = encode(text);
  return std::string(b.constData(), size_t(b.size()));
}

// Returns how many leading bytes fit. With "A" and two double-byte characters (5 bytes) and width
// 4, the steps reach 1 and 3; the next would reach 5, so the result is 3. A lead byte at the very
// end counts as a single byte.
int fit(std::string_view bytes, int width) {
  int i = 0;
  const int n = int(bytes.size());
  while (i < n) {
    const int step = (lead_byte(static_cast<unsigned char>(bytes[size_t(i)])) && i + 1 < n) ? 2 : 1;
    if (i + step > width) break;
    i += step;
  }
  return i;
}

std::string cut(std::string_view bytes, int width) {
  return std::string(bytes.substr(0, size_t(fit(bytes, width))));
}

// Cutting first means resize() only ever adds blanks: the 3 bytes kept from that text get one
// blank to fill width 4.
std::string pad(std::string_view bytes, int width) {
  std::string s = cut(bytes, width);
  s.resize(size_t(width), ' ');
  return s;
}

std::string field(const QString& text, int width) { return pad(to_std(text), width); }

bool holds(char32_t cp) {
  if (cp < 0x80) return true;
  if (cp > 0xFFFF) return false;  // nothing beyond the basic plane is in the code page
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  const QString one{QChar(char16_t(cp))};
  const QByteArray b = encode(one);
  // The encoder puts a substitute in place of a character the code page lacks, so only the way
  // back to the same character proves that it is held.
  return b.size() == 2 && decode(b) == one;
}

int width(const QString& text) { return int(encode(text).size()); }

QString fit_text(const QString& text, int w) {
  const QByteArray b = encode(text);
  const std::string_view v(b.constData(), size_t(b.size()));
  // Text that fits is returned untouched; only shortened text takes the way through the code page
  // and back.
  if (int(v.size()) <= w) return text;
  return decode(v.substr(0, size_t(fit(v, w))));
}

std::string fold_case(std::string_view bytes) {
  std::string out(bytes);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (lead_byte(c) && i + 1 < out.size()) {
      ++i;  // the trail byte belongs to the character: leave it as it is
      continue;
    }
    // Folds ASCII letters only. The bytes 81 61 62 become 81 61 42: the first 61 is a trail byte,
    // the 62 a letter.
    if (c >= 'a' && c <= 'z') out[i] = char(c - 'a' + 'A');
  }
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folding keeps the length, so unequal sizes settle the answer before any copy is made.
  return a.size() == b.size() && fold_case(a) == fold_case(b);
}

}  // namespace velmo::cp949

namespace velmo {

// Returns a view into the caller's bytes, which must outlive it. Only blanks are removed, not tabs
// or zero bytes.
std::string_view rtrim(std::string_view b) {
  size_t n = b.size();
  while (n > 0 && b[n - 1] == ' ') --n;
  return b.substr(0, n);
}

std::string_view ltrim(std::string_view b) {
  size_t i = 0;
  while (i < b.size() && b[i] == ' ') ++i;
  return b.substr(i);
}

std::string_view alltrim(std::string_view b) { return ltrim(rtrim(b)); }

QString rtrim(const QString& t) {
  qsizetype n = t.size();
  while (n > 0 && t[n - 1] == u' ') --n;
  return t.left(n);
}

QString ltrim(const QString& t) {
  qsizetype i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  return t.mid(i);
}

QString alltrim(const QString& t) { return ltrim(rtrim(t)); }

// Compares only as far as `right` reaches, so the order of arguments matters: "abc" equals "ab",
// but "ab" does not equal "abc". An empty `right` matches everything.
bool text_equal(std::string_view left, std::string_view right) {
  return left.size() >= right.size() && left.substr(0, right.size()) == right;
}

bool text_equal(const QString& left, const QString& right) { return left.startsWith(right); }

}  // namespace velmo
