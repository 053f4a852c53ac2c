/*
 * Encodes the character as UTF-8, passes it through one shared iconv converter and packs the two
 * resulting bytes into a number; any other outcome gives an empty result.
 */
#include "johab.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace velmo::seedgen {
namespace {

std::string utf8_of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(char(c));
  } else if (c < 0x800) {
    s.push_back(char(0xC0 | (c >> 6)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+AC00 becomes EA B0 80: the top four bits, then two groups of six.
    s.push_back(char(0xE0 | (c >> 12)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  } else {
    s.push_back(char(0xF0 | (c >> 18)));
    s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(char(0x80 | (c & 0x3F)));
  }
  return s;
}

// One converter for the life of the program; iconv keeps no state between
// characters for a stateless charset such as JOHAB.
class Converter {
 public:
  Converter() : cd_(iconv_open("JOHAB", "UTF-8")) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open signals failure with -1, not null.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<uint16_t> johab_code(char32_t c) {
  // Opened on the first call; a failed open is not retried.
  static Converter conv;
  if (!conv.ok()) return std::nullopt;
  std::string in = utf8_of(c);
  char out[8];
  char* inp = in.data();
  size_t inleft = in.size();
  char* outp = out;
  size_t outleft = sizeof out;
  iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  const size_t r = iconv(conv.get(), &inp, &inleft, &outp, &outleft);
  // A positive count means iconv substituted something inexact, so that is refused too.
  if (r == static_cast<size_t>(-1) || r != 0 || inleft != 0) return std::nullopt;
  // ASCII characters come out as one byte and stop here.
  if (sizeof out - outleft != 2) return std::nullopt;
  // The unsigned casts keep bytes from 0x80 up from sign-extending: 0x88, 0x61 gives 0x8861.
  return static_cast<uint16_t>((static_cast<unsigned char>(out[0]) << 8) | static_cast<unsigned char>(out[1]));
}

}  // namespace velmo::seedgen
