/*
 * Finds, checks and stores memo values by block number, in two layouts chosen by kind_: .fpt
 * values with a stored length and .dbt values that run to a 0x1A byte. open() hands out a MemoFile
 * only after read_header() has filled block_size_ and next_free_. read() goes through check()
 * first, so a damaged pointer ends as Code::corrupt before its bytes are taken for a value.
 * write() reads the header again before it appends, since another process may have moved the next
 * free block; the caller's lock has to cover both that read and the header update.
 */
#include "fpt.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace xbase {

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

constexpr uint32_t kDbtBlock = 512;

}  // namespace

Result<std::unique_ptr<MemoFile>> MemoFile::open(File* file, dbf::MemoKind kind, std::string name) {
  std::unique_ptr<MemoFile> m(new MemoFile(file, kind, std::move(name)));
  Status s = m->read_header();
  if (!s.ok()) return s;
  return m;
}

Status MemoFile::create_fpt(File* file, uint32_t block_size) {
  uint8_t h[512] = {};
  // The header fills 512 bytes, so the first free block is rounded up past it: 8 for blocks of 64
  // bytes, 1 for blocks of 1024.
  uint32_t first = (512 + block_size - 1) / block_size;
  put_be32(h, first);
  // Bytes 6 and 7 hold the block size, so it must lie between 1 and 65535; read_header() refuses a
  // stored 0.
  h[6] = uint8_t(block_size >> 8);
  h[7] = uint8_t(block_size);
  Status s = file->truncate(0);
  if (!s.ok()) return s;
  return file->write_at(0, h, sizeof h);
}

Status MemoFile::read_header() {
  uint8_t h[8];
  size_t got = 0;
  Status s = file_->read_at(0, h, sizeof h, &got);
  if (!s.ok()) return s;
  auto size = file_->size();
  if (!size.ok()) return size.status();
  if (kind_ == dbf::MemoKind::dbt) {
    if (got < 4 || *size < 512) return Status(Code::corrupt, name_ + ": too short for a memo file");
    block_size_ = kDbtBlock;
    next_free_ = le32(h);
    if (next_free_ == 0) return Status(Code::corrupt, name_ + ": damaged header (next free block 0)");
    return Status::Ok();
  }
  if (got < 8 || *size < 512) return Status(Code::corrupt, name_ + ": too short for a memo file");
  uint32_t bs = be16(h + 6);
  if (bs == 0) return Status(Code::corrupt, name_ + ": damaged header (block size 0)");
  // Must be set before first_block() is called below, which divides by block_size_.
  block_size_ = bs;
  next_free_ = be32(h);
  // The file ends with the last value's data, so the next free block may start past the end. With
  // 64-byte blocks, a 10-byte value at block 8 ends the file at 530 while next free is 9, offset
  // 576.
  if (next_free_ < first_block() || uint64_t(next_free_) * bs > *size + bs + uint64_t(512))
    return Status(Code::corrupt, name_ + ": damaged header (next free block " +
                                     std::to_string(next_free_) + ")");
  return Status::Ok();
}

Status MemoFile::refresh() { return read_header(); }

Status MemoFile::check(uint32_t block, uint32_t* length) {
  *length = 0;
  if (block == 0) return Status::Ok();
  auto size = file_->size();
  if (!size.ok()) return size.status();
  if (kind_ == dbf::MemoKind::dbt) {
    if (uint64_t(block) * kDbtBlock >= *size)
      return Status(Code::corrupt, name_ + ": memo block " + std::to_string(block) + " lies past the end");
    // A .dbt value has no stored length; it is read through to its end mark to find one.
    std::string v;
    Status s = read_dbt(block, &v);
    *length = uint32_t(v.size());
    return s;
  }
  if (block < first_block())
    return Status(Code::corrupt, name_ + ": memo block " + std::to_string(block) + " lies inside the header");
  // Widened before multiplying: block 67108864 with 64-byte blocks starts at 2^32, which would
  // wrap to 0 in 32 bits.
  uint64_t off = uint64_t(block) * block_size_;
  uint8_t h[8];
  size_t got = 0;
  Status s = file_->read_at(off, h, 8, &got);
  if (!s.ok()) return s;
  if (got < 8)
    return Status(Code::corrupt, name_ + ": memo block " + std::to_string(block) + " lies past the end");
  uint32_t type = be32(h);
  uint32_t len = be32(h + 4);
  if (type > 2)
    return Status(Code::corrupt, name_ + ": memo block " + std::to_string(block) + " has a damaged head");
  // Head and data must both lie inside the file: 10 bytes at block 8 of 64 need a file of at least
  // 530 bytes.
  if (off + 8 + uint64_t(len) > *size)
    return Status(Code::corrupt, name_ + ": memo at block " + std::to_string(block) + " (" +
                                     std::to_string(len) + " bytes) runs past the end of the file");
  *length = len;
  return Status::Ok();
}

