// The Table behind the interface, shared by the cursors (table.cpp) and the
// maintenance functions (table_tools.cpp): the three files, the registry
// that keeps one Table per file per process, the row cache of exclusive use,
// and the write paths that keep every tag up to date.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cdx.h"
#include "dbf.h"
#include "expr.h"
#include "fpt.h"
#include "io.h"
#include "lock.h"
#include "table.h"

namespace xbase {

struct TagState {
  TagInfo info;
  int cdx_index = -1;
  Expression key;
  Expression cond;
  bool has_cond = false;
  bool usable = false;  // both expressions compiled and fit the tag
  // When the key is text fields joined with "+" (id1+id2, ymd), the fields'
  // places in the row: the key is their bytes one after the other.
  std::vector<std::pair<int, int>> plain;  // offset, width
};

// Fills t.plain when t.info.key is a plain join of text fields.
void find_plain_key(TagState& t, const std::vector<Field>& fields);

// A change to a row, prepared (checked, converted) before any byte is written.
struct Patch {
  enum class Kind { bytes, bit, memo };
  Kind kind = Kind::bytes;
  uint32_t offset = 0;  // bytes / bit: position in the record
  std::string bytes;    // bytes: the new bytes; memo: the new value
  uint8_t mask = 0;     // bit
  bool set = false;     // bit
  int field = -1;       // memo
};

// Rows of a table held exclusively, read in 64 KiB blocks.
// Where the file offers a view of itself (POSIX), rows are read from it;
// rows appended after the view was taken come through the blocks until the
// view is taken again.
class RowCache {
 public:
  static constexpr uint32_t kBlock = 1u << 16;
  // Shared use never maps through the cache (the table keeps its own view),
  // and reads a short last block again when a row lies past it (the file
  // may have grown since).
  bool use_view = true;
  // Before every truncate and when the file is replaced.
  void clear();
  // Copies n bytes at off into out; *got says how many the file had.
  Status read(File* f, uint64_t off, uint8_t* out, size_t n, size_t* got);
  void wrote(uint64_t off, const uint8_t* data, size_t n);

 private:
  struct Block {
    uint32_t valid = 0;
    std::unique_ptr<uint8_t[]> data;
  };
  Block* fetch(File* f, uint64_t index, Status* s);
  std::vector<Block> blocks_;
  size_t held_ = 0;
  const uint8_t* view_ = nullptr;
  uint64_t view_size_ = 0;
  bool view_tried_ = false;
};

class TableImpl final : public Table {
 public:
  static Result<std::shared_ptr<TableImpl>> open(const std::string& path, OpenOptions how);
  ~TableImpl() override;

  // Table
  const std::string& path() const override { return path_; }
  uint8_t version() const override { return layout_.version; }
  const std::vector<Field>& fields() const override { return layout_.fields; }
  int field_index(std::string_view name) const override;
  std::vector<TagInfo> tags() const override;
  bool exclusive() const override { return exclusive_; }
  bool read_only() const override { return read_only_; }
  const std::string& read_only_reason() const override { return read_only_reason_; }
  TableHeader header() const override;
  Result<uint32_t> record_count() override { return rows(); }
  Status pack() override;
  Status zap() override;
  Status reindex() override;
  Status add_tag(const TagSpec& tag) override;
  Status delete_tags() override;
  Status close() override;
  Status lock_appends() override;
  void unlock_appends() override;

  // For cursors and the maintenance functions.
  const dbf::Layout& layout() const { return layout_; }
  bool shared() const { return !exclusive_; }
  bool closed() const { return dbf_ == nullptr; }
  Result<uint32_t> rows();
  // Reads row recno (record_length bytes); Code::not_found past the end.
  Status read_row(uint32_t recno, uint8_t* out);
  std::string blank_record() const;
  const std::vector<TagState>& tag_states() const { return tags_; }
  int tag_index(std::string_view name) const;
  CdxFile* cdx() { return cdx_.get(); }
  MemoFile* memo() { return memo_.get(); }
  File* dbf_file() { return dbf_.get(); }
  const std::string& cdx_path() const { return cdx_path_; }
  const std::string& memo_path() const { return memo_path_; }
  // Moves on with every index change this process makes.
  uint64_t generation() const { return generation_; }
  // Moves on with every row this process writes.
  uint64_t data_generation() const { return data_generation_; }
  // At the start of every cursor move. Shared use without a view of the
  // file reads rows in blocks for the moves (read_row_in_move); they are
  // kept while the .cdx change counter (which every change of a row moves)
  // and the file's size stand as they stood at the last move, and dropped
  // otherwise; without an index they last one move.
  Status begin_move();
  Status read_row_in_move(uint32_t recno, uint8_t* out);
  // The rows as the move found the file (no second look at its size while
  // the move reads in blocks).
  Result<uint32_t> rows_in_move();
  // After the index was read again within a move: blocks read before
  // another process's change are dropped.
  Status blocks_follow_index();
  // Before reading an index while shared: the .cdx read lock and a refresh.
  Status begin_index_read(ScopedLock* lock);
  // Runs `read` (walker calls and row reads, no changes) against the index.
  // Shared, it goes without the .cdx lock while the index has not changed
  // since its pages were cached: the lock is taken only when a page has to
  // come from the file, and `read` runs a second time, under the lock, when
  // the index turned out to have changed meanwhile. `read` must therefore
  // leave nothing half done when it fails.
  template <class Read>
  Status index_read(Read&& read) {
    ScopedLock lock;
    bool quick = false;
    Status s = begin_quick_index_read(&lock, &quick);
    if (!s.ok()) return s;
    s = read();
    if (!quick) return s;
    bool again = false;
    s = end_quick_index_read(s, &again);
    return again ? read() : s;
  }
  Result<std::string> memo_value(const uint8_t* record, int field);
  // The key of a row for a tag (key_length bytes), and whether the row
  // belongs to the tag (its FOR condition).
  std::string key_of(const TagState& t, const uint8_t* record) const;
  void append_key(const TagState& t, const uint8_t* record, std::string* out) const;
  bool in_tag(const TagState& t, const uint8_t* record) const;

