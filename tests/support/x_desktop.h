// A desktop of its own for the tests whose behaviour depends on the focus
// moving between top-level windows: an X server (Xvfb) on a display number
// that no one else uses, with a window manager (openbox) on it, as a
// receptionist's desktop has. The offscreen platform does not move the focus
// when a window closes or a dialog ends; a desktop with a window manager
// does, and these tests need that.
//
//   int main(int argc, char** argv) {
//     return velmo::testing::run_on_x_desktop(argc, argv, [](int c, char** v) {
//       QApplication app(c, v);
//       MyTest t;
//       return QTest::qExec(&t, c, v);
//     });
//   }
//
// run_on_x_desktop() starts Xvfb (letting it pick a free display number with
// -displayfd, so tests of other worktrees running at the same time never
// meet), waits until it and openbox are up, points DISPLAY and the Qt
// platform at it, runs the body and stops both again, also when the body
// fails. POSIX only.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>

namespace velmo::testing {

class XDesktop {
 public:
  XDesktop() = default;
  ~XDesktop() { stop(); }
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Starts Xvfb and openbox; false with the reason in `error`.
  bool start(std::string* error, const char* screen = "1280x1024x24");
  void stop();
  // ":N" once started.
  const std::string& display() const { return display_; }

 private:
  pid_t server_ = -1;
  pid_t window_manager_ = -1;
  std::string display_;
};

// Starts an XDesktop, sets DISPLAY and QT_QPA_PLATFORM=xcb, runs `body` and
// stops the desktop. Returns what `body` returns, or 1 with a message when
// the desktop cannot be started.
int run_on_x_desktop(int argc, char** argv, const std::function<int(int, char**)>& body);

}  // namespace velmo::testing
