// The CdxFile behind the interface: tag states, the page cache and the tree
// operations shared by cdx.cpp (opening, walking, refresh), cdx_tree.cpp
// (changes and builds) and cdx_check.cpp (the structure check).
//
// Pages are decoded once and kept per tag; every change rewrites the pages
// it touched before it returns (write-through), so the cache never holds
// anything the file does not. A generation number moves on with every
// change and every reload, and walkers re-find their entry when it moved.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cdx.h"
#include "cdx_page.h"

namespace xbase::cdx {

// Decoded pages of one tag by page number: a flat table, since a tag's
// pages spread over the whole file and lookups happen at every level of
// every seek.
class PageCache {
 public:
  std::shared_ptr<Node> get(uint32_t offset) const {
    size_t i = offset / kPageSize;
    return i < pages_.size() ? pages_[i] : nullptr;
  }
  void put(uint32_t offset, std::shared_ptr<Node> n) {
    size_t i = offset / kPageSize;
    if (i >= pages_.size()) pages_.resize(std::max(i + 1, pages_.size() * 3 / 2));
    pages_[i] = std::move(n);
  }
  void erase(uint32_t offset) {
    size_t i = offset / kPageSize;
    if (i < pages_.size()) pages_[i].reset();
  }
  void clear() { pages_.clear(); }

 private:
  std::vector<std::shared_ptr<Node>> pages_;
};

struct TagState {
  TagInfo info;
  uint32_t header = 0;  // offset of the tag's 1024-byte header
  uint32_t root = 0;
  uint8_t pad = ' ';
  bool directory = false;
  bool gone = false;  // removed (by us or, seen at a refresh, by another program)
  bool root_dirty = false;
  PageCache cache;
};

// One step of a path from the root down to a leaf.
struct Level {
  std::shared_ptr<Node> node;
  int index = 0;
};
using Path = std::vector<Level>;

// Deepest tree the reader follows; deeper means pointers that loop.
constexpr int kMaxDepth = 32;

class CdxImpl final : public CdxFile {
 public:
  explicit CdxImpl(File* file) : file_(file) {}
  ~CdxImpl() override { (void)write_out(); }

  Status load(bool fresh);

  // CdxFile
  std::vector<TagInfo> tags() const override;
  int find_tag(std::string_view name) const override;
  Status set_key_type(int tag, char type) override;
  Status build_tag(const TagInfo& tag, std::vector<CdxEntry> entries) override;
  Status build_tag_packed(const TagInfo& tag, std::string_view keys, std::vector<uint32_t> recnos) override;
  Status remove_tag(std::string_view name) override;
  Status insert(int tag, std::string_view key, uint32_t recno) override;
  Status remove(int tag, std::string_view key, uint32_t recno) override;
  Status refresh() override;
  Status note_change() override;
  Result<bool> begin_unlocked_read(std::function<Status()> take_lock) override;
  void end_unlocked_read() override {
    unlocked_ = false;
    take_lock_ = nullptr;
  }
  bool unlocked_read_stale() const override { return stale_; }
  Status check(std::vector<std::string>* problems) override;
  std::unique_ptr<Walker> walker(int tag) override;
  Status flush() override { return write_out(); }
  Status set_write_back(bool on) override {
    write_back_ = on;
    return on ? Status::Ok() : write_out();
  }

  // Shared with the walker.
  uint64_t generation() const override { return generation_; }
  Result<uint32_t> change_counter() override { return read_counter(); }
  uint64_t page_budget() const { return file_size_ / kPageSize + 2; }
  std::shared_ptr<TagState> tag_state(int tag) const;
  Result<std::shared_ptr<Node>> node(TagState& t, uint32_t offset);
  // Lower bound of (key, recno) in storage order: the path ends on the
  // first entry not below it, or with index == count on the last leaf.
  // prefix_only compares only key.size() bytes and ignores recno;
  // upper makes it the first entry above instead.
  Status descend(TagState& t, std::string_view key, uint32_t recno, bool prefix_only, bool upper, Path* path);
  // Moves a path to the next / previous entry in storage order; false at the
  // end. *budget counts leaves entered and stops a walk through looping
  // pointers.
  Result<bool> step(TagState& t, Path* path, bool forward, uint64_t* budget);
  // Leftmost or rightmost path below `from` (already on the path).
  Status edge(TagState& t, Path* path, bool leftmost, uint64_t* budget);

