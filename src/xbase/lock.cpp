/*
 * Takes and gives back one-byte locks on a file by polling it until the lock is free or the
 * process-wide wait runs out. A repeated take raises a count without asking the file again, and
 * the give that brings the count to zero unlocks the byte.
 */
#include "lock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace xbase {

namespace {
std::atomic<int> g_wait_ms{10000};
}

void set_lock_wait(int milliseconds) { g_wait_ms.store(milliseconds < 0 ? 0 : milliseconds); }
int lock_wait() { return g_wait_ms.load(); }

Status LockSet::take(uint64_t off, LockKind kind) {
  auto it = held_.find(off);
  // An exclusive hold also satisfies a shared take; a shared hold asked for exclusive goes on to
  // the file.
  if (it != held_.end() && (it->second.kind == LockKind::exclusive || kind == LockKind::shared)) {
    ++it->second.count;
    return Status::Ok();
  }
  // Poll rather than block: a process that hangs with a lock must not hang
  // this one for good.
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + std::chrono::milliseconds(lock_wait());
  auto pause = std::chrono::microseconds(20);
  for (;;) {
    Status s = file_->lock(off, 1, kind, false);
    if (s.ok()) break;
    if (s.code() != Code::locked || clock::now() >= deadline) {
      if (s.code() == Code::locked)
        return Status(Code::locked, file_->path() + ": another workstation holds it (waited " +
                                        std::to_string(lock_wait() / 1000) + " s)");
      return s;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(5)) pause *= 2;
  }
  // An upgraded byte stays exclusive until its last give.
  if (it != held_.end()) {
    it->second.kind = LockKind::exclusive;
    ++it->second.count;
  } else {
    held_[off] = Held{kind, 1};
  }
  return Status::Ok();
}

void LockSet::give(uint64_t off) {
  auto it = held_.find(off);
  if (it == held_.end()) return;
  if (--it->second.count > 0) return;
  file_->unlock(off, 1);
  held_.erase(it);
}

}  // namespace xbase
