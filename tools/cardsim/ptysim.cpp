/*
 * Serves a SimCore on the master side of a pseudo-terminal from a single thread. serve() reads
 * what the client wrote, take_in() hands it to the core at once or, when paced, parks it in
 * inbound_ until its arrival time, and schedule() puts the replies in queue_ with due times at
 * which serve() writes them out. The core, both queues and the pacing are shared with the calling
 * threads under mutex_, and a byte in the wake_ pipe cuts a poll short. start() has to succeed
 * before make_link(), which links to the path found there.
 */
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

// Reads errno, so it must run before any call that may change it; start() builds the text before
// fail() closes the descriptors.
std::string os_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The master is non-blocking, so a write may take only a part or fail with EAGAIN; the loop then
// waits up to 50 ms for room and goes on from done. Any other error drops the rest.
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
  // The pipe must exist and running_ be true before the thread starts: serve() polls the pipe and
  // leaves at once when running_ is false.
  if (::pipe(wake_) != 0) return fail(os_error("pipe"));
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

// Only the call that turns running_ off sends the wake byte, which spares join() the rest of the
// poll timeout. The join comes before the closing because serve() still uses the descriptors.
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
  // lstat looks at the link itself, so a link whose target is gone is still found and replaced;
  // symlink would fail on the existing name.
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

void PtyCardSim::set_pacing(int baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  pacing_ = baud;
}

long long PtyCardSim::char_time_us() {
  std::lock_guard<std::mutex> lock(mutex_);
  return char_time_locked();
}

// Needs mutex_ held. The division rounds up: 10 bits at 9600 baud give 1042 microseconds, 11 bits
// (with parity) 1146. A fixed rate counts as 10 bits.
long long PtyCardSim::char_time_locked() const {
  if (pacing_ == 0) return 0;
  long long baud = pacing_;
  int bits = 10;  // start, 8 data, stop
  if (pacing_ == line_speed) {
    // Port settings belong to the device, so slave_ sees what the client set through its own
    // descriptor. 9600 stays for a speed not in the table.
    baud = 9600;
    termios t{};
    if (slave_ >= 0 && ::tcgetattr(slave_, &t) == 0) {
      static const std::pair<speed_t, int> speeds[] = {
          {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
          {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
      };
      for (const auto& [code, value] : speeds)
        if (::cfgetospeed(&t) == code) baud = value;
      bits = 1 + ((t.c_cflag & CSIZE) == CS7 ? 7 : (t.c_cflag & CSIZE) == CS6 ? 6 : (t.c_cflag & CSIZE) == CS5 ? 5 : 8) +
             ((t.c_cflag & PARENB) ? 1 : 0) + ((t.c_cflag & CSTOPB) ? 2 : 1);
    }
  }
  return (bits * 1000000LL + baud - 1) / baud;
}

void PtyCardSim::schedule(std::vector<Emission> out) {
  // Called under mutex_. Emissions go out one after the other; paced, byte
  // by byte, one character time apart.
  const long long char_us = char_time_locked();
  // Starting no earlier than the end of what is already queued keeps queue_ in time order, which
  // serve() relies on when it takes entries from the front.
  long long t = std::max(now_us(), last_due_us_);
  for (Emission& e : out) {
    t += (long long)e.delay_ms * 1000;
    if (char_us == 0) {
      queue_.push_back({t, std::move(e.bytes)});
      continue;
    }
    for (char c : e.bytes) {
      queue_.push_back({t, std::string(1, c)});
      t += char_us;
    }
  }
  if (!out.empty()) last_due_us_ = t;
  // Wakes serve(), whose poll timeout may have been worked out before these entries existed.
  const char c = 'w';
  [[maybe_unused]] const ssize_t n = ::write(wake_[1], &c, 1);
}

void PtyCardSim::take_in(std::string_view bytes, long long now) {
  // Called under mutex_.
  const long long char_us = char_time_locked();
  if (char_us == 0) {
    schedule(core_.receive(bytes));
    return;
  }
  // The first byte was on the line for one character time before it was
  // read; every later one follows the one before it.
  long long t = std::max(now, last_in_us_);
  // At 1042 microseconds a character, three bytes read together at time 0 arrive at 1042, 2084 and
  // 3126.
  for (char c : bytes) {
    t += char_us;
    inbound_.push_back({t, std::string(1, c)});
  }
  last_in_us_ = t;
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
      // Paced bytes that have reached the terminal by now.
      size_t arrived = 0;
      std::string bytes;
      while (arrived < inbound_.size() && inbound_[arrived].at_us <= now) bytes += inbound_[arrived++].bytes;
      if (arrived > 0) {
        inbound_.erase(inbound_.begin(), inbound_.begin() + long(arrived));
        schedule(core_.receive(bytes));
      }
      std::string due;
      size_t sent = 0;
      while (sent < queue_.size() && queue_[sent].at_us <= now) due += queue_[sent++].bytes;
      if (sent > 0) {
        write_all(master_, due);
        queue_.erase(queue_.begin(), queue_.begin() + long(sent));
      }
      long long next = -1;
      if (!queue_.empty()) next = queue_.front().at_us;
      if (!inbound_.empty() && (next < 0 || inbound_.front().at_us < next)) next = inbound_.front().at_us;
      // Rounded up to whole milliseconds: 1042 microseconds give 2, and a remainder under 1 ms
      // gives 1 instead of a run of zero timeouts.
      if (next >= 0) timeout_ms = int(std::max<long long>(0, (next - now + 999) / 1000));
    }
    // Polled without the lock, so other threads can work the slot and the faults meanwhile.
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
        take_in(std::string_view(buf, size_t(n)), now_us());
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Not expected while the simulator holds the device; do not spin.
      ::usleep(10000);
    }
  }
}

}  // namespace velmo::cardsim
