#include "ptysim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace velmo::cardsim {
namespace {

long long now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 50);
        continue;
      }
      return;
    }
    done += size_t(n);
  }
}

}  // namespace

PtyCardSim::PtyCardSim(Model model) : core_(model) {}

PtyCardSim::~PtyCardSim() { stop(); }

bool PtyCardSim::start(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    stop();
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail(os_error("posix_openpt"));
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return fail(os_error("grantpt/unlockpt"));
  const char* name = ::ptsname(master_);
  if (!name) return fail(os_error("ptsname"));
  path_ = name;
  // Holding the device open keeps the line up between the client's opens;
  // raw mode keeps the line from echoing or translating bytes meanwhile.
  slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) return fail(os_error("open pseudo-terminal"));
  termios t{};
  if (::tcgetattr(slave_, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(slave_, TCSANOW, &t);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (::pipe(wake_) != 0) return fail(os_error("pipe"));
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void PtyCardSim::stop() {
  if (running_.exchange(false)) {
    const char c = 'q';
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (int* fd : {&master_, &slave_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (!link_.empty()) {
    struct stat st{};
    if (::lstat(link_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(link_.c_str());
    link_.clear();
  }
}

bool PtyCardSim::make_link(const std::string& link, std::string* error) {
  struct stat st{};
  if (::lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      if (error) *error = link + " exists and is not a link; left alone";
      return false;
    }
    ::unlink(link.c_str());
  }
  if (::symlink(path_.c_str(), link.c_str()) != 0) {
    if (error) *error = os_error(("symlink " + link).c_str());
    return false;
  }
  link_ = link;
  return true;
}

void PtyCardSim::schedule(std::vector<Emission> out) {
  // Called under mutex_. Emissions go out one after the other.
  long long t = std::max(now_us(), last_due_us_);
  for (Emission& e : out) {
    t += (long long)e.delay_ms * 1000;
    queue_.push_back({t, std::move(e.bytes)});
  }
  if (!out.empty()) last_due_us_ = t;
  const char c = 'w';
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

bool PtyCardSim::insert_blank() { return insert(CardImage{}); }

bool PtyCardSim::insert(CardImage card) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Emission> notice;
  if (!core_.insert(std::move(card), &notice)) return false;
  schedule(std::move(notice));
  return true;
}

bool PtyCardSim::remove() {
  std::lock_guard<std::mutex> lock(mutex_);
  return core_.remove();
}

bool PtyCardSim::set_fault(std::string_view name, bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  return core_.set_fault(name, on);
}

void PtyCardSim::serve() {
  char buf[512];
  while (running_) {
    int timeout_ms = 200;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Everything due goes out now.
      const long long now = now_us();
      while (!queue_.empty() && queue_.front().at_us <= now) {
        write_all(master_, queue_.front().bytes);
        queue_.erase(queue_.begin());
      }
      if (!queue_.empty())
        timeout_ms = int(std::max<long long>(0, (queue_.front().at_us - now + 999) / 1000));
    }
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout_ms);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      char drain[64];
      [[maybe_unused]] const ssize_t n = ::read(wake_[0], drain, sizeof drain);
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        schedule(core_.receive(std::string_view(buf, size_t(n))));
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Not expected while the simulator holds the device; do not spin.
      ::usleep(10000);
    }
  }
}

}  // namespace velmo::cardsim
