// POSIX side of johab.h: the C library's iconv "JOHAB".
#include "bonuscard/johab.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace velmo::card {
namespace {

// iconv_open reports failure with this value rather than null, so descriptors are compared against
// it before use.
const iconv_t no_iconv = reinterpret_cast<iconv_t>(std::intptr_t(-1));

// One conversion of a short input; empty on any failure.
std::string convert(iconv_t cd, std::string_view in) {
  if (cd == no_iconv) return {};
  // Puts the descriptor back into its initial state, so an earlier conversion that failed halfway
  // leaves nothing behind for this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string src(in);
  char out[16];
  char* inp = src.data();
  size_t inleft = src.size();
  char* outp = out;
  size_t outleft = sizeof out;
  // size_t(-1) covers an invalid or incomplete sequence and a result longer than the 16 bytes of
  // `out`; a partial result is dropped, not returned.
  if (iconv(cd, &inp, &inleft, &outp, &outleft) == size_t(-1) || inleft != 0) return {};
  return std::string(out, size_t(outp - out));
}

}  // namespace

struct JohabCodeTable::Impl {
  iconv_t cd = iconv_open("JOHAB", "CP949");
  ~Impl() {
    if (cd != no_iconv) iconv_close(cd);
  }
};

JohabCodeTable::JohabCodeTable() : impl_(std::make_unique<Impl>()) {}
JohabCodeTable::~JohabCodeTable() = default;

bool JohabCodeTable::available() const { return impl_->cd != no_iconv; }

std::optional<std::uint16_t> JohabCodeTable::code_of(std::string_view character) {
  if (character.size() != 2 || !is_cp949_lead(static_cast<unsigned char>(character[0]))) return std::nullopt;
  const std::string johab = convert(impl_->cd, character);
  if (johab.size() != 2) return std::nullopt;
  // The casts to unsigned char keep a byte above 0x7F from being sign-extended where char is
  // signed: 0x88 and 0x41 give 0x8841.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(johab[0]) << 8) |
                                    static_cast<unsigned char>(johab[1]));
}

std::string johab_to_utf8(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "JOHAB");
  std::string out = printed_to_utf8(bytes, [cd](std::string_view ch) { return convert(cd, ch); });
  if (cd != no_iconv) iconv_close(cd);
  return out;
}

}  // namespace velmo::card
