// The Johab code of a character, from the platform's own converter.
//
// Johab (KS X 1001, annex 3) is the two-byte code the bonus card terminals
// print Korean text in. The codes are never computed or typed in here: they
// come from the operating system's converter, glibc iconv(3) with the
// charset "JOHAB" on POSIX and code page 1361 on Windows.
#pragma once

#include <cstdint>
#include <optional>

namespace velmo::seedgen {

// The two-byte Johab code of Unicode character `c` (first byte in the high
// eight bits), or nothing when the converter has no two-byte code for it.
std::optional<uint16_t> johab_code(char32_t c);

}  // namespace velmo::seedgen