  // Writes. The patches have been checked; the row is read afresh under
  // its lock, changed, written, and every tag brought up to date.
  Status change_row(uint32_t recno, const std::vector<Patch>& patches, std::vector<uint8_t>* now);
  Status append_row(const std::vector<Patch>& patches, uint32_t* recno, std::vector<uint8_t>* now);
  void drop_torn_tail(uint64_t rows_end);
  Status writable() const;
  // Writes the row count when it was held back (exclusive use).
  Status flush_count();
  // Exclusive use: writes the held-back count and index pages once they are
  // a tenth of a second old.
  Status catch_up();

  void cursor_added() { ++cursors_; }
  void cursor_removed();

 private:
  TableImpl() = default;
  Status load(const std::string& path, OpenOptions how);
  Status open_index();
  Status begin_quick_index_read(ScopedLock* lock, bool* quick);
  Status end_quick_index_read(Status result, bool* again);
  Status write_dbf(uint64_t off, const void* data, size_t n);
  Status write_count(uint32_t count);
  Status apply(const std::vector<Patch>& patches, const uint8_t* old, std::vector<uint8_t>& rec);
  // note_always: move the change counter even when no key changed (a change
  // of a row while shared, so that other processes drop their blocks).
  Status update_keys(uint32_t recno, const uint8_t* old, const uint8_t* now, bool note_always = false);
  Status insert_entry(const TagState& t, const std::string& key, uint32_t recno);
  Status index_tail_row(uint32_t recno);
  Status remove_entry(const TagState& t, const std::string& key, uint32_t recno);
  Status require_exclusive(const char* what) const;
  // Builds every tag afresh into a new .cdx beside the old one, then puts it
  // in its place.
  Status rebuild_index(const std::vector<TagInfo>& tags);
  Status repair_tail();
  // Hands the rows first..last to `take` in runs (from the file's view, or
  // read in pieces of about a megabyte).
  Status scan_rows(uint32_t count, const std::function<void(uint32_t first, const uint8_t* rows, uint32_t n)>& take);
  Status close_files();
  Status set_flags(uint8_t flags);

  std::string path_, identity_, cdx_path_, memo_path_;
  std::unique_ptr<File> dbf_, cdx_file_, memo_file_;
  std::unique_ptr<CdxFile> cdx_;
  std::unique_ptr<MemoFile> memo_;
  dbf::Layout layout_;
  std::unordered_map<std::string, int> field_by_name_;  // upper-case names
  std::string blank_;  // a blank row
  std::vector<TagState> tags_;
  LockSet dbf_locks_, cdx_locks_, memo_locks_;
  RowCache cache_;
  RowCache shared_blocks_;  // shared use without a view (begin_move)
  bool shared_blocks_on_ = false;
  uint32_t blocks_counter_ = 0;
  uint64_t blocks_size_ = 0;
  // Shared use: the .dbf mapped for reading where the platform offers it
  // (rows past its end are read from the file).
  const uint8_t* shared_view_ = nullptr;
  uint64_t shared_view_size_ = 0;
  bool shared_view_tried_ = false;
  void forget_shared_view() {
    shared_view_ = nullptr;
    shared_view_size_ = 0;
    shared_view_tried_ = false;
    shared_blocks_.clear();
    shared_blocks_on_ = false;
  }
  bool exclusive_ = false;
  bool read_only_ = false;
  bool forced_read_only_ = false;  // asked for by the caller (not an expression)
  std::string read_only_reason_;
  uint32_t count_ = 0;  // rows, while exclusive
  bool count_behind_ = false;  // the header's count lags count_ (exclusive use)
  std::chrono::steady_clock::time_point count_written_;
  std::chrono::steady_clock::time_point caught_up_;
  uint64_t generation_ = 1;
  uint64_t data_generation_ = 1;
  int cursors_ = 0;
  bool close_wanted_ = false;

  friend Result<std::shared_ptr<Table>> open_table(const std::string&, OpenOptions);
  friend Status create_table(const std::string&, const std::vector<FieldSpec>&, const std::vector<TagSpec>&);
};

// Path helpers shared with the tools.
std::string table_file_path(const std::string& path);  // with its .dbf extension
std::string companion_path(const std::string& dbf_path, const char* ext_lower);  // ".cdx", ".fpt"

}  // namespace xbase
