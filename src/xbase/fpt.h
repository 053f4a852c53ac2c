// Memo files: .fpt (FoxPro family) and, for reading old dBase III tables,
// .dbt.
//
// A MemoFile reads and writes memo values by block number through the File
// seam. Values are length-delimited bytes in .fpt files (0x00, 0x1A and
// CR LF inside are data). A new value that fits in the blocks of the old one
// is written over it; otherwise it goes to the next free block, which is
// then moved on; the file ends right after the last value's data. Locking
// (byte 0 of the file, while the table is shared) is the caller's business.
// The layout is written down in doc/dbf_fpt_format.md.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbf.h"
#include "io.h"
#include "status.h"

namespace xbase {

class MemoFile {
 public:
  // Reads the header; Code::corrupt when it cannot be a memo file.
  static Result<std::unique_ptr<MemoFile>> open(File* file, dbf::MemoKind kind, std::string name);
  // Writes the header of an empty .fpt file into file.
  static Status create_fpt(File* file, uint32_t block_size = 64);

  dbf::MemoKind kind() const { return kind_; }
  uint32_t block_size() const { return block_size_; }
  uint32_t next_free() const { return next_free_; }
  // Re-reads the next free block (another process may have moved it on).
  Status refresh();

  // The value stored at block (block 0: empty).
  Result<std::string> read(uint32_t block);
  // Length of the value at block, checking that it lies inside the file.
  Status check(uint32_t block, uint32_t* length);
  // Stores data for a field whose value was at old_block (0: none). *block
  // receives the new pointer (0 for an empty value).
  Status write(uint32_t old_block, std::string_view data, uint32_t* block);

 private:
  MemoFile(File* file, dbf::MemoKind kind, std::string name)
      : file_(file), kind_(kind), name_(std::move(name)) {}
  Status read_header();
  Status read_dbt(uint32_t block, std::string* out);
  uint32_t first_block() const { return (512 + block_size_ - 1) / block_size_; }

  File* file_;
  dbf::MemoKind kind_;
  std::string name_;
  uint32_t block_size_ = 64;
  uint32_t next_free_ = 8;
};

}  // namespace xbase
