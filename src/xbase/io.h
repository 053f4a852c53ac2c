// The table store's only door to the operating system.
//
// Every byte the store reads or writes, and every byte-range lock it takes,
// goes through File and FileSystem. There is a POSIX side and a Windows side
// (io_posix.cpp, io_windows.cpp); tests put a fault-injecting FileSystem in
// front of the real one to cut writes short or fail them on purpose.
//
// Locks are advisory byte ranges at the offsets the FoxPro-family programs
// use (see doc/dbf_fpt_format.md). On POSIX they are fcntl() record locks,
// which belong to the process and are all dropped when any descriptor of the
// file is closed: the store therefore keeps exactly one File per file per
// process.
//
// Shared and exclusive use of a table file (FileOpen::share) is the share
// mode of the open on Windows. POSIX has no share modes; there an open for
// shared use holds a read lock, and one for exclusive use a write lock, on
// one byte at kOpenModeLockOffset, far past anything the FoxPro-family
// programs lock, so that the two kinds of open exclude each other across
// processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "status.h"

namespace xbase {

enum class LockKind { shared, exclusive };

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at off; *got says how many came (fewer at the end).
  virtual Status read_at(uint64_t off, void* buf, size_t n, size_t* got) = 0;
  virtual Status write_at(uint64_t off, const void* buf, size_t n) = 0;
  virtual Result<uint64_t> size() = 0;
  virtual Status truncate(uint64_t size) = 0;
  virtual Status sync() = 0;
  // wait = false: fails at once with Code::locked when another process holds
  // a conflicting lock.
  virtual Status lock(uint64_t off, uint64_t len, LockKind kind, bool wait) = 0;
  virtual Status unlock(uint64_t off, uint64_t len) = 0;
  virtual const std::string& path() const = 0;

  // Optional, for a file this process holds exclusively: its bytes as they
  // are now, mapped for reading (*size of them), or nullptr where the
  // platform or the file does not offer it. write_at() changes show in the
  // view; it ends with the next view(), release_view(), truncate() or the
  // File itself.
  virtual const uint8_t* view(uint64_t* size) {
    *size = 0;
    return nullptr;
  }
  virtual void release_view() {}

  // Optional, for shared use (nullptr where the file system's mappings are
  // not coherent, or mapping_allowed() is off): the file's first n bytes mapped for reading,
  // showing every write to them by this and the other processes of this
  // machine the moment it is made, or nullptr where the platform does not
  // offer it (or the file is shorter). Only for a header that stays in the
  // file while it is open; valid until the end of the File.
  virtual const uint8_t* head_view(size_t n) {
    (void)n;
    return nullptr;
  }
};

// How a table file is shared with other processes.
enum class OpenShare {
  none,       // plain file (temporary copies): no claim at all
  shared,     // others may open it shared too; fails while one holds it exclusively
  exclusive,  // fails while any other process has it open (shared or exclusive)
};

struct FileOpen {
  bool write = true;
  bool create = false;    // create when missing
  bool truncate = false;  // empty it when it exists
  OpenShare share = OpenShare::none;  // Code::locked when another process's open conflicts
};

// POSIX only: the byte whose fcntl lock stands for a shared or exclusive open.
// 2^62 lies far beyond any file and beyond every FoxPro lock offset (all of
// them below 2^31).
inline constexpr uint64_t kOpenModeLockOffset = uint64_t(1) << 62;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual Result<std::unique_ptr<File>> open(const std::string& path, FileOpen how) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Replaces `to` with `from` in one step where the platform can.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // A text that is the same for two paths naming one file (device and inode,
  // or the volume serial and file index on Windows); empty when missing.
  virtual std::string identity(const std::string& path) = 0;

  // The real file system of this platform.
  static FileSystem& os();
};

// Whether File::view() and File::head_view() may map files at all
// (process-wide, on unless turned off). Where mapping is refused or would not
// show other machines' writes (network and FUSE file systems, see
// io_posix.cpp), the views are nullptr anyway and the store reads in blocks;
// tests and benchmarks turn it off to take that road on a local disk.
void set_mapping_allowed(bool allowed);
bool mapping_allowed();

// The file system the store uses; the real one unless a test replaced it.
FileSystem& filesystem();
// Tests only: route the store through `fs` (nullptr restores the real one).
void set_filesystem(FileSystem* fs);

}  // namespace xbase
