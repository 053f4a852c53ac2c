// Tables: opening and the registry, the row cache, the write paths that keep
// every tag up to date, and the exclusive-use operations (pack, zap,
// reindex, tags).
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "table_impl.h"

namespace xbase {

// ---- registry ---------------------------------------------------------------

namespace {

// Guards registry(). open_table() holds it through the whole open, so two threads cannot open the
// same file side by side. It is not recursive: the destructor runs close_files() rather than
// close(), so a last reference dropped under the mutex does not lock it again.
std::mutex g_registry_mutex;
// Maps a file's identity to its open table. The pointers are weak, so an entry does not keep its
// table open; an expired one stays until close() or the next open_table() of that identity removes
// it.
std::map<std::string, std::weak_ptr<TableImpl>>& registry() {
  static std::map<std::string, std::weak_ptr<TableImpl>> r;
  return r;
}

bool ends_with_ci(const std::string& s, const char* ext) {
  size_t n = std::strlen(ext);
  if (s.size() < n) return false;
  return same_name(std::string_view(s).substr(s.size() - n), ext);
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a non-empty extension without lower-case letters: WORK.DBF gives true, work.dbf and
// "work." give false. companion_path() uses it to try the matching case first.
bool upper_extension(const std::string& path) {
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  for (size_t i = dot + 1; i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') return false;
  return dot + 1 < path.size();
}

// Size of one read in scan_rows() and the fill at which pack() writes its buffer out: 1048576
// bytes.
constexpr size_t kScanBytes = 1u << 20;

}  // namespace

// A path that already ends in .dbf is returned without looking at the disk. Otherwise the two
// extensions go before the bare name, so with both "work" and "work.dbf" present the second one
// wins. When nothing exists the .dbf form comes back, and the caller's error names that path.
std::string table_file_path(const std::string& path) {
  if (ends_with_ci(path, ".dbf")) return path;
  FileSystem& fs = filesystem();
  for (const char* ext : {".dbf", ".DBF"})
    if (fs.exists(path + ext)) return path + ext;
  if (fs.exists(path)) return path;
  return path + ".dbf";
}

// For DATA/WORK.DBF and ".cdx" this tries DATA/WORK.CDX, then DATA/WORK.cdx. If neither exists it
// returns the first, which is then the name a new companion file gets.
std::string companion_path(const std::string& dbf_path, const char* ext_lower) {
  std::string stem = dbf_path;
  size_t dot = stem.find_last_of('.');
  size_t slash = stem.find_last_of("/\\");
  // A dot before the last slash belongs to a directory: "v1.2/work" keeps its whole stem.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) stem.resize(dot);
  std::string lower = ext_lower, upper;
  for (char c : lower) upper += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  bool up = upper_extension(dbf_path);
  const std::string& first = up ? upper : lower;
  const std::string& second = up ? lower : upper;
  FileSystem& fs = filesystem();
  if (fs.exists(stem + first)) return stem + first;
  if (fs.exists(stem + second)) return stem + second;
  return stem + first;
}

// ---- row cache ----------------------------------------------------------------

void RowCache::clear() {
  blocks_.clear();
  held_ = 0;
  view_ = nullptr;
  view_size_ = 0;
  // With the flag down, the next read() may ask the file for a view again.
  view_tried_ = false;
}

// Returns the cached block, reading it on first use. A null result has two meanings: with *s
// failed the read went wrong, with *s still ok the block lies beyond what the cache covers and the
// caller must read the file itself. The pointer holds until the next fetch(), which may resize
// blocks_ or drop their data.
RowCache::Block* RowCache::fetch(File* f, uint64_t index, Status* s) {
  // A table far larger than anything a salon keeps is read without the cache.
  constexpr size_t kMaxBlocks = 4096;  // 256 MiB
  if (index >= blocks_.size()) {
    if (index >= (uint64_t(1) << 20)) return nullptr;
    blocks_.resize(size_t(index) + 1);
  }
  Block& b = blocks_[size_t(index)];
  if (b.data) return &b;
  // When the limit is reached the data of all blocks goes at once, with no order of age. read()
  // has copied out what it needed from an earlier block by then.
  if (held_ >= kMaxBlocks) {
    for (Block& x : blocks_) x.data.reset();
    held_ = 0;
  }
  b.data.reset(new uint8_t[kBlock]);
  size_t got = 0;
  *s = f->read_at(index * kBlock, b.data.get(), kBlock, &got);
  if (!s->ok()) {
    // Without data the block counts as not read, so a later fetch() tries the file again.
    b.data.reset();
    return nullptr;
  }
  // Less than kBlock when the file ends inside this block; read() takes that as the end of the
  // file.
  b.valid = uint32_t(got);
  ++held_;
  return &b;
}

// Copies n bytes from the view if it covers them, otherwise block by block. Reaching the end of
// the file is no error: the status is ok and *got is smaller than n, which the callers compare
// with the record length.
Status RowCache::read(File* f, uint64_t off, uint8_t* out, size_t n, size_t* got) {
  *got = 0;
  constexpr uint64_t kRemapAfter = 4u << 20;
  // The view is asked for once, and again only when a read ends more than 4 MiB past it. With a
  // view of 10 MiB, a read ending at 12 MiB is served by blocks and one ending at 15 MiB maps the
  // file anew. A view that came back null is not asked for again before clear().
  if (use_view && off + n > view_size_ && (!view_tried_ || (view_ && off + n > view_size_ + kRemapAfter))) {
    view_ = f->view(&view_size_);
    view_tried_ = true;
  }
  if (view_ && off + n <= view_size_) {
    std::memcpy(out, view_ + off, n);
    *got = n;
    return Status::Ok();
  }
  while (n > 0) {
    uint64_t index = off / kBlock;
    uint32_t in = uint32_t(off % kBlock);
    Status s;
    Block* b = fetch(f, index, &s);
    if (!s.ok()) return s;
    if (!b) {
      size_t g = 0;
      s = f->read_at(off, out, n, &g);
      *got += g;
      return s;
    }
    // Without views the file may be growing through other processes, so a short block may be out
    // of date. If the request goes past its valid bytes, the block is read again before the end of
    // the file is believed.
    if (!use_view && b->valid < kBlock && in + n > b->valid) {
      size_t g = 0;
      s = f->read_at(index * kBlock, b->data.get(), kBlock, &g);
      if (!s.ok()) {
        // The failed read may have overwritten part of the block, so nothing cached is kept.
        clear();
        return s;
      }
      b->valid = uint32_t(g);
    }
    if (in >= b->valid) return Status::Ok();
    size_t take = std::min<size_t>(n, b->valid - in);
    std::memcpy(out, b->data.get() + in, take);
    *got += take;
    out += take;
    off += take;
    n -= take;
    // A short block is the last one; there is nothing to fetch behind it.
    if (b->valid < kBlock && n > 0) return Status::Ok();
  }
  return Status::Ok();
}

// Carries bytes just written to the file into the blocks already held, so that a later read() does
// not return the old ones. Blocks not in memory are left for fetch().
void RowCache::wrote(uint64_t off, const uint8_t* data, size_t n) {
  while (n > 0) {
    uint64_t index = off / kBlock;
    uint32_t in = uint32_t(off % kBlock);
    size_t take = std::min<size_t>(n, kBlock - in);
    if (index < blocks_.size() && blocks_[size_t(index)].data) {
      Block& b = blocks_[size_t(index)];
      // A write that starts inside the valid bytes or right behind them extends the block: valid
      // 100 and 50 bytes at 100 make 150. One starting at 120 would leave 20 unread bytes in
      // between, so the block is dropped and read afresh when next needed.
      if (in <= b.valid) {
        std::memcpy(b.data.get() + in, data, take);
        b.valid = std::max<uint32_t>(b.valid, uint32_t(in + take));
      } else {
        b.data.reset();
        --held_;
      }
    }
    off += take;
    data += take;
    n -= take;
  }
}

// ---- opening ------------------------------------------------------------------

Result<std::shared_ptr<TableImpl>> TableImpl::open(const std::string& path, OpenOptions how) {
  std::shared_ptr<TableImpl> t(new TableImpl());
  Status s = t->load(path, how);
  // The half-loaded table goes out of scope here, and its destructor closes whatever load() had
  // opened.
  if (!s.ok()) return s;
  return t;
}

// A table dropped without close() still gets its late row count and index pages written, since
// close_files() flushes both first.
TableImpl::~TableImpl() { close_files(); }

// Opens the .dbf, then the memo file, then the index. The order is needed: the header tells the
// memo kind, and tag expressions compile against the fields it lists. The row count is settled
// before either companion is opened.
Status TableImpl::load(const std::string& path, OpenOptions how) {
  FileSystem& fs = filesystem();
  path_ = path;
  exclusive_ = how.share == Share::exclusive;
  // forced_read_only_ records how the file was opened and stays for the life of the table.
  // read_only_ may also be set by open_index() for a tag that cannot be kept up to date.
  read_only_ = forced_read_only_ = how.read_only;
  if (read_only_) read_only_reason_ = base_name(path_) + ": opened read-only";
  FileOpen fo;
  fo.write = !read_only_;
  fo.share = exclusive_ ? OpenShare::exclusive : OpenShare::shared;
  auto f = fs.open(path_, fo);
  if (!f.ok() && f.status().code() == Code::io_error && fo.write) {
    // A file the user may only read (a copy from a CD, a fixture) still opens.
    fo.write = false;
    // If this second try fails as well, f still holds the first error, and that is the one
    // returned.
    auto g = fs.open(path_, fo);
    if (g.ok()) {
      f = std::move(g);
      read_only_ = forced_read_only_ = true;
      read_only_reason_ = base_name(path_) + ": the file may only be read";
    }
  }
  if (!f.ok()) {
    if (f.status().code() == Code::not_found)
      return Status(Code::not_found, path_ + ": no such table");
    return f.status();
  }
  dbf_ = std::move(*f);
  forget_shared_view();
  dbf_locks_.reset(dbf_.get());
  const std::string name = base_name(path_);

  std::vector<uint8_t> head(32);
  size_t got = 0;
  Status s = dbf_->read_at(0, head.data(), head.size(), &got);
  if (!s.ok()) return s;
  size_t need = 0;
  // The first 32 bytes may not hold the whole header. parse_layout() then sets need, and the
  // header is read again at that length and parsed in full.
  s = dbf::parse_layout(name, head.data(), got, &layout_, &need);
  if (!s.ok()) return s;
  if (need) {
    head.resize(need);
    s = dbf_->read_at(0, head.data(), need, &got);
    if (!s.ok()) return s;
    s = dbf::parse_layout(name, head.data(), got, &layout_, nullptr);
    if (!s.ok()) return s;
  }
  // The size after the header: an appender writes its row before the count.
  auto size = dbf_->size();
  if (!size.ok()) return size.status();
  s = dbf::check_size(name, layout_, *size);
  // A caller that asked for count_from_size accepts a header count that disagrees with the file,
  // provided the header itself is complete. The count is taken from the size further down in
  // either case.
  if (!s.ok() && exclusive_ && how.count_from_size && *size >= layout_.header_length) s = Status::Ok();
  if (!s.ok() && !exclusive_ && *size >= layout_.header_length) {
    // Another program may write the count first; once its append is over
    // (the append lock is free) the two agree.
    ScopedLock append;
    // The index is not open yet, so the presence of its file decides which byte serves as the
    // append lock.
    bool cdx = fs.exists(companion_path(path_, ".cdx"));
    // Getting the lock means that the other program's append has ended. Count and size are then
    // read again and compared once more; if the wait runs out, the first complaint of check_size()
    // stands.
    if (append.take(&dbf_locks_, lockoff::header(cdx), LockKind::exclusive).ok()) {
      // Bytes 4 to 7 hold the count with the lowest byte first: 2C 01 00 00 is 0x12C, or 300 rows.
      uint8_t count[4];
      if (dbf_->read_at(4, count, 4, &got).ok() && got == 4)
        layout_.header_count = uint32_t(count[0]) | (uint32_t(count[1]) << 8) | (uint32_t(count[2]) << 16) |
                               (uint32_t(count[3]) << 24);
      size = dbf_->size();
      if (!size.ok()) return size.status();
      s = dbf::check_size(name, layout_, *size);
    }
  }
  if (!s.ok()) return s;
  // The file size decides, not the count in the header. In exclusive use count_ then follows the
  // table's own appends, while shared use measures the file again in rows().
  count_ = dbf::rows_in(layout_, *size);
  for (size_t i = 0; i < layout_.fields.size(); ++i) field_by_name_.emplace(layout_.fields[i].name, int(i));

  if (layout_.has_memo_fields) {
    memo_path_ = companion_path(path_, layout_.memo_kind == dbf::MemoKind::dbt ? ".dbt" : ".fpt");
    if (!fs.exists(memo_path_))
      return Status(Code::not_found, memo_path_ + ": the memo file of table " + name + " is missing");
    FileOpen mo;
    mo.write = !read_only_;
    auto m = fs.open(memo_path_, mo);
    if (!m.ok()) return m.status();
    memo_file_ = std::move(*m);
    memo_locks_.reset(memo_file_.get());
    auto mf = MemoFile::open(memo_file_.get(), layout_.memo_kind, base_name(memo_path_));
    if (!mf.ok()) return mf.status();
    memo_ = std::move(*mf);
  }

  cdx_path_ = companion_path(path_, ".cdx");
  // The option has an effect in exclusive use alone; a shared open loads the index regardless.
  if (how.without_index && exclusive_) {
    // Left for delete_tags(); the table is held, nobody else reads it.
  } else if (fs.exists(cdx_path_)) {
    s = open_index();
    if (!s.ok()) return s;
  } else if ((layout_.flags & dbf::kFlagCdx) && exclusive_ && !read_only_) {
    // The index file was removed (the database check does so before it
    // builds the tags again): the header stops promising one, or other
    // programs refuse the table.
    s = set_flags(uint8_t(layout_.flags & ~dbf::kFlagCdx));
    if (!s.ok()) return s;
  }
  // Under this key open_table() registers the table, and close() and pack() find its entry again.
  identity_ = fs.identity(path_);
  return Status::Ok();
}

// Opens the index file, or takes over the one rebuild_index() has just put into cdx_file_, and
// builds tags_ from the tag list in that file. A tag whose expressions do not work here stays in
// the list as unusable.
Status TableImpl::open_index() {
  FileSystem& fs = filesystem();
  if (!cdx_file_) {
    FileOpen co;
    co.write = !forced_read_only_;
    auto c = fs.open(cdx_path_, co);
    if (!c.ok()) return c.status();
    cdx_file_ = std::move(*c);
    cdx_locks_.reset(cdx_file_.get());
  }
  auto cdx = CdxFile::open(cdx_file_.get(), layout_.fields);
  if (!cdx.ok()) {
    cdx_file_.reset();
    return cdx.status();
  }
  cdx_ = std::move(*cdx);
  // With write-back on, changed pages may wait in memory until catch_up() or close_files() calls
  // flush(). In shared use other processes have to see each change, so it stays off.
  if (exclusive_ && !forced_read_only_) {
    Status w = cdx_->set_write_back(true);
    if (!w.ok()) return w;
  }
  tags_.clear();
  // Unless the open itself was read-only, the table starts out writable and the loop below decides
  // anew from the tags.
  if (!forced_read_only_) {
    read_only_ = false;
    read_only_reason_.clear();
  }
  for (const TagInfo& info : cdx_->tags()) {
    TagState t;
    t.info = info;
    t.cdx_index = cdx_->find_tag(info.name);
    auto k = Expression::compile(info.key, layout_.fields);
    std::string why;
    if (!k.ok()) {
      why = "the key expression " + info.key + " cannot be evaluated: " + k.status().message();
    } else {
      t.key = *k;
      // Keys are compared and stored at a fixed length. An expression that gives another length
      // than the index holds would write keys that do not fit the tag.
      if (t.key.length() != info.key_length)
        why = "the key expression " + info.key + " gives " + std::to_string(t.key.length()) +
              " bytes, the index holds " + std::to_string(info.key_length);
    }
    if (why.empty() && !info.for_expr.empty()) {
      auto c = Expression::compile(info.for_expr, layout_.fields);
      if (!c.ok()) why = "the FOR condition " + info.for_expr + " cannot be evaluated: " + c.status().message();
      else {
        t.cond = *c;
        t.has_cond = true;
      }
    }
    t.usable = why.empty();
    if (t.usable) find_plain_key(t, layout_.fields);
    // One tag that cannot be computed makes the whole table read-only: a row write must update
    // each tag, and this one would fall behind. Reading goes on, and the reasons of several such
    // tags are joined with "; ".
    if (!t.usable && !forced_read_only_) {
      read_only_ = true;
      if (!read_only_reason_.empty()) read_only_reason_ += "; ";
      read_only_reason_ += base_name(cdx_path_) + ": tag " + info.name + ": " + why;
    }
    tags_.push_back(std::move(t));
  }
  // Rises when tags or index entries may have changed: here, in update_keys(), index_tail_row(),
  // pack(), zap() and delete_tags().
  ++generation_;
  return Status::Ok();
}

// Flushes count and index while the files are still open, then lets go of each reader before the
// file it points into. The index is flushed even if the count failed, and the first error is
// returned. A second call finds nothing left to flush, so the destructor may follow close().
Status TableImpl::close_files() {
  Status s = flush_count();
  if (cdx_) {
    Status f = cdx_->flush();
    if (s.ok()) s = f;
  }
  cdx_.reset();
  cdx_file_.reset();
  memo_.reset();
  memo_file_.reset();
  forget_shared_view();
  dbf_.reset();
  cache_.clear();
  tags_.clear();
  return s;
}

// With cursors still on the table this just notes the wish; cursor_removed() calls it again when
// the last one goes. Until then open_table() may hand the table out again and withdraw the wish.
Status TableImpl::close() {
  close_wanted_ = true;
  if (cursors_ == 0) {
    close_files();
    std::lock_guard<std::mutex> g(g_registry_mutex);
    auto it = registry().find(identity_);
    // Another table may have been registered under this identity in the meantime, so the entry
    // goes only if it is dead or is this very table.
    if (it != registry().end() && (it->second.expired() || it->second.lock().get() == this))
      registry().erase(it);
  }
  return Status::Ok();
}

// Lets a caller hold off other writers' appends over several steps. append_row() takes the same
// byte again inside, which the LockSet merely counts. An exclusive table has no competitors and
// takes no lock.
Status TableImpl::lock_appends() {
  if (!dbf_) return Status(Code::io_error, path_ + ": the table is closed");
  if (exclusive_) return Status::Ok();
  return dbf_locks_.take(lockoff::header(cdx_ != nullptr), LockKind::exclusive);
}

void TableImpl::unlock_appends() {
  // The byte depends on whether an index is open, so cdx_ must not appear or vanish between lock
  // and unlock. The calls that replace it need exclusive use, where no lock is taken.
  if (dbf_ && !exclusive_) dbf_locks_.give(lockoff::header(cdx_ != nullptr));
}

void TableImpl::cursor_removed() {
  if (--cursors_ == 0 && close_wanted_) close();
}

std::vector<TagInfo> TableImpl::tags() const {
  std::vector<TagInfo> out;
  for (const TagState& t : tags_) out.push_back(t.info);
  return out;
}

// Builds the upper-case name in a small buffer, as field_by_name_ is keyed by names as stored. A
// name of 16 or more bytes cannot fit and gives -1 without a lookup.
int TableImpl::field_index(std::string_view name) const {
  char up[16];
  if (name.size() >= sizeof up) return -1;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    up[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  auto it = field_by_name_.find(std::string(up, name.size()));
  return it == field_by_name_.end() ? -1 : it->second;
}

int TableImpl::tag_index(std::string_view name) const {
  for (size_t i = 0; i < tags_.size(); ++i)
    if (same_name(tags_[i].info.name, name)) return int(i);
  return -1;
}

TableHeader TableImpl::header() const {
  // In exclusive use the count in the header may lag behind the rows. Writing it first makes the
  // returned count and date agree with the file, which is why a const method writes here.
  const_cast<TableImpl*>(this)->flush_count();
  TableHeader h;
  h.version = layout_.version;
  h.yy = layout_.yy;
  h.mm = layout_.mm;
  h.dd = layout_.dd;
  h.header_count = layout_.header_count;
  h.header_length = layout_.header_length;
  h.record_length = layout_.record_length;
  h.flags = layout_.flags;
  h.codepage = layout_.codepage;
  return h;
}

// ---- reading ------------------------------------------------------------------

Result<uint32_t> TableImpl::rows() {
  if (!dbf_) return Status(Code::io_error, path_ + ": the table is closed");
  // Nobody else can append to an exclusive table, so the kept count is enough. A shared one is
  // measured on each call.
  if (exclusive_) return count_;
  auto size = dbf_->size();
  if (!size.ok()) return size.status();
  return dbf::rows_in(layout_, *size);
}

// Reads one row, numbered from 1, through the cache in exclusive use, from the shared view if that
// covers the whole row, or else straight from the file. A read that returns less than a full
// record is how a missing row shows, and becomes not_found.
Status TableImpl::read_row(uint32_t recno, uint8_t* out) {
  if (!dbf_) return Status(Code::io_error, path_ + ": the table is closed");
  if (recno == 0) return Status(Code::not_found, "row 0");
  // With a header of 296 bytes and records of 50, row 3 starts at 296 + 2 * 50 = 396. The product
  // is computed in 64 bits, so large tables do not overflow it.
  uint64_t off = layout_.header_length + uint64_t(recno - 1) * layout_.record_length;
  size_t got = 0;
  Status s;
  if (exclusive_) {
    s = cache_.read(dbf_.get(), off, out, layout_.record_length, &got);
  } else if (off + layout_.record_length <= shared_view_size_) {
    // Shared: the file's view shows every process's writes at once.
    std::memcpy(out, shared_view_ + off, layout_.record_length);
    got = layout_.record_length;
  } else {
    s = dbf_->read_at(off, out, layout_.record_length, &got);
    // Rows past the view (the table grew, here or elsewhere): a new view
    // once it has grown by a few megabytes.
    constexpr uint64_t kRemapAfter = 4u << 20;
    if (s.ok() && got == layout_.record_length &&
        (!shared_view_tried_ || (shared_view_ && off + got > shared_view_size_ + kRemapAfter))) {
      shared_view_ = dbf_->view(&shared_view_size_);
      shared_view_tried_ = true;
    }
  }
  if (!s.ok()) return s;
  if (got < layout_.record_length)
    return Status(Code::not_found, base_name(path_) + ": row " + std::to_string(recno) + " does not exist");
  return Status::Ok();
}

// Prepares a shared table for a run of reads through rows_in_move() and read_row_in_move(). If the
// file gives a view, that is used and the row blocks are switched off. Otherwise rows come from
// shared_blocks_, which may survive from the last move if nothing has changed.
Status TableImpl::begin_move() {
  if (exclusive_ || !dbf_) return Status::Ok();
  if (!shared_view_tried_) {
    shared_view_ = dbf_->view(&shared_view_size_);
    shared_view_tried_ = true;
  }
  if (shared_view_) {
    shared_blocks_on_ = false;
    return Status::Ok();
  }
  shared_blocks_.use_view = false;
  auto size = dbf_->size();
  if (!size.ok()) return size.status();
  uint32_t counter = 0;
  bool keep = false;
  if (cdx_) {
    auto c = cdx_->change_counter();
    if (!c.ok()) return c.status();
    counter = *c;
    // Old blocks are kept if both signs stand still: the index's change counter, which shared
    // writers move through note_change(), and the file size, which shows an append. Without an
    // index there is no counter, so keep stays false and each move starts empty.
    keep = shared_blocks_on_ && counter == blocks_counter_ && *size == blocks_size_;
  }
  if (!keep) shared_blocks_.clear();
  shared_blocks_on_ = true;
  blocks_counter_ = counter;
  blocks_size_ = *size;
  return Status::Ok();
}

Result<uint32_t> TableImpl::rows_in_move() {
  if (!shared_blocks_on_ || exclusive_ || !dbf_) return rows();
  // Uses the size noted by begin_move(), so the number of rows stays the same during a move even
  // while others append.
  return dbf::rows_in(layout_, blocks_size_);
}

Status TableImpl::read_row_in_move(uint32_t recno, uint8_t* out) {
  // Row 0 also goes to read_row(), which has the error for it.
  if (!shared_blocks_on_ || exclusive_ || !dbf_ || recno == 0) return read_row(recno, out);
  uint64_t off = layout_.header_length + uint64_t(recno - 1) * layout_.record_length;
  size_t got = 0;
  Status s = shared_blocks_.read(dbf_.get(), off, out, layout_.record_length, &got);
  if (!s.ok()) return s;
  if (got < layout_.record_length)
    return Status(Code::not_found, base_name(path_) + ": row " + std::to_string(recno) + " does not exist");
  return Status::Ok();
}

// Spaces mean empty in text fields, and in byte 0 they mean a row that is not deleted. Binary
// types need zero bytes instead. A memo field of width 4 holds a binary block number, where 0
// means no text; with another width it stays blank.
std::string TableImpl::blank_record() const {
  std::string r(layout_.record_length, ' ');
  for (const Field& f : layout_.fields) {
    bool zero = f.type == 'I' || f.type == 'Y' || f.type == 'B' || f.type == 'T' || f.type == '0' ||
                f.type == 'Q' || (dbf::is_memo_type(f.type) && f.width == 4);
    if (zero) std::memset(&r[size_t(f.offset)], 0, size_t(f.width));
  }
  return r;
}

// Takes the shared index lock first and refreshes second, so the pages cannot change between the
// check and the caller's reads. The lock lives in the caller's ScopedLock and must be kept until
// those reads are done.
Status TableImpl::begin_index_read(ScopedLock* lock) {
  if (!cdx_) return Status(Code::not_found, base_name(path_) + ": the table has no index");
  if (exclusive_) return Status::Ok();
  Status s = lock->take(&cdx_locks_, lockoff::kIndexFile, LockKind::shared);
  if (!s.ok()) return s;
  s = cdx_->refresh();
  if (s.ok()) s = blocks_follow_index();
  return s;
}

// Drops cached rows when the index has moved on, so that a row found through a fresh index is not
// taken from older bytes. Storing the new counter lets the next begin_move() keep the blocks
// filled after this point.
Status TableImpl::blocks_follow_index() {
  if (!shared_blocks_on_ || !cdx_) return Status::Ok();
  auto c = cdx_->change_counter();
  if (!c.ok()) return c.status();
  if (*c != blocks_counter_) {
    shared_blocks_.clear();
    blocks_counter_ = *c;
  }
  return Status::Ok();
}

// Tries to read the index without a lock. The callback lets the index take the shared lock later
// if it finds that it needs it. When *quick comes back true, the caller ends the read with
// end_quick_index_read(); when false, the table is exclusive or an ordinary locked read has begun.
Status TableImpl::begin_quick_index_read(ScopedLock* lock, bool* quick) {
  *quick = false;
  if (!cdx_) return Status(Code::not_found, base_name(path_) + ": the table has no index");
  if (exclusive_) return Status::Ok();
  auto unlocked = cdx_->begin_unlocked_read(
      [this, lock]() { return lock->take(&cdx_locks_, lockoff::kIndexFile, LockKind::shared); });
  if (!unlocked.ok()) return unlocked.status();
  if (*unlocked) {
    *quick = true;
    return Status::Ok();
  }
  return begin_index_read(lock);
}

// Passes the caller's result on if the index did not change meanwhile. If it did, the result is
// dropped even when it was an error, since it may come from mixed pages; the index is refreshed
// and *again asks for a repeat under the lock.
Status TableImpl::end_quick_index_read(Status result, bool* again) {
  *again = false;
  bool stale = cdx_->unlocked_read_stale();
  cdx_->end_unlocked_read();
  if (!stale) return result;
  // The lock is held by now (taken for the page that showed the change).
  Status s = cdx_->refresh();
  if (s.ok()) s = blocks_follow_index();
  if (!s.ok()) return s;
  *again = true;
  return Status::Ok();
}

Result<std::string> TableImpl::memo_value(const uint8_t* record, int field) {
  const Field& f = layout_.fields[size_t(field)];
  uint32_t block = 0;
  Status s = dbf::memo_block(layout_, f, record, &block);
  if (!s.ok()) return Status(Code::corrupt, base_name(path_) + ": " + s.message());
  // Block 0 means no text. This comes before the check for a memo file and before the lock, so
  // empty memos cost neither.
  if (block == 0) return std::string();
  if (!memo_) return Status(Code::not_found, base_name(path_) + ": no memo file");
  // Held until the text has been read, because apply() in another process may be writing memo
  // blocks under the exclusive lock.
  ScopedLock lock;
  if (!exclusive_) {
    s = lock.take(&memo_locks_, lockoff::kMemoFile, LockKind::shared);
    if (!s.ok()) return s;
  }
  return memo_->read(block);
}

// Recognises keys that are just character fields joined by plus signs, so that key_of() and
// append_key() can copy bytes without running the expression. For "id1+id2" with widths 4 and 6,
// plain gets two parts adding up to 10. An empty plain means the expression must be used, as for
// "UPPER(name)", where the bracket ends the attempt.
void find_plain_key(TagState& t, const std::vector<Field>& fields) {
  t.plain.clear();
  std::vector<std::pair<int, int>> parts;
  std::string name;
  int total = 0;
  // Turns the name collected so far into a part. It fails on an empty name, an unknown field or a
  // field that is not character type, and the whole key is then left to the expression.
  auto take = [&]() {
    size_t b = name.find_first_not_of(' '), e = name.find_last_not_of(' ');
    if (b == std::string::npos) return false;
    std::string_view n(name.data() + b, e - b + 1);
    for (const Field& f : fields)
      if (same_name(f.name, n)) {
        if (f.type != 'C') return false;
        parts.push_back({f.offset, f.width});
        total += f.width;
        return true;
      }
    return false;
  };
  for (char c : t.info.key) {
    if (c == '+') {
      if (!take()) return;
      name.clear();
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ') {
      name += c;
    } else {
      return;  // anything else is left to the expression
    }
  }
  // The last name has no plus sign behind it, so it is taken here. The widths must add up to the
  // key length of the tag, or the copied bytes would not match its entries.
  if (!take() || total != t.info.key_length) return;
  t.plain = std::move(parts);
}

// Adds exactly key_length bytes to out, on which rebuild_index() relies when it strings the keys
// of a tag together. It and key_of() call each other, but on opposite sides of the plain test, so
// the calls end after one step.
void TableImpl::append_key(const TagState& t, const uint8_t* record, std::string* out) const {
  if (!t.plain.empty()) {
    for (const auto& [off, width] : t.plain) out->append(reinterpret_cast<const char*>(record) + off, size_t(width));
    return;
  }
  *out += key_of(t, record);
}

std::string TableImpl::key_of(const TagState& t, const uint8_t* record) const {
  if (!t.plain.empty()) {
    std::string k;
    k.reserve(size_t(t.info.key_length));
    append_key(t, record, &k);
    return k;
  }
  std::string k = t.key.key(record);
  size_t len = size_t(t.info.key_length);
  // Brings the key to the tag's fixed length. With a key length of 10, a character key of 7 bytes
  // gets three spaces; other types are filled with zero bytes, and a longer key is cut.
  if (k.size() != len) k.resize(len, t.info.key_type == 'C' ? ' ' : '\0');
  return k;
}

// A tag without a FOR condition holds each row. The deleted mark is not looked at, so deleted rows
// keep their entries until pack().
bool TableImpl::in_tag(const TagState& t, const uint8_t* record) const {
  return !t.has_cond || t.cond.truth(record);
}

// ---- writing ------------------------------------------------------------------

Status TableImpl::writable() const {
  if (!dbf_) return Status(Code::io_error, path_ + ": the table is closed");
  if (read_only_) return Status(Code::read_only, read_only_reason_);
  return Status::Ok();
}

Status TableImpl::require_exclusive(const char* what) const {
  Status s = writable();
  if (!s.ok()) return s;
  if (!exclusive_)
    return Status(Code::locked, base_name(path_) + ": " + what + " needs the table opened exclusively");
  return Status::Ok();
}

// Writes to the open .dbf and keeps the row cache of the current mode in step. After a failed
// write it is unknown which bytes arrived, so that cache is emptied. data_generation_ rises before
// the write and so counts failed ones too.
Status TableImpl::write_dbf(uint64_t off, const void* data, size_t n) {
  ++data_generation_;
  Status s = dbf_->write_at(off, data, n);
  RowCache& c = exclusive_ ? cache_ : shared_blocks_;
  if (s.ok()) c.wrote(off, static_cast<const uint8_t*>(data), n);
  else c.clear();
  return s;
}

// Held exclusively, nobody else reads the row count or the index: both are
// written at most a tenth of a second late, and at once when the table
// closes. After a crash the rows are counted from the file size and a
// reindex makes count and index right.
Status TableImpl::catch_up() {
  if (!exclusive_) return Status::Ok();
  auto now = std::chrono::steady_clock::now();
  if (now - caught_up_ < std::chrono::milliseconds(100)) return Status::Ok();
  // Set before the flush, so after a failure the next try also waits for 100 ms to pass.
  caught_up_ = now;
  Status s = flush_count();
  if (s.ok() && cdx_) s = cdx_->flush();
  return s;
}

Status TableImpl::flush_count() {
  if (!count_behind_ || !dbf_) return Status::Ok();
  Status s = write_count(count_);
  // The mark stays up after a failed write, so the next flush tries again.
  if (s.ok()) count_behind_ = false;
  return s;
}

Status TableImpl::write_count(uint32_t count) {
  // One write covers bytes 1 to 7 of the header: year, month and day, then the four bytes of the
  // count. layout_ takes the new values only after the write has succeeded, so it keeps describing
  // what is in the file.
  uint8_t b[7];
  dbf::stamp(b, count);
  Status s = write_dbf(1, b, 7);
  count_written_ = std::chrono::steady_clock::now();
  if (s.ok()) {
    layout_.yy = b[0];
    layout_.mm = b[1];
    layout_.dd = b[2];
    layout_.header_count = count;
  }
  return s;
}

Status TableImpl::set_flags(uint8_t flags) {
  if (flags == layout_.flags) return Status::Ok();
  Status s = write_dbf(28, &flags, 1);
  if (s.ok()) layout_.flags = flags;
  return s;
}

// Applies the patches in order to rec, which the caller writes afterwards. old is null for a new
// row. Memo text goes to the memo file here and the record receives the block number, so a row is
// not written before the text it points to.
Status TableImpl::apply(const std::vector<Patch>& patches, const uint8_t* old, std::vector<uint8_t>& rec) {
  bool memo_locked = false;
  ScopedLock memo_lock;
  for (const Patch& p : patches) {
    switch (p.kind) {
      case Patch::Kind::bytes:
        std::memcpy(rec.data() + p.offset, p.bytes.data(), p.bytes.size());
        break;
      case Patch::Kind::bit:
        if (p.set) rec[p.offset] |= p.mask;
        else rec[p.offset] &= uint8_t(~p.mask);
        break;
      case Patch::Kind::memo: {
        if (!memo_) return Status(Code::not_found, base_name(path_) + ": no memo file");
        const Field& f = layout_.fields[size_t(p.field)];
        uint32_t old_block = 0;
        if (old && !dbf::memo_block(layout_, f, old, &old_block).ok()) old_block = 0;
        // Taken at the first memo patch and kept until the method returns, so several memos of one
        // row need one lock, and rows without memo patches need none.
        if (!memo_locked && !exclusive_) {
          Status s = memo_lock.take(&memo_locks_, lockoff::kMemoFile, LockKind::exclusive);
          if (!s.ok()) return s;
        }
        memo_locked = true;
        uint32_t block = 0;
        Status s = memo_->write(old_block, p.bytes, &block);
        if (!s.ok()) return s;
        dbf::put_memo_block(layout_, f, rec.data(), block);
        break;
      }
    }
  }
  return Status::Ok();
}

// Reads, patches and writes back one row under its lock, then moves its index entries. Row bytes
// go first and keys second; both need the old record, which is why a full copy is kept.
Status TableImpl::change_row(uint32_t recno, const std::vector<Patch>& patches, std::vector<uint8_t>* now) {
  Status s = writable();
  if (!s.ok()) return s;
  ScopedLock row_lock;
  if (!exclusive_) {
    s = row_lock.take(&dbf_locks_,
                      lockoff::record(cdx_ != nullptr, layout_.header_length, layout_.record_length, recno),
                      LockKind::exclusive);
    if (!s.ok()) return s;
  }
  // Read after the lock is taken: the patches then land on the latest bytes, and fields another
  // workstation has just changed are not written back with old values.
  std::vector<uint8_t> old(layout_.record_length);
  s = read_row(recno, old.data());
  if (!s.ok()) return s;
  std::vector<uint8_t> rec = old;
  s = apply(patches, old.data(), rec);
  if (!s.ok()) return s;
  // Patches that change nothing cost no write, leave the index alone and do not disturb other
  // readers' caches.
  if (rec != old) {
    s = write_dbf(layout_.header_length + uint64_t(recno - 1) * layout_.record_length, rec.data(), rec.size());
    if (!s.ok()) return s;
    s = update_keys(recno, old.data(), rec.data(), /*note_always=*/true);
  }
  // Filled even if the key update failed, because by then the row itself is in the file.
  if (now) *now = std::move(rec);
  if (s.ok()) s = catch_up();
  return s;
}

// Adds a row in a fixed order: memo text, append lock, row number, row lock, row bytes, count,
// index entries.
Status TableImpl::append_row(const std::vector<Patch>& patches, uint32_t* recno, std::vector<uint8_t>* now) {
  Status s = writable();
  if (!s.ok()) return s;
  if (blank_.empty()) blank_ = blank_record();
  // The row and the end mark after it, in one buffer and one write.
  std::vector<uint8_t> rec(blank_.size() + 1);
  std::memcpy(rec.data(), blank_.data(), blank_.size());
  rec.back() = 0x1A;
  // Memos are written before the append lock is taken, so a long text does not hold up other
  // workstations' appends.
  s = apply(patches, nullptr, rec);
  if (!s.ok()) return s;

  ScopedLock header_lock, row_lock;
  uint32_t n = 0;
  if (!exclusive_) {
    s = header_lock.take(&dbf_locks_, lockoff::header(cdx_ != nullptr), LockKind::exclusive);
    if (!s.ok()) return s;
    // Counted under the append lock, so two workstations cannot pick the same row number.
    auto r = rows();
    if (!r.ok()) return r.status();
    n = *r + 1;
    s = row_lock.take(&dbf_locks_,
                      lockoff::record(cdx_ != nullptr, layout_.header_length, layout_.record_length, n),
                      LockKind::exclusive);
    if (!s.ok()) return s;
  } else {
    n = count_ + 1;
  }
  // 4294967295 rows plus one wraps to 0 in 32 bits, and 0 is not a row number.
  if (n == 0) return Status(Code::invalid_argument, base_name(path_) + ": the table is full");
  if (!exclusive_ && cdx_ && n > 1) {
    s = index_tail_row(n - 1);
    if (!s.ok()) return s;
  }
  // The row (and the end mark after it) first, then the count: a write cut
  // short leaves at worst a partial row past the counted ones.
  const uint64_t rows_end = layout_.header_length + uint64_t(n - 1) * layout_.record_length;
  s = write_dbf(rows_end, rec.data(), rec.size());
  // The end mark was needed for the write alone; the keys and the caller get a record of exactly
  // record_length bytes.
  rec.pop_back();
  if (!s.ok()) {
    drop_torn_tail(rows_end);
    return s;
  }
  if (exclusive_) {
    // The header is brought up to date later by flush_count(), through catch_up(), header() or
    // close_files().
    count_ = n;
    count_behind_ = true;
  } else {
    s = write_count(n);
    if (!s.ok()) return s;
  }
  // The number is taken and the count written, so others may append from here on. The row's own
  // lock stays until its index entries are in.
  header_lock.release();
  s = update_keys(n, nullptr, rec.data());
  *recno = n;
  if (now) *now = std::move(rec);
  if (s.ok()) s = catch_up();
  return s;
}

// A row write that failed half way (a full disk) would leave a torn row past
// the counted ones, which other xBase programs report as a damaged table:
// the file goes back to where the rows end, with its end mark. Best effort:
// the failed write is what the caller reports.
void TableImpl::drop_torn_tail(uint64_t rows_end) {
  auto size = dbf_->size();
  if (!size.ok() || *size <= rows_end) return;
  // Cached blocks and views may cover the bytes about to be cut, and a mapping must not be read
  // past the end of its file.
  cache_.clear();
  forget_shared_view();
  // The end mark goes where the torn row began, inside the file's present
  // size, so it needs no room a full disk does not have.
  if (*size > rows_end + 1 && !dbf_->truncate(rows_end + 1).ok()) return;
  const uint8_t eof = 0x1A;
  write_dbf(rows_end, &eof, 1);
}

// Compares the row before and after for each tag and changes just the entries that differ; old is
// null for an appended row. A row that ceases to meet a FOR condition has was true and is false,
// so its entry is removed and none is put in.
Status TableImpl::update_keys(uint32_t recno, const uint8_t* old, const uint8_t* now, bool note_always) {
  if (!cdx_) return Status::Ok();
  ScopedLock lock;
  bool started = false, keys_changed = false;
  Status result;
  // Locks the index at the first tag that needs a change, so a write that touches no key can do
  // without it. The refresh comes after the lock, so that entries go into the pages as other
  // processes left them.
  auto start = [&]() -> Status {
    if (started) return Status::Ok();
    if (!exclusive_) {
      Status s = lock.take(&cdx_locks_, lockoff::kIndexFile, LockKind::exclusive);
      if (!s.ok()) return s;
      s = cdx_->refresh();
      if (!s.ok()) return s;
    }
    started = true;
    return Status::Ok();
  };
  for (const TagState& t : tags_) {
    bool was = old && in_tag(t, old);
    bool is = in_tag(t, now);
    std::string old_key = was ? key_of(t, old) : std::string();
    std::string new_key = is ? key_of(t, now) : std::string();
    // The same key for the same row number would be the same entry. An edit of a field outside the
    // key ends here.
    if (was && is && old_key == new_key) continue;
    if (!was && !is) continue;
    Status st = start();
    if (!st.ok()) return st;
    keys_changed = true;
    Status s;
    if (was) s = remove_entry(t, old_key, recno);
    if (s.ok() && is) s = insert_entry(t, new_key, recno);
    // The first error is kept and the loop goes on, so trouble in one tag does not leave the
    // entries of the others behind.
    if (!s.ok() && result.ok()) result = s;
  }
  // Even with no key changed, the counter has to move: begin_move() and blocks_follow_index() of
  // other processes keep cached rows for as long as it stands still. change_row() asks for this.
  if (note_always && !exclusive_) {
    Status st = start();
    if (!st.ok()) return st;
  }
  if (started) {
    if (keys_changed) ++generation_;
    if (!exclusive_) {
      Status s = cdx_->note_change();
      if (!s.ok() && result.ok()) result = s;
    }
  }
  return result;
}

// A writer killed between its row and its index entries (another
// workstation's power cut) leaves the last row out of the index, where no
// seek finds it and the next number taken from the index repeats its key.
// Under the append lock, the next append first puts that row in.
Status TableImpl::index_tail_row(uint32_t recno) {
  // The row is read back from the file, since another process may have written it.
  std::vector<uint8_t> row(layout_.record_length);
  Status s = read_row(recno, row.data());
  if (!s.ok()) return s;
  ScopedLock lock;
  s = lock.take(&cdx_locks_, lockoff::kIndexFile, LockKind::exclusive);
  if (!s.ok()) return s;
  s = cdx_->refresh();
  if (!s.ok()) return s;
  bool changed = false;
  for (const TagState& t : tags_) {
    if (!t.usable || !in_tag(t, row.data())) continue;
    const std::string key = key_of(t, row.data());
    auto w = cdx_->walker(t.cdx_index);
    s = w->seek_entry(key, recno);
    if (!s.ok()) return s;
    // The entry for this key and row is already there, which is the normal case.
    if (w->valid()) continue;
    s = insert_entry(t, key, recno);
    if (!s.ok()) return s;
    changed = true;
  }
  if (!changed) return Status::Ok();
  ++generation_;
  return cdx_->note_change();
}

// For a unique tag whose key "A" is held by row 7, inserting row 9 changes nothing, while
// inserting row 5 removes the entry of row 7 and puts row 5 in its place.
Status TableImpl::insert_entry(const TagState& t, const std::string& key, uint32_t recno) {
  if (t.info.unique) {
    // A unique tag holds the first row of each key.
    auto w = cdx_->walker(t.cdx_index);
    Status s = w->seek(key);
    if (!s.ok()) return s;
    if (w->valid() && w->key() == key) {
      uint32_t holder = w->recno();
      if (holder <= recno) return Status::Ok();
      s = cdx_->remove(t.cdx_index, key, holder);
      if (!s.ok() && s.code() != Code::not_found) return s;
    }
  }
  Status s = cdx_->insert(t.cdx_index, key, recno);
  // The same key with the same row is already present, which is what the caller wanted.
  if (s.code() == Code::exists) return Status::Ok();
  return s;
}

Status TableImpl::remove_entry(const TagState& t, const std::string& key, uint32_t recno) {
  Status s = cdx_->remove(t.cdx_index, key, recno);
  // In a unique tag this is also the plain case of a row whose key is held by another one. The
  // holder stays, so no search is needed.
  if (s.code() == Code::not_found) return Status::Ok();  // the index was already off; check finds it
  if (!s.ok() || !t.info.unique) return s;
  // Another row with this key now takes the unique entry: the first one.
  auto n = rows();
  if (!n.ok()) return n.status();
  std::vector<uint8_t> rec(layout_.record_length);
  // Goes through the rows from the first one, so the lowest number with the key wins, as in
  // insert_entry(). This can read the whole table, but happens only when the holder of a unique
  // key gives it up.
  for (uint32_t r = 1; r <= *n; ++r) {
    // This row is giving the key up, so it cannot be its own successor.
    if (r == recno) continue;
    s = read_row(r, rec.data());
    if (!s.ok()) return s;
    if (in_tag(t, rec.data()) && key_of(t, rec.data()) == key) {
      s = cdx_->insert(t.cdx_index, key, r);
      return s.code() == Code::exists ? Status::Ok() : s;
    }
  }
  return Status::Ok();
}

// ---- exclusive use --------------------------------------------------------------

namespace {

// pack() puts a new file under the old name, and with it the identity may change. Moving the entry
// lets open_table() still find this open table. The caller must not hold the mutex.
void rekey(const std::string& old_id, const std::string& new_id) {
  if (old_id == new_id) return;
  std::lock_guard<std::mutex> g(g_registry_mutex);
  auto it = registry().find(old_id);
  if (it == registry().end()) return;
  auto w = it->second;
  registry().erase(it);
  registry()[new_id] = w;
}

}  // namespace

// Makes the file end right after its last whole row and sets the counts to match. With a header of
// 296, records of 50 and 3 rows, end is 446. A size of 447 with 0x1A as its last byte is left
// alone; a size of 455 is cut to 446 and given a new end mark.
Status TableImpl::repair_tail() {
  auto size = dbf_->size();
  if (!size.ok()) return size.status();
  uint32_t n = dbf::rows_in(layout_, *size);
  uint64_t end = layout_.header_length + uint64_t(n) * layout_.record_length;
  Status s;
  if (*size > end) {
    uint8_t last = 0;
    size_t got = 0;
    dbf_->read_at(end, &last, 1, &got);
    if (*size > end + 1 || last != 0x1A) {
      cache_.clear();
      s = dbf_->truncate(end);
      if (!s.ok()) return s;
      uint8_t eof = 0x1A;
      s = write_dbf(end, &eof, 1);
      if (!s.ok()) return s;
    }
  }
  count_ = n;
  count_behind_ = false;
  // A count that was still waiting to be written differs from n as well, so it reaches the header
  // here without a separate flush.
  if (layout_.header_count != n) s = write_count(n);
  return s;
}

// Hands the rows to take in ascending order, as one piece from a view if that covers them,
// otherwise in chunks. first is the number of the first row handed over, and the pointer is good
// only during the call. An empty table causes no call.
Status TableImpl::scan_rows(uint32_t count,
                            const std::function<void(uint32_t first, const uint8_t* rows, uint32_t n)>& take) {
  const uint32_t reclen = layout_.record_length;
  const uint64_t start = layout_.header_length;
  uint64_t vsize = 0;
  const uint8_t* v = nullptr;
  if (exclusive_) {
    cache_.clear();  // a new view ends the one the cache may read from
    v = dbf_->view(&vsize);
  }
  if (v && vsize >= start + uint64_t(count) * reclen) {
    if (count) take(1, v + start, count);
    // Given up before returning, since callers go on to replace files.
    dbf_->release_view();
    return Status::Ok();
  }
  if (v) dbf_->release_view();
  // Records of 100 bytes give 10485 rows per chunk. The lower bound of 1 keeps the loop moving
  // should a record be larger than the chunk size.
  const uint32_t per_chunk = std::max<uint32_t>(1, uint32_t(kScanBytes / reclen));
  std::vector<uint8_t> chunk(size_t(per_chunk) * reclen);
  for (uint32_t first = 1; first <= count; first += per_chunk) {
    uint32_t n = std::min<uint32_t>(per_chunk, count - first + 1);
    size_t got = 0;
    Status s = dbf_->read_at(start + uint64_t(first - 1) * reclen, chunk.data(), size_t(n) * reclen, &got);
    if (!s.ok()) return s;
    if (got < size_t(n) * reclen) return Status(Code::corrupt, base_name(path_) + ": cut short while reading");
    take(first, chunk.data(), n);
  }
  return Status::Ok();
}

// Compiles all expressions, gathers the keys, builds a new file beside the old index and swaps it
// in at the end. A failure before the swap leaves the old index in use. The caller must hold the
// table exclusively, with count_ matching the file.
Status TableImpl::rebuild_index(const std::vector<TagInfo>& infos) {
  FileSystem& fs = filesystem();
  std::vector<TagState> fresh;
  for (const TagInfo& info : infos) {
    TagState t;
    t.info = info;
    auto k = Expression::compile(info.key, layout_.fields);
    if (!k.ok())
      return Status(Code::unsupported, base_name(cdx_path_) + ": tag " + info.name +
                                           ": the key expression cannot be evaluated: " + k.status().message());
    t.key = *k;
    // Type and length come from the compiled key rather than from info, so the new index matches
    // what the expression gives.
    t.info.key_type = t.key.type();
    t.info.key_length = t.key.length();
    if (!info.for_expr.empty()) {
      auto c = Expression::compile(info.for_expr, layout_.fields);
      if (!c.ok())
        return Status(Code::unsupported, base_name(cdx_path_) + ": tag " + info.name +
                                             ": the FOR condition cannot be evaluated: " + c.status().message());
      t.cond = *c;
      t.has_cond = true;
    }
    t.usable = true;
    find_plain_key(t, layout_.fields);
    fresh.push_back(std::move(t));
  }

  // Keys of every row for every tag, in one pass over the rows.
  uint32_t n = count_;
  // The keys of a tag lie end to end in one string, and recnos[i] lists their rows in the same
  // order. With a key length of 10, the third key takes bytes 20 to 29 and belongs to
  // recnos[i][2].
  std::vector<std::string> keys(fresh.size());
  std::vector<std::vector<uint32_t>> recnos(fresh.size());
  for (size_t i = 0; i < fresh.size(); ++i) {
    keys[i].reserve(size_t(n) * size_t(fresh[i].info.key_length));
    recnos[i].reserve(n);
  }
  const uint32_t reclen = layout_.record_length;
  Status scanned = scan_rows(n, [&](uint32_t first, const uint8_t* rows, uint32_t count) {
    for (uint32_t j = 0; j < count; ++j) {
      const uint8_t* rec = rows + size_t(j) * reclen;
      for (size_t i = 0; i < fresh.size(); ++i) {
        if (!in_tag(fresh[i], rec)) continue;
        append_key(fresh[i], rec, &keys[i]);
        recnos[i].push_back(first + j);
      }
    }
  });
  if (!scanned.ok()) return scanned;

  std::string tmp_path = cdx_path_ + ".new";
  if (fs.exists(tmp_path)) fs.remove(tmp_path);
  FileOpen to;
  to.create = true;
  to.truncate = true;
  auto tf = fs.open(tmp_path, to);
  if (!tf.ok()) return tf.status();
  std::unique_ptr<File> tmp = std::move(*tf);
  {
    auto nc = CdxFile::create(tmp.get());
    if (!nc.ok()) return nc.status();
    for (size_t i = 0; i < fresh.size(); ++i) {
      Status s = (*nc)->build_tag_packed(fresh[i].info, keys[i], std::move(recnos[i]));
      if (!s.ok()) {
        // Closed before it is removed, because some platforms do not delete an open file.
        tmp.reset();
        fs.remove(tmp_path);
        return s;
      }
      // Frees the memory of a finished tag before the next is built; clear() would keep the
      // capacity.
      std::string().swap(keys[i]);
    }
  }
  // No sync: the index can always be built again from the rows, and the
  // page cache outlives a process that dies here.
  Status s;
  // Put the new index in place of the old one.
  cdx_.reset();
  cdx_file_.reset();
  // First tried with the new file still open, which can then be used on at once. If the platform
  // refuses, the file is closed and renamed again, and open_index() opens it by its path because
  // cdx_file_ is empty.
  s = fs.rename(tmp_path, cdx_path_);
  if (s.ok()) {
    cdx_file_ = std::move(tmp);
  } else {
    tmp.reset();
    s = fs.rename(tmp_path, cdx_path_);
    if (!s.ok()) return s;
  }
  cdx_locks_.reset(cdx_file_.get());
  s = open_index();
  if (!s.ok()) return s;
  // Set last, so the header promises an index only after the new one has been opened.
  return set_flags(uint8_t(layout_.flags | dbf::kFlagCdx));
}

Status TableImpl::reindex() {
  Status s = require_exclusive("reindex");
  if (!s.ok()) return s;
  // Comes first because rebuild_index() reads count_ rows; a torn tail must not count as one.
  s = repair_tail();
  if (!s.ok()) return s;
  if (!cdx_) return Status::Ok();
  return rebuild_index(tags());
}

// Copies the rows not marked deleted into a new file, puts it in place of the old one and builds
// the index again, as rows move up: with row 2 of 4 deleted, row 3 becomes row 2. Records are
// copied unchanged, so their memo block numbers stay good and the memo file is left as it is.
Status TableImpl::pack() {
  Status s = require_exclusive("pack");
  if (!s.ok()) return s;
  s = repair_tail();
  if (!s.ok()) return s;
  FileSystem& fs = filesystem();
  std::string tmp_path = path_ + ".new";
  if (fs.exists(tmp_path)) fs.remove(tmp_path);
  FileOpen to;
  to.create = true;
  to.truncate = true;
  to.share = OpenShare::exclusive;
  auto tf = fs.open(tmp_path, to);
  if (!tf.ok()) return tf.status();
  std::unique_ptr<File> tmp = std::move(*tf);

  std::vector<uint8_t> head(layout_.header_length);
  size_t got = 0;
  s = dbf_->read_at(0, head.data(), head.size(), &got);
  if (!s.ok()) return s;
  const uint32_t reclen = layout_.record_length;
  std::vector<uint8_t> out;
  out.reserve(kScanBytes + reclen);
  uint64_t at = layout_.header_length;
  uint32_t kept = 0;
  Status written;
  // Writes the buffer and moves at on behind it. After a failure it does nothing more, so written
  // keeps the first error until the scan is over.
  auto write_out = [&] {
    if (out.empty() || !written.ok()) return;
    written = tmp->write_at(at, out.data(), out.size());
    at += out.size();
    out.clear();
  };
  s = scan_rows(count_, [&](uint32_t, const uint8_t* rows, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* rec = rows + size_t(j) * reclen;
      if (rec[0] == '*') continue;
      out.insert(out.end(), rec, rec + reclen);
      ++kept;
      if (out.size() >= kScanBytes) write_out();
    }
  });
  // Writes the rest that did not fill a buffer.
  write_out();
  if (!s.ok()) return s;
  if (!written.ok()) return written;
  uint8_t eof = 0x1A;
  s = tmp->write_at(at, &eof, 1);
  if (!s.ok()) return s;
  // The copied header still carries the old count and date; bytes 1 to 7 are replaced before it is
  // written.
  dbf::stamp(head.data() + 1, kept);
  s = tmp->write_at(0, head.data(), head.size());
  // Unlike an index, rows cannot be built again from anything else, so they are on disk before the
  // new file takes the table's name.
  if (s.ok()) s = tmp->sync();
  if (!s.ok()) {
    tmp.reset();
    fs.remove(tmp_path);
    return s;
  }

  // Put the packed file in place. Where the platform renames an open file
  // (POSIX) the new file is already claimed for exclusive use; elsewhere both
  // are closed, renamed and the table reopened.
  cache_.clear();
  ++data_generation_;
  s = fs.rename(tmp_path, path_);
  if (s.ok()) {
    dbf_ = std::move(tmp);
    forget_shared_view();
  } else {
    tmp.reset();
    forget_shared_view();
    dbf_.reset();
    Status r = fs.rename(tmp_path, path_);
    FileOpen fo;
    fo.share = OpenShare::exclusive;
    auto f = fs.open(path_, fo);
    if (!f.ok()) return f.status();
    dbf_ = std::move(*f);
    forget_shared_view();
    // The second rename failed too, so the file just opened is the old table. It stays usable with
    // its old count and index, and the caller gets the rename's error.
    if (!r.ok()) {
      dbf_locks_.reset(dbf_.get());
      return r;
    }
  }
  // The locks must refer to the file now open, and the old File object is gone.
  dbf_locks_.reset(dbf_.get());
  layout_.header_count = kept;
  count_ = kept;
  count_behind_ = false;
  std::string old_id = identity_;
  identity_ = fs.identity(path_);
  rekey(old_id, identity_);
  ++generation_;
  if (!cdx_) return Status::Ok();
  return rebuild_index(tags());
}

Status TableImpl::zap() {
  Status s = require_exclusive("zap");
  if (!s.ok()) return s;
  cache_.clear();
  s = dbf_->truncate(layout_.header_length);
  if (!s.ok()) return s;
  uint8_t eof = 0x1A;
  s = write_dbf(layout_.header_length, &eof, 1);
  if (!s.ok()) return s;
  count_ = 0;
  count_behind_ = false;
  s = write_count(0);
  if (!s.ok()) return s;
  if (memo_ && layout_.memo_kind == dbf::MemoKind::fpt) {
    // Asked before the file is written anew, so the empty memo file keeps its block size. The
    // reader is then opened again, as the old one describes the former contents.
    uint32_t bs = memo_->block_size();
    s = MemoFile::create_fpt(memo_file_.get(), bs);
    if (!s.ok()) return s;
    auto m = MemoFile::open(memo_file_.get(), layout_.memo_kind, base_name(memo_path_));
    if (!m.ok()) return m.status();
    memo_ = std::move(*m);
  }
  ++generation_;
  if (!cdx_) return Status::Ok();
  return rebuild_index(tags());
}

// Checks name, expressions and key length before touching a file, then rebuilds the index with the
// tag added. A tag of the same name is replaced in its place in the list.
Status TableImpl::add_tag(const TagSpec& tag_def) {
  Status s = require_exclusive("adding a tag");
  if (!s.ok()) return s;
  TagInfo info;
  for (char c : tag_def.name) info.name += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (info.name.empty() || info.name.size() > 10)
    return Status(Code::invalid_argument, "tag name '" + tag_def.name + "' must have 1 to 10 characters");
  for (size_t i = 0; i < info.name.size(); ++i) {
    char c = info.name[i];
    // Letters and underscore may stand anywhere, digits from the second place on: ID_2 passes, 2ID
    // does not.
    if (!((c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9')))
      return Status(Code::invalid_argument, "tag name '" + tag_def.name + "' has a bad character");
  }
  info.key = tag_def.key;
  info.for_expr = tag_def.for_expr;
  info.descending = tag_def.descending;
  info.unique = tag_def.unique;
  auto k = Expression::compile(tag_def.key, layout_.fields);
  if (!k.ok()) return Status(k.status().code(), "tag " + info.name + ": " + k.status().message());
  if (!tag_def.for_expr.empty()) {
    auto c = Expression::compile(tag_def.for_expr, layout_.fields);
    if (!c.ok()) return Status(c.status().code(), "tag " + info.name + " FOR: " + c.status().message());
  }
  info.key_type = k->type();
  info.key_length = k->length();
  if (info.key_length < 1 || info.key_length > 240)
    return Status(Code::invalid_argument, "tag " + info.name + ": a key of " + std::to_string(info.key_length) +
                                              " bytes does not fit an index (1 to 240)");
  std::vector<TagInfo> all = tags();
  bool replaced = false;
  for (TagInfo& t : all)
    if (same_name(t.name, info.name)) {
      t = info;
      replaced = true;
    }
  if (!replaced) all.push_back(info);
  if (!cdx_) cdx_path_ = companion_path(path_, ".cdx");
  // The whole index is built afresh beside the old one: a tag added to a
  // table of any size is then never half in the file.
  return rebuild_index(all);
}

// Also serves a table opened with without_index, where no index is open but its file may exist.
// Reader and file are closed before the removal. The header flag is cleared last, so if the
// removal fails, file and flag still agree.
Status TableImpl::delete_tags() {
  Status s = require_exclusive("removing the index");
  if (!s.ok()) return s;
  cdx_.reset();
  cdx_file_.reset();
  tags_.clear();
  ++generation_;
  FileSystem& fs = filesystem();
  if (!cdx_path_.empty() && fs.exists(cdx_path_)) {
    s = fs.remove(cdx_path_);
    if (!s.ok()) return s;
  }
  return set_flags(uint8_t(layout_.flags & ~dbf::kFlagCdx));
}

// ---- entry points -----------------------------------------------------------------

Result<std::shared_ptr<Table>> open_table(const std::string& dbf_path, OpenOptions how) {
  FileSystem& fs = filesystem();
  std::string path = table_file_path(dbf_path);
  // An empty identity is taken to mean that there is no such file.
  std::string id = fs.identity(path);
  if (id.empty()) return Status(Code::not_found, path + ": no such table");
  std::lock_guard<std::mutex> g(g_registry_mutex);
  auto& reg = registry();
  // A file already open here is shared rather than opened twice: with POSIX record locks, closing
  // a second descriptor of a file would drop the locks this process holds through the first.
  auto it = reg.find(id);
  if (it != reg.end()) {
    auto t = it->second.lock();
    if (t && !t->closed()) {
      // A shared table is not turned into an exclusive one. The reverse is allowed: a shared
      // request gets the exclusive table as it is, and a read-only request may get a writable one.
      if (how.share == Share::exclusive && !t->exclusive())
        return Status(Code::locked, path + ": already open shared in this program; close it first");
      if (!how.read_only && t->forced_read_only_)
        return Status(Code::read_only, path + ": already open read-only in this program");
      // Withdraws a close() that was still waiting for cursors.
      t->close_wanted_ = false;
      return std::shared_ptr<Table>(t);
    }
    reg.erase(it);
  }
  auto t = TableImpl::open(path, how);
  if (!t.ok()) return t.status();
  // The identity taken by load() is preferred, as close() looks the entry up by it.
  reg[(*t)->identity_.empty() ? id : (*t)->identity_] = *t;
  return std::shared_ptr<Table>(*t);
}

Status create_table(const std::string& dbf_path, const std::vector<FieldSpec>& fields,
                    const std::vector<TagSpec>& tags) {
  FileSystem& fs = filesystem();
  std::string path = ends_with_ci(dbf_path, ".dbf") ? dbf_path : dbf_path + ".dbf";
  dbf::Layout layout;
  Status s = dbf::layout_for_new(fields, &layout);
  if (!s.ok()) return s;
  // Expressions are tried against the planned fields first, so a bad tag is refused before
  // anything on disk is created or emptied.
  for (const TagSpec& t : tags) {
    auto k = Expression::compile(t.key, layout.fields);
    if (!k.ok()) return Status(k.status().code(), "tag " + t.name + ": " + k.status().message());
    if (!t.for_expr.empty()) {
      auto c = Expression::compile(t.for_expr, layout.fields);
      if (!c.ok()) return Status(c.status().code(), "tag " + t.name + " FOR: " + c.status().message());
    }
  }
  {
    std::string id = fs.identity(path);
    std::lock_guard<std::mutex> g(g_registry_mutex);
    auto it = registry().find(id);
    // Checked here because POSIX record locks do not conflict within one process, so the exclusive
    // open below need not notice a table this program has open itself.
    if (!id.empty() && it != registry().end()) {
      auto t = it->second.lock();
      if (t && !t->closed()) return Status(Code::locked, path + ": open in this program; close it first");
    }
  }
  {
    FileOpen fo;
    fo.create = true;
    fo.share = OpenShare::exclusive;
    auto f = fs.open(path, fo);
    if (!f.ok()) return f.status();
    // Emptied only once it is ours: another workstation's open table is
    // refused above, never cut.
    s = (*f)->truncate(0);
    if (!s.ok()) return s;
    std::string h = dbf::build_header(layout);
    h += '\x1A';
    s = (*f)->write_at(0, h.data(), h.size());
    if (!s.ok()) return s;
    if (layout.has_memo_fields) {
      FileOpen mo;
      mo.create = true;
      auto m = fs.open(companion_path(path, ".fpt"), mo);
      if (!m.ok()) return m.status();
      s = MemoFile::create_fpt(m->get(), 64);
      if (!s.ok()) return s;
    }
    std::string cdx = companion_path(path, ".cdx");
    // An index left over from an earlier table of this name would not describe the new fields.
    if (fs.exists(cdx)) {
      s = fs.remove(cdx);
      if (!s.ok()) return s;
    }
  }
  if (tags.empty()) return Status::Ok();
  // The new file was closed at the end of the block above, so it can now be opened exclusively to
  // add the tags. The table does not enter the registry, and it is closed when t goes out of
  // scope.
  OpenOptions how;
  how.share = Share::exclusive;
  auto t = TableImpl::open(path, how);
  if (!t.ok()) return t.status();
  // Each call rebuilds the whole index, which costs little with no rows in the table.
  for (const TagSpec& def : tags) {
    s = (*t)->add_tag(def);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace xbase
