// The job text file: what a print job says besides its rows.
//
// The file is INI-format text in code page 949, one section "[PrintData]"
// on the first line and then one "key=value" line per key: "Title" (form
// name ";" output mode ";" printer name ";") and the title-field keys
// "Line1", "Line2", ... whose values are fields each followed by ";".
//
// Writing: compose_job_text() gives the file's exact bytes (CRLF line ends,
// a line break after the last line); the writer stores them as they are.
//
// Reading: values are read through the settings library's private-profile
// read with a capacity of 200, so a value is at most 199 bytes; the fields
// past that are lost. field() applies the field rule: field k is the text
// between the (k-1)-th and the k-th ";"; a field whose ";" is missing reads
// as empty, and text after the last ";" is ignored.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace velmo::printjob {

inline constexpr char kSection[] = "PrintData";
// Capacity handed to the INI read: the value comes back cut to 199 bytes.
inline constexpr int kValueCapacity = 200;

struct JobText {
  QByteArray form;     // form name, e.g. "settle1", "exprep1"
  QByteArray mode;     // "preview" or "print"; the print program may ignore it
  QString printer;     // the printer's name; empty for the current printer
  // Title-field keys in the order they are written ("Line1", "Line2", ...),
  // each with its full value (fields already joined, see join_fields).
  std::vector<std::pair<QByteArray, QString>> lines;
};

// Each field followed by ";". A field must not hold ";" or a line break: a
// ";" would shift every later field, a line break would end the value, so
// either is written as a blank.
QString join_fields(const QStringList& fields);

// The file's bytes, CP949: "[PrintData]", "Title=form;mode;printer;" and the
// line keys, each line ended by CR LF.
QByteArray compose_job_text(const JobText& job);

// Writes the composed bytes to `path`, replacing an earlier file. False on a
// failed write (the partial file is removed).
bool write_job_text(const QString& path, const JobText& job);

// Field k (from 1) of a value by the field rule.
QByteArray field(const QByteArray& value, int k);

// The value of `key` in the [PrintData] section of the job text file at
// `path`, at most 199 bytes; empty when the file, the section or the key is
// missing or the value is empty.
QByteArray read_value(const QString& path, const QByteArray& key);

struct Title {
  QByteArray form;   // field 1
  QByteArray mode;   // field 2
  QString printer;   // field 3, blanks trimmed
};
Title parse_title(const QByteArray& value);

// Form names and modes compare by beginning: "settle2" is a "settle" job,
// "preview2" a preview. An empty prefix matches nothing here, so a job
// without a form name never selects a row of a table.
bool begins_with(const QByteArray& text, const char* prefix);

}  // namespace velmo::printjob
