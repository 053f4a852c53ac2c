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

// True when code page 949 holds the character (a Unicode code point); the
// others would be stored as "?".
bool holds(char32_t code_point);

// Width in bytes of text once encoded.
int width(const QString& text);
// The longest head of text whose encoding fits in width bytes (a syllable
// that would not fit whole is left out, never half-kept).
QString fit_text(const QString& text, int width);

// True for a byte that opens a double-byte character (0x81 to 0xFE); the
// caller walks the text from its start, taking two bytes for such a byte.
bool lead_byte(unsigned char c);

// ASCII-only case folding that leaves double-byte characters alone: the
// second byte of a Hangul syllable may look like an ASCII letter (똠 is
// 8C 63, the 63 being 'c') and must not be folded.
std::string fold_case(std::string_view bytes);
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace velmo::cp949

namespace velmo {

// Blank trimming as the tables want it: only the blank (0x20) counts, never
// tabs or the full-width blank, which are part of the text.
std::string_view rtrim(std::string_view bytes);
std::string_view ltrim(std::string_view bytes);
std::string_view alltrim(std::string_view bytes);
QString rtrim(const QString& text);
QString ltrim(const QString& text);
QString alltrim(const QString& text);

// Equality "as far as the right-hand text reaches": a text equals every
// shorter text it begins with (so anything equals ""), but a shorter text
// never equals a longer one. Bytes compare as stored; QString by characters.
bool text_equal(std::string_view left, std::string_view right);
bool text_equal(const QString& left, const QString& right);

}  // namespace velmo
