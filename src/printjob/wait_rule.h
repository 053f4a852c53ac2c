// Waiting for the previous print job of the workstation.
//
// The job table is the workstation's busy mark: while it exists the print
// program still needs the previous job (a preview is open, or it prints).
// A writer therefore waits, with the busy mouse pointer, up to eleven times
// for up to one second each for a key press. Esc drops the new job at once;
// any other key only ends that one wait early. When the table is still there
// after the eleventh wait the job is dropped too. Neither case shows a
// message.
//
// The pointer and the one-second key wait belong to the screen side; they
// come in through WaitUi, so the rule itself runs without a window and tests
// script the keys and the table's disappearance.
#pragma once

#include <QString>

namespace velmo::printjob {

enum class KeyWait {
  timed_out,  // the second passed without a key
  key,        // a key other than Esc
  escape,     // Esc
};

class WaitUi {
 public:
  virtual ~WaitUi() = default;
  // The busy mouse pointer on or back to normal.
  virtual void set_busy(bool busy) = 0;
  // Waits up to one second for a key press and says what ended the wait.
  virtual KeyWait wait_for_key() = 0;
};

enum class WaitResult {
  free,       // the table is gone (or never was): go on
  escaped,    // Esc: drop the job
  timed_out,  // still there after the last wait: drop the job
};

inline constexpr int kMaxWaits = 11;

// Applies the wait rule to the job table at `table_path`. The pointer is
// back to normal whatever the result.
WaitResult wait_for_free_table(const QString& table_path, WaitUi& ui, int max_waits = kMaxWaits);

}  // namespace velmo::printjob
