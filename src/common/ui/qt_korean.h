// Qt's own texts in Korean: the buttons of message boxes and the print,
// page set-up, save and open dialogs both programs show.
//
// The translations come with Qt ("qt_ko.qm", which pulls in "qtbase_ko.qm"):
// looked for first in the folder "translations" beside the program (where a
// Windows installation puts them), then where this Qt keeps its own.
#pragma once

class QCoreApplication;

namespace velmo {

// Installs Qt's Korean translations into the application. False when none
// were found (Qt then speaks English).
bool load_qt_korean(QCoreApplication& app);

}  // namespace velmo
