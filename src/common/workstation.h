// The workstation ID (`cuser`): which run of the program this is.
//
// Several workstations may work on one program folder; every per-workstation
// INI key, window-position row, print-job file and temporary table carries
// this ID. It is formed from the name of the logged-on user:
//   1. take the part of "machine#user" after the first "#" (the whole text
//      when there is none) and trim blanks at both ends;
//   2. keep only letters and the digits 0 to 9, in their order;
//   3. when nothing remains, the ID is "cuser".
// A letter is what Unicode calls a letter (QChar::isLetter), so Korean user
// names keep their syllables. Because the ID ends up as CP949 bytes (INI keys,
// table rows, file names), a letter that code page 949 cannot hold is left
// out as well: it would otherwise turn into '?', which no file name may hold.
//
// The environment variable VELMO_CUSER, when set and not empty, replaces the
// platform's text and goes through the same rule; it lets one machine play
// several workstations in tests and demonstrations.
#pragma once

#include <QString>

namespace velmo {

// The rule above applied to a "machine#user" text.
QString setpath(const QString& logon_text);

// The ID of this run: VELMO_CUSER when set, else the platform's logged-on
// user. Worked out anew at each call; the application keeps it for the run.
QString workstation_id();

}  // namespace velmo