  Status read_page(uint32_t offset, uint8_t* page);
  std::string file_name() const;

 private:
  friend class Builder;
  Status read_tag_header(TagState& t);
  Status write_tag_header(const TagState& t);
  Status write_file_header_free();
  void drop_caches();
  std::shared_ptr<TagState> make_directory() const;

  // Changes.
  Status tree_insert(TagState& t, std::string_view key, uint32_t recno);
  Status tree_remove(TagState& t, std::string_view key, uint32_t recno);
  Status split(TagState& t, Path& path, int depth);
  Status unlink_node(TagState& t, Path& path, int depth);
  Status maybe_merge(TagState& t, Path& path, int depth);
  Status collapse_root(TagState& t);
  void update_parent_keys(Path& path, int depth);
  Result<uint32_t> alloc_page();
  Status free_page(TagState& t, uint32_t offset);
  Result<uint32_t> alloc_header();
  void dirty(const std::shared_ptr<Node>& n);
  // Encodes a dirty node for the coming flush; false when it overflows.
  bool encode_dirty(const std::shared_ptr<Node>& n);
  // Writes every page waiting to be written (and roots, free-list head).
  Status write_out();
  // The end of a change: written now unless writing back later.
  Status done() { return write_back_ ? Status::Ok() : write_out(); }
  Status fail(Status s);
  Status free_tree(TagState& t, uint32_t root);
  std::vector<uint32_t> tree_pages(TagState& t, uint32_t root);
  Status build_sorted(const TagInfo& info, const uint8_t* keys, const uint32_t* recnos, size_t count);
  Status validate_tag_info(const TagInfo& info) const;

  File* file_;
  uint64_t file_size_ = 0;
  uint32_t free_head_ = 0;
  uint32_t counter_ = 0;
  uint64_t generation_ = 1;
  std::shared_ptr<TagState> dir_;
  std::vector<std::shared_ptr<TagState>> tags_;  // creation (header offset) order
  std::vector<Field> fields_;                    // when given: key types from the expressions
  bool have_fields_ = false;
  std::vector<std::shared_ptr<Node>> dirty_;  // each with queued set
  bool write_back_ = false;
  bool size_known_ = false;          // file_size_ checked since the last flush
  std::vector<uint32_t> reuse_;      // pages of a replaced tree, for its new build
  std::vector<uint32_t> op_allocs_;  // free pages taken since the last flush
  std::vector<uint32_t> fresh_;  // pages of the pending change that nothing on disk links to yet
  std::vector<std::pair<uint32_t, uint32_t>> freed_;  // pages freed by it (offset, next free), written last
  bool header_dirty_ = false;
  // Reading without the .cdx lock (begin_unlocked_read): until a page has to
  // come from the file.
  bool unlocked_ = false;
  bool stale_ = false;
  std::function<Status()> take_lock_;
  // The file's header as the platform maps it (File::head_view), for the
  // change counter; nullptr where it does not.
  const uint8_t* head_ = nullptr;
  bool head_tried_ = false;
  // Before a page is read from the file while reading without the lock.
  Status lock_for_page();
  Result<uint32_t> read_counter();

 public:
  void set_fields(const std::vector<Field>& f) {
    fields_ = f;
    have_fields_ = true;
  }
};

int compare_entry(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, int len);

// memcmp's sign for keys, eight bytes at a time (keys are short and the
// library call costs more than the comparison).
inline uint64_t load_be64(const uint8_t* p) {
  // Compilers turn this into one load and a byte swap.
  return (uint64_t(p[0]) << 56) | (uint64_t(p[1]) << 48) | (uint64_t(p[2]) << 40) | (uint64_t(p[3]) << 32) |
         (uint64_t(p[4]) << 24) | (uint64_t(p[5]) << 16) | (uint64_t(p[6]) << 8) | uint64_t(p[7]);
}

inline int compare_keys(const uint8_t* a, const uint8_t* b, size_t len) {
  size_t i = 0;
  for (; i + 8 <= len; i += 8) {
    uint64_t x = load_be64(a + i), y = load_be64(b + i);
    if (x != y) return x < y ? -1 : 1;
  }
  for (; i < len; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace xbase::cdx
