// A simulated card terminal on a pseudo-terminal (POSIX).
//
// PtyCardSim opens a pseudo-terminal, serves the terminal's side of it from
// a thread of its own with a SimCore, and offers the card slot and the fault
// switches to the console (or to a test) from any thread. The front desk
// opens path() (or a link made to it) as its serial port.
//
// The simulator keeps the pseudo-terminal's device open itself, so a client
// may open and close the port as often as it likes; bytes sent while no
// client has it open wait in the line's buffer, as on a real line they would
// be lost (the front desk flushes the port when it opens it).
//
// Pacing. A pseudo-terminal moves bytes at once, a serial line one
// character time each (start bit, data bits, parity, stop bits: 1.04 ms at
// 9600 baud, 8 data bits, no parity). With pacing on, the simulator plays
// the line both ways: a byte the front desk writes reaches the terminal one
// character time after the byte before it (so a 45-byte block write is
// taken only 47 ms after it was written), and the terminal's bytes go out
// one character time apart. The speed is the one the front desk set on its
// end of the line (its port settings), or a fixed one.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "simcore.h"

namespace velmo::cardsim {

class PtyCardSim {
 public:
  explicit PtyCardSim(Model model);
  ~PtyCardSim();
  PtyCardSim(const PtyCardSim&) = delete;
  PtyCardSim& operator=(const PtyCardSim&) = delete;

  // Opens the pseudo-terminal and starts serving it.
  bool start(std::string* error);
  void stop();
  const std::string& path() const { return path_; }

  // Makes `link` a symbolic link to path(); an existing link there is
  // replaced, anything else is left alone and is an error. The link is
  // removed again by stop().
  bool make_link(const std::string& link, std::string* error);

  bool insert_blank();
  bool insert(CardImage card);
  bool remove();
  bool set_fault(std::string_view name, bool on);

  // Pacing: off (0, the default), at the speed the front desk set on the
  // line (line_speed), or at a fixed baud rate. May be switched at any time.
  static constexpr int line_speed = -1;
  void set_pacing(int baud);
  // Microseconds one character takes on the line now; 0 without pacing.
  long long char_time_us();

  // Runs `f` on the core under the simulator's lock.
  template <class F>
  auto with_core(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(core_);
  }

 private:
  void serve();
  void schedule(std::vector<Emission> out);
  void take_in(std::string_view bytes, long long now);
  long long char_time_locked() const;

  std::mutex mutex_;
  SimCore core_;
  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  std::string path_;
  std::string link_;
  std::thread thread_;
  std::atomic<bool> running_{false};

  struct Due {
    long long at_us;
    std::string bytes;
  };
  std::vector<Due> queue_;  // under mutex_: bytes for the front desk
  std::vector<Due> inbound_;  // under mutex_: paced bytes not yet at the terminal
  long long last_due_us_ = 0;
  long long last_in_us_ = 0;  // when the last paced byte reaches the terminal
  int pacing_ = 0;
};

}  // namespace velmo::cardsim
