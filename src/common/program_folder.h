// The program folder: where the running program lives, and where every
// relative path of the system points.
//
// The programs, the data folders (basedata\, workdata\, backup\ ...), the INI
// files and the print-job files all live in one folder. At start the folder
// of the running program file becomes the current folder, and every relative
// path resolves against it. Paths in the system's own texts are written with
// backslashes ("basedata\member1.dbf"); here a backslash is a folder
// separator on every platform, so the same text works on Windows and POSIX.
#pragma once

#include <QString>
#include <initializer_list>
#include <string>

namespace velmo {

// Makes the folder of the running program (QCoreApplication's application
// folder; needs the application object) the program folder and the current
// folder. Returns false when the folder could not be entered.
bool enter_program_folder();

// Makes `folder` the program folder and the current folder (tests, tools).
bool set_program_folder(const QString& folder);

// The program folder, absolute, with '/' separators. Until one was set it is
// the current folder.
QString program_folder();

// A path of the system's own form ("basedata\member1.dbf", "config.ini")
// resolved against the program folder, with '/' separators. Absolute paths
// stay where they point.
QString path(const QString& system_path);

// Parts joined with folder separators, resolved as path() does:
// program_path("basedata", "member1.dbf") or program_path({...}).
QString program_path(std::initializer_list<QString> parts);
template <class... More>
QString program_path(const QString& first, const More&... more) {
  return program_path({first, QString(more)...});
}

// A path as the table store takes it (UTF-8 bytes).
std::string store_path(const QString& path);

}  // namespace velmo