Status MemoFile::read_dbt(uint32_t block, std::string* out) {
  out->clear();
  uint64_t off = uint64_t(block) * kDbtBlock;
  auto size = file_->size();
  if (!size.ok()) return size.status();
  std::vector<char> buf(kDbtBlock);
  while (off < *size) {
    size_t got = 0;
    Status s = file_->read_at(off, buf.data(), buf.size(), &got);
    if (!s.ok()) return s;
    if (got == 0) break;
    // Only the bytes just read are searched; after a short read the rest of buf still holds the
    // previous block.
    auto end = std::find(buf.begin(), buf.begin() + long(got), char(0x1A));
    out->append(buf.begin(), end);
    if (end != buf.begin() + long(got)) return Status::Ok();
    off += got;
  }
  return Status::Ok();  // a value without its end mark ends with the file
}

Result<std::string> MemoFile::read(uint32_t block) {
  if (block == 0) return std::string();
  if (kind_ == dbf::MemoKind::dbt) {
    uint32_t len;
    Status s = check(block, &len);
    if (!s.ok()) return s;
    std::string v;
    s = read_dbt(block, &v);
    if (!s.ok()) return s;
    return v;
  }
  uint32_t len = 0;
  // Because check() has compared the length with the file size, a damaged length cannot ask for a
  // string larger than the file.
  Status s = check(block, &len);
  if (!s.ok()) return s;
  std::string v(len, '\0');
  size_t got = 0;
  s = file_->read_at(uint64_t(block) * block_size_ + 8, v.data(), len, &got);
  if (!s.ok()) return s;
  // The file can have become shorter between check() and this read.
  if (got != len) return Status(Code::corrupt, name_ + ": memo at block " + std::to_string(block) + " is cut short");
  return v;
}

Status MemoFile::write(uint32_t old_block, std::string_view data, uint32_t* block) {
  *block = 0;
  if (data.empty()) return Status::Ok();
  if (kind_ == dbf::MemoKind::dbt) {
    // The byte would act as the end mark, and read_dbt() would return only what stands before it.
    if (data.find(char(0x1A)) != std::string_view::npos)
      return Status(Code::invalid_argument, name_ + ": a dBase III memo cannot hold the byte 1A");
    Status s = read_header();
    if (!s.ok()) return s;
    std::string v(data);
    v += "\x1A\x1A";
    // The end marks count towards the blocks: 510 bytes of data fill one block, 511 need two. The
    // padding below keeps the file at whole blocks.
    uint32_t blocks = uint32_t((v.size() + kDbtBlock - 1) / kDbtBlock);
    v.resize(size_t(blocks) * kDbtBlock, '\0');
    // A .dbt value goes to the end even when old_block is given; only .fpt values are written over
    // in place.
    uint32_t at = next_free_;
    s = file_->write_at(uint64_t(at) * kDbtBlock, v.data(), v.size());
    if (!s.ok()) return s;
    uint8_t h[4];
    put_le32(h, at + blocks);
    s = file_->write_at(0, h, 4);
    if (!s.ok()) return s;
    next_free_ = at + blocks;
    *block = at;
    return Status::Ok();
  }
  // Leaves room for the 8-byte head, so that head and data together stay within 32 bits.
  if (data.size() > 0xFFFFFFF7u) return Status(Code::invalid_argument, name_ + ": memo too long");
  std::string v(8, '\0');
  put_be32(reinterpret_cast<uint8_t*>(v.data()), 1);
  put_be32(reinterpret_cast<uint8_t*>(v.data()) + 4, uint32_t(data.size()));
  v.append(data);
  uint64_t need = (v.size() + block_size_ - 1) / block_size_;
  if (old_block != 0) {
    uint32_t old_len = 0;
    // An old pointer that fails the check is not an error here: the value is appended and the
    // field gets a new block.
    if (check(old_block, &old_len).ok()) {
      // Room is counted from the old value's present length. An old value of 50 bytes has one
      // 64-byte block, so 56 new bytes fit with their head and 57 are appended. A value that was
      // shortened in place no longer counts the blocks it gave up.
      uint64_t had = (uint64_t(old_len) + 8 + block_size_ - 1) / block_size_;
      if (need <= had) {
        Status s = file_->write_at(uint64_t(old_block) * block_size_, v.data(), v.size());
        if (!s.ok()) return s;
        *block = old_block;
        return Status::Ok();
      }
    }
  }
  Status s = read_header();
  if (!s.ok()) return s;
  uint64_t at = next_free_;
  // Block numbers are 32 bits wide in the header and in *block, so the block after this value must
  // still fit.
  if (at + need > 0xFFFFFFFFu) return Status(Code::invalid_argument, name_ + ": memo file is full");
  // The value first, then the header: a write cut short leaves unused bytes
  // past the next free block, never a pointer to half a value.
  s = file_->write_at(at * block_size_, v.data(), v.size());
  if (!s.ok()) return s;
  uint8_t h[4];
  put_be32(h, uint32_t(at + need));
  s = file_->write_at(0, h, 4);
  if (!s.ok()) return s;
  next_free_ = uint32_t(at + need);
  *block = uint32_t(at);
  return Status::Ok();
}

}  // namespace xbase
