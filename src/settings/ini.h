// The two INI operations every settings reader and writer goes through.
//
// They behave as the Windows private-profile functions behave on an INI text
// file (tests/settings/ini_cases.h holds the cases compared with them), so that "config.ini" and "krin.ini" read and change the same way on
// every platform and side by side with other programs that use those
// functions on the same files:
//
// read(file, section, key, capacity)
//   - sections and keys match without regard to ASCII case (only single-byte
//     letters fold; the second byte of a Hangul syllable never does);
//   - blanks around key names and values are not part of them; a value
//     enclosed in one pair of matching quotes ("..." or '...') loses them;
//   - lines starting with ';' are comments; a line without "=" names a key
//     with no value; a line starts a section only when it begins with "["
//     and holds a "]"; a line ends at LF, CR LF or a lone CR;
//   - the value ends at its first NUL and is cut to capacity - 1 bytes; the
//     cut never splits a double-byte character (a syllable that would not
//     fit whole is left out, where the Windows functions would leave half);
//   - an empty result means absent: a missing file, section or key and an
//     empty value all read alike;
//   - when a section appears more than once, only its first occurrence
//     counts (for reads and writes alike); lines before the first section
//     header belong to the section "".
//
// write(file, section, key, value)
//   - replaces the key's value, or adds the key at the end of its section,
//     or adds the section at the end of the file, or creates the file;
//   - every other line stays byte for byte as it was; new lines take the
//     file's line ends (CRLF for a new file);
//   - the new file is written aside and then put in place of the old one in
//     one step, so a crash leaves either the old or the new file, never half
//     of one; while it works, a lock file ("." + name + ".lock") keeps two
//     workstations from changing the same file at the same moment;
//   - the value ends at its first NUL; a line break in it becomes a blank
//     (it would otherwise add lines to the file); blanks before it are
//     dropped, as the Windows functions do;
//   - a new section goes straight after the last line, with no blank line;
//   - returns false, changing nothing, for an empty or malformed section or
//     key name (one holding a line break, "]" in a section, "=" in a key, or
//     a key starting with ";" or "["), and when the file cannot be read or
//     replaced.
//
// All text is bytes as the files hold them: CP949 (velmo::cp949 converts).
// This code is used on every platform, Windows included, so that the
// write-aside guarantee holds there as well.
#pragma once

#include <QByteArray>
#include <QString>

namespace velmo::ini {

QByteArray read(const QString& file, const QByteArray& section, const QByteArray& key, int capacity);

bool write(const QString& file, const QByteArray& section, const QByteArray& key, const QByteArray& value);

}  // namespace velmo::ini
