// An in-memory File for the index tests and the fuzz targets: the bytes of
// a .cdx held in a vector, with the same short-read behaviour as a real file
// at its end. Locks always succeed (one process, no other holder).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "xbase/io.h"

namespace xbase::testing {

class MemFile final : public File {
 public:
  explicit MemFile(std::vector<uint8_t> bytes = {}, std::string path = "mem.cdx")
      : bytes_(std::move(bytes)), path_(std::move(path)) {}

  Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
    size_t have = off >= bytes_.size() ? 0 : std::min<size_t>(n, bytes_.size() - size_t(off));
    if (have) std::memcpy(buf, bytes_.data() + off, have);
    if (got) *got = have;
    ++reads;
    return Status::Ok();
  }
  Status write_at(uint64_t off, const void* buf, size_t n) override {
    if (fail_writes) return Status(Code::io_error, path_ + ": write refused");
    if (off + n > bytes_.size()) bytes_.resize(size_t(off + n));
    std::memcpy(bytes_.data() + off, buf, n);
    ++writes;
    return Status::Ok();
  }
  Result<uint64_t> size() override { return uint64_t(bytes_.size()); }
  Status truncate(uint64_t size) override {
    bytes_.resize(size_t(size));
    return Status::Ok();
  }
  Status sync() override { return Status::Ok(); }
  Status lock(uint64_t, uint64_t, LockKind, bool) override { return Status::Ok(); }
  Status unlock(uint64_t, uint64_t) override { return Status::Ok(); }
  const std::string& path() const override { return path_; }

  std::vector<uint8_t>& bytes() { return bytes_; }

  bool fail_writes = false;
  long reads = 0;
  long writes = 0;

 private:
  std::vector<uint8_t> bytes_;
  std::string path_;
};

}  // namespace xbase::testing
