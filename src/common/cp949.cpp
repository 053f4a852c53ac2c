#include "cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmo::cp949 {
namespace {
// Qt's "CP949" is IBM's code page 949, which lacks the extended Hangul of
// Windows; "windows-949" is the code page the tables are written in.
constexpr const char* kCodec = "windows-949";

bool lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
}  // namespace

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

std::string pad(std::string_view bytes, int width) {
  std::string s = cut(bytes, width);
  s.resize(size_t(width), ' ');
  return s;
}

std::string field(const QString& text, int width) { return pad(to_std(text), width); }

}  // namespace velmo::cp949
