// Byte-range locks of shared tables: where they lie and how they nest.
//
// The offsets are those the FoxPro-family programs use (VFP-compatible
// variant of CDX tables, doc/dbf_fpt_format.md section 4), so that other
// xBase programs and other workstations see one consistent table. A LockSet
// belongs to one File (one descriptor per file per process) and counts
// nested takes of the same byte, so that only the outermost take and release
// reach the operating system: POSIX record locks do not nest.
#pragma once

#include <cstdint>
#include <map>

#include "io.h"
#include "status.h"

namespace xbase {

namespace lockoff {
inline constexpr uint64_t kCdxHeader = 0x7FFFFFFEu;    // tables with a structural .cdx
inline constexpr uint64_t kPlainHeader = 0x40000000u;  // tables without one
inline constexpr uint64_t kIndexFile = 0x7FFFFFFEu;    // in the .cdx itself
inline constexpr uint64_t kMemoFile = 0;               // in the .fpt

inline uint64_t header(bool cdx) { return cdx ? kCdxHeader : kPlainHeader; }
inline uint64_t record(bool cdx, uint32_t header_length, uint32_t record_length, uint32_t recno) {
  return cdx ? kCdxHeader - recno
             : kPlainHeader + header_length + uint64_t(recno - 1) * record_length;
}
}  // namespace lockoff

// How long a write waits for another process's lock before it gives up
// with Code::locked (milliseconds; process-wide).
void set_lock_wait(int milliseconds);
int lock_wait();

class LockSet {
 public:
  explicit LockSet(File* file = nullptr) : file_(file) {}
  void reset(File* file) {
    file_ = file;
    held_.clear();
  }
  // Takes one byte at off, waiting up to lock_wait() for other processes.
  Status take(uint64_t off, LockKind kind);
  void give(uint64_t off);
  bool holds(uint64_t off) const { return held_.count(off) != 0; }

 private:
  struct Held {
    LockKind kind;
    int count;
  };
  File* file_;
  std::map<uint64_t, Held> held_;
};

// Takes a lock for the scope; does nothing when set is null (exclusive use).
class ScopedLock {
 public:
  ScopedLock() = default;
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  ~ScopedLock() { release(); }
  Status take(LockSet* set, uint64_t off, LockKind kind) {
    release();
    if (!set) return Status::Ok();
    Status s = set->take(off, kind);
    if (s.ok()) {
      set_ = set;
      off_ = off;
    }
    return s;
  }
  void release() {
    if (set_) set_->give(off_);
    set_ = nullptr;
  }

 private:
  LockSet* set_ = nullptr;
  uint64_t off_ = 0;
};

}  // namespace xbase
