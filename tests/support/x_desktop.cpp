#include "x_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace velmo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Starts `args` with the extra environment entries, standard output and
// error going to /dev/null; `keep_fd` stays open in the child.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, int keep_fd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& x : extra_env)
      if (std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env_text.emplace_back(*e);
  }
  for (const std::string& x : extra_env) env_text.push_back(x);
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid != 0) return pid;  // the parent, or -1
  // The child: quiet, and ended with the test process even when that is
  // killed outright (a time-out), so no X server is left behind.
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  (void)keep_fd;  // inherited: it is not close-on-exec
  ::execvpe(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Runs a command to its end; true when it exits with 0 and its output
// contains `wanted`.
bool command_says(const std::vector<std::string>& args, const std::string& wanted) {
  std::string line;
  for (const std::string& a : args) line += "'" + a + "' ";
  line += "2>/dev/null";
  FILE* p = ::popen(line.c_str(), "r");
  if (!p) return false;
  std::string out;
  char buf[256];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  return ::pclose(p) == 0 && out.find(wanted) != std::string::npos;
}

void end(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid = -1;
}

bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

bool XDesktop::start(std::string* error, const char* screen) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  int fds[2];
  if (::pipe(fds) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                   "-noreset"},
                  {}, fds[1]);
  ::close(fds[1]);
  if (server_ < 0) {
    ::close(fds[0]);
    return fail("cannot start Xvfb (is the xvfb package installed? scripts/deps.sh)");
  }
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char c;
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n <= 0) break;
      if (c == '\n') break;
      number += c;
    } else if (exited(server_)) {
      server_ = -1;
      break;
    }
  }
  ::close(fds[0]);
  if (number.empty()) return fail("Xvfb did not start");
  display_ = ":" + number;

  window_manager_ = spawn({"openbox", "--sm-disable"}, {"DISPLAY=" + display_});
  if (window_manager_ < 0) return fail("cannot start openbox (is the openbox package installed? scripts/deps.sh)");
  // The window manager is up once it has announced itself on the root window.
  while (Clock::now() < deadline) {
    if (command_says({"xprop", "-display", display_, "-root", "_NET_SUPPORTING_WM_CHECK"}, "window id")) return true;
    if (exited(window_manager_)) {
      window_manager_ = -1;
      return fail("openbox ended at once");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail("openbox did not come up on " + display_);
}

void XDesktop::stop() {
  end(window_manager_);
  end(server_);
}

int run_on_x_desktop(int argc, char** argv, const std::function<int(int, char**)>& body) {
  XDesktop desktop;
  std::string error;
  if (!desktop.start(&error)) {
    std::fprintf(stderr, "no X desktop for this test: %s\n", error.c_str());
    return 1;
  }
  // The body runs in a child process, so the desktop is stopped even when
  // a test crashes or is killed by its watchdog.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::setenv("DISPLAY", desktop.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int rc = body(argc, argv);
    std::fflush(nullptr);
    ::_exit(rc);
  }
  // A signal that ends the test (ctest's time-out) ends the child too.
  static pid_t running_child = 0;
  running_child = child;
  auto pass_on = [](int sig) {
    if (running_child > 0) ::kill(running_child, sig);
  };
  ::signal(SIGTERM, pass_on);
  ::signal(SIGINT, pass_on);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  desktop.stop();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "test ended by signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 1;
}

}  // namespace velmo::testing
