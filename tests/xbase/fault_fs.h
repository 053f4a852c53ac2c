// A file system that dies at a chosen point, for tests of cut-off writes.
//
// FaultFs passes everything to the real file system until the n-th change
// (a write, truncate, rename, remove, or an open that creates or empties);
// that one fails, half done when `cut`, and so does every change after it,
// as if the process had died there. Reads and locks pass through. With
// fail_at = -1 it only counts the changes a piece of work makes.
// With full_disk, the disk fills up at the n-th change instead: from there
// every write that would make a file longer fails (half done when `cut`),
// while writes inside a file's present size, truncates, renames and
// removes still go through, as on a real full disk.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "xbase/io.h"

namespace storetest {

class FaultFs : public xbase::FileSystem {
 public:
  long changes = 0;
  long fail_at = -1;
  bool cut = false;
  bool full_disk = false;
  // Called before a lock is passed on to the real file: lets a test have
  // another process change the table at exactly that point.
  std::function<void(const std::string& path, uint64_t off)> before_lock;
  // Bytes read from the files (the store reads through blocks here: no file
  // offers a view).
  uint64_t bytes_read = 0;

  bool die_now() {
    ++changes;
    return fail_at >= 0 && changes >= fail_at;
  }
  xbase::Status dead() const { return xbase::Status(xbase::Code::io_error, "the disk went away"); }

  class FaultFile : public xbase::File {
   public:
    FaultFile(std::unique_ptr<xbase::File> f, FaultFs* fs) : f_(std::move(f)), fs_(fs) {}
    xbase::Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
      xbase::Status s = f_->read_at(off, buf, n, got);
      if (got) fs_->bytes_read += *got;
      return s;
    }
    xbase::Status write_at(uint64_t off, const void* buf, size_t n) override {
      if (fs_->full_disk) {
        const bool full = fs_->die_now();
        auto size = f_->size();
        if (!full || (size.ok() && off + n <= *size)) return f_->write_at(off, buf, n);
        if (fs_->cut && size.ok() && off < *size) f_->write_at(off, buf, size_t(*size - off));
        return xbase::Status(xbase::Code::io_error, "no space left on the disk");
      }
      if (fs_->die_now()) {
        if (fs_->cut && fs_->changes == fs_->fail_at && n > 1) f_->write_at(off, buf, n / 2);
        return fs_->dead();
      }
      return f_->write_at(off, buf, n);
    }
    xbase::Result<uint64_t> size() override { return f_->size(); }
    xbase::Status truncate(uint64_t size) override {
      if (fs_->full_disk) return f_->truncate(size);
      return fs_->die_now() ? fs_->dead() : f_->truncate(size);
    }
    xbase::Status sync() override { return f_->sync(); }
    xbase::Status lock(uint64_t off, uint64_t len, xbase::LockKind kind, bool wait) override {
      if (fs_->before_lock) fs_->before_lock(f_->path(), off);
      return f_->lock(off, len, kind, wait);
    }
    xbase::Status unlock(uint64_t off, uint64_t len) override { return f_->unlock(off, len); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<xbase::File> f_;
    FaultFs* fs_;
  };

  xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::FileOpen how) override {
    if (!full_disk && (how.create || how.truncate) && die_now()) return dead();
    auto f = xbase::FileSystem::os().open(path, how);
    if (!f.ok()) return f.status();
    return std::unique_ptr<xbase::File>(std::make_unique<FaultFile>(std::move(*f), this));
  }
  bool exists(const std::string& path) override { return xbase::FileSystem::os().exists(path); }
  xbase::Status remove(const std::string& path) override {
    return !full_disk && die_now() ? dead() : xbase::FileSystem::os().remove(path);
  }
  xbase::Status rename(const std::string& from, const std::string& to) override {
    return !full_disk && die_now() ? dead() : xbase::FileSystem::os().rename(from, to);
  }
  std::string identity(const std::string& path) override { return xbase::FileSystem::os().identity(path); }
};

// Routes the store through fs for the scope.
struct UseFs {
  explicit UseFs(xbase::FileSystem* fs) { xbase::set_filesystem(fs); }
  ~UseFs() { xbase::set_filesystem(nullptr); }
};

}  // namespace storetest
