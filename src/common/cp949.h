// Korean text as the tables and files hold it: code page 949 bytes.
//
// The store, the INI files and the print-job files keep text as CP949 bytes;
// screens work with QString. Every conversion between the two goes through
// here. Widths count bytes: a Hangul syllable takes two, and a cut never
// splits a double-byte character.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace velmo::cp949 {

QByteArray encode(const QString& text);        // unmappable characters become '?'
QString decode(std::string_view bytes);        // invalid bytes become U+FFFD
inline QString decode(const QByteArray& b) { return decode(std::string_view(b.constData(), size_t(b.size()))); }
std::string to_std(const QString& text);       // encode() as std::string

// Length in bytes of the longest head of `bytes` that fits in `width` bytes
// without splitting a double-byte character.
int fit(std::string_view bytes, int width);
// Cut to at most width bytes, never splitting a character.
std::string cut(std::string_view bytes, int width);
// Cut, then pad with blanks to exactly width bytes (a field's stored form).
std::string pad(std::string_view bytes, int width);
// Encode, cut and pad in one step.
std::string field(const QString& text, int width);

}  // namespace velmo::cp949
