// Opening a .cdx, its tags, walking and seeking, and shared-use refresh.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "cdx_impl.h"
#include "expr.h"

namespace xbase {

namespace cdx {

namespace {

// Loads a compound index's tag directory, reads and caches its tree pages, and walks or searches a
// tag in either direction. load() checks the header, then reads the directory through the same
// node(), edge() and step() that serve ordinary tags. A walker keeps a Path from root to leaf:
// descend() or edge() fills it, step() moves it, and take() copies the entry out. drop_caches()
// and load() raise generation_, and a walker that sees another number searches for its entry
// again. counter_ is the file's change counter as last known; refresh() and the unlocked read
// calls compare it with the file's.
bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = x - 'a' + 'A';
    if (y >= 'a' && y <= 'z') y = y - 'a' + 'A';
    if (x != y) return false;
  }
  return true;
}

// The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass as
// small. The whole page has to fit, not just its first byte.
bool page_offset_ok(uint32_t off, uint64_t file_size) {
  return off % kPageSize == 0 && off >= kHeaderSize && uint64_t(off) + kPageSize <= file_size;
}

// A key made of nothing but blanks and zeros gives an empty name, which load() refuses. "AB"
// followed by eight blanks stops at n = 2.
std::string trim_name(const uint8_t* k, int len) {
  int n = len;
  while (n > 0 && (k[n - 1] == ' ' || k[n - 1] == 0)) --n;
  return std::string(reinterpret_cast<const char*>(k), size_t(n));
}

}  // namespace

// The record number breaks ties between equal keys, so the same key under records 5 and 9 has a
// fixed order. It is compared rather than subtracted, because an unsigned difference would wrap.
int compare_entry(const uint8_t* a, uint32_t ra, const uint8_t* b, uint32_t rb, int len) {
  int c = compare_keys(a, b, size_t(len));
  if (c) return c;
  return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

std::string CdxImpl::file_name() const {
  const std::string& p = file_->path();
  size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

Status CdxImpl::read_page(uint32_t offset, uint8_t* page) {
  // file_size_ is a remembered value and the file may have grown since. The size is asked for
  // again only when the page seems to lie past the end, which spares the call on ordinary reads.
  // If asking fails, the old size decides.
  if (uint64_t(offset) + kPageSize > file_size_) {
    auto sz = file_->size();
    if (sz.ok()) file_size_ = *sz;
    if (uint64_t(offset) + kPageSize > file_size_)
      return Status(Code::corrupt, file_name() + ": page " + hex_offset(offset) + " lies past the end of the file");
  }
  size_t got = 0;
  Status s = file_->read_at(offset, page, kPageSize, &got);
  if (!s.ok()) return s;
  if (got != kPageSize)
    return Status(Code::corrupt, file_name() + ": page " + hex_offset(offset) + " is cut short");
  return Status::Ok();
}

Result<std::shared_ptr<Node>> CdxImpl::node(TagState& t, uint32_t offset) {
  // A hit returns before any lock or file access; begin_unlocked_read() depends on this.
  if (auto cached = t.cache.get(offset)) return cached;
  if (offset % kPageSize != 0 || offset < kHeaderSize)
    return Status(Code::corrupt, file_name() + ": tag " + t.info.name + " points at " + hex_offset(offset) +
                                     ", which is not a page");
  // The lock has to come before the read, or the new page could belong to a later state of the
  // file than the cached ones.
  Status s = lock_for_page();
  if (!s.ok()) return s;
  uint8_t page[kPageSize];
  s = read_page(offset, page);
  if (!s.ok()) return s;
  auto n = std::make_shared<Node>();
  // Decoding depends on the tag's pad byte, so a cached node is right only for the pad it was
  // decoded with. A node that fails to decode is never cached.
  s = decode_node(page, offset, t.info.key_length, t.pad, n.get());
  if (!s.ok()) return Status(s.code(), file_name() + ": tag " + t.info.name + ": " + s.message());
  t.cache.put(offset, n);
  return n;
}

// The directory is itself a tree of fixed-length text keys. Wrapped as a TagState it can be read
// by the ordinary page and path methods; load() fills in its root.
std::shared_ptr<TagState> CdxImpl::make_directory() const {
  auto d = std::make_shared<TagState>();
  d->directory = true;
  d->info.name = "(tag directory)";
  d->info.key_length = kDirectoryKeyLength;
  d->info.key_type = 'C';
  d->pad = ' ';
  return d;
}

std::shared_ptr<TagState> CdxImpl::tag_state(int tag) const {
  if (tag < 0 || size_t(tag) >= tags_.size()) return nullptr;
  return tags_[size_t(tag)];
}

// Paths hold their nodes by shared pointer, so a walker's pages outlive the clearing. The raised
// generation is what tells the walker not to use them for its next move.
void CdxImpl::drop_caches() {
  if (dir_) dir_->cache.clear();
  for (auto& t : tags_) t->cache.clear();
  ++generation_;
}

Status CdxImpl::fail(Status s) {
  // After a failed write the file and what we hold may differ (pages, the
  // free list, roots): read it all again and report the first failure.
  for (auto& d : dirty_) d->queued = false;
  dirty_.clear();
  op_allocs_.clear();
  fresh_.clear();
  freed_.clear();
  reuse_.clear();
  size_known_ = false;
  header_dirty_ = false;
  // The caches go before load() runs, because load() can return early and would then leave old
  // pages behind. Its own status is ignored so that the caller sees s.
  drop_caches();
  (void)load(false);
  return s;
}

// Needs t.header and a current file_size_. The root and the expressions are taken from the header
// page by page offset, and the pad is worked out last because it follows from the key type.
Status CdxImpl::read_tag_header(TagState& t) {
  uint8_t h[kHeaderSize];
  size_t got = 0;
  if (uint64_t(t.header) + kHeaderSize > file_size_)
    return Status(Code::corrupt, file_name() + ": tag header " + hex_offset(t.header) + " lies past the end of the file");
  Status s = file_->read_at(t.header, h, kHeaderSize, &got);
  if (!s.ok()) return s;
  if (got != kHeaderSize) return Status(Code::corrupt, file_name() + ": tag header " + hex_offset(t.header) + " is cut short");
  std::string where = file_name() + ": tag " + t.info.name + ": ";
  t.root = get32(h);
  int klen = get16(h + 12);
  if (klen < 1 || klen > kMaxKeyLength) return Status(Code::corrupt, where + "key length " + std::to_string(klen));
  if (!page_offset_ok(t.root, file_size_))
    return Status(Code::corrupt, where + "root " + hex_offset(t.root) + " is not a page of the file");
  uint8_t opt = h[14];
  const uint8_t* pool = h + 512;
  int for_off = get16(h + 504), for_len = get16(h + 506), key_off = get16(h + 508), key_len = get16(h + 510);
  auto text = [&](int off, int len, std::string* out) {
    // A length of 0 or 1 gives an empty text, and the offset is then not looked at.
    if (len <= 1) {
      out->clear();
      return true;
    }
    // The text must end inside the 512-byte pool: offset 500 with length 12 just fits, with length
    // 13 it is refused.
    if (off < 0 || off + len > 512) return false;
    const char* b = reinterpret_cast<const char*>(pool + off);
    size_t n = 0;
    while (n < size_t(len) && b[n]) ++n;
    out->assign(b, n);
    return true;
  };
  if (!text(key_off, key_len, &t.info.key) || !text(for_off, for_len, &t.info.for_expr))
    return Status(Code::corrupt, where + "expression lies outside the header");
  if (t.info.key.empty()) return Status(Code::corrupt, where + "no key expression");
  t.info.key_length = klen;
  t.info.unique = (opt & 0x01) != 0;
  t.info.descending = get16(h + 502) != 0;
  // Without this option bit the tag has no FOR condition, even if the pool holds text for one.
  if (!(opt & 0x08)) t.info.for_expr.clear();
  // Key type: kept from before (set_key_type) unless the fields tell.
  if (have_fields_) {
    // When the expression does not compile, the earlier key type stays, which is 'C' for a tag met
    // for the first time.
    auto e = Expression::compile(t.info.key, fields_);
    if (e.ok()) t.info.key_type = e->type();
  }
  t.pad = t.info.key_type == 'C' ? ' ' : 0;
  return Status::Ok();
}

// Replaces the tag list only after every tag header has been read, so an early return leaves the
// old tags_ in place. A tag found again keeps its TagState object: walkers holding it carry on,
// and a type given to set_key_type() survives the reload.
Status CdxImpl::load(bool) {
  auto sz = file_->size();
  if (!sz.ok()) return sz.status();
  file_size_ = *sz;
  // The smallest possible index is the file header plus one page for the directory's root.
  if (file_size_ < kHeaderSize + kPageSize)
    return Status(Code::corrupt, file_name() + ": too short for an index (" + std::to_string(file_size_) + " bytes)");
  uint8_t h[kHeaderSize];
  size_t got = 0;
  Status s = file_->read_at(0, h, kHeaderSize, &got);
  if (!s.ok()) return s;
  if (got != kHeaderSize) return Status(Code::corrupt, file_name() + ": header cut short");
  if (get16(h + 12) != kDirectoryKeyLength)
    return Status(Code::corrupt, file_name() + ": not a compound index (directory key length " +
                                     std::to_string(get16(h + 12)) + ")");
  uint32_t root = get32(h);
  if (!page_offset_ok(root, file_size_))
    return Status(Code::corrupt, file_name() + ": directory root " + hex_offset(root) + " is not a page of the file");
  free_head_ = get32(h + 4);
  // The counter is taken before any directory page is read. If another program raises it in
  // between, the next refresh() sees a difference and loads again.
  counter_ = get32be(h + 8);

  auto dir = make_directory();
  dir->root = root;
  dir_ = dir;

  // Every entry of the directory: name and header offset.
  std::vector<std::pair<std::string, uint32_t>> entries;
  Path path;
  uint64_t budget = page_budget();
  path.push_back({nullptr, 0});
  auto r = node(*dir, root);
  if (!r.ok()) return r.status();
  path[0].node = *r;
  // A leaf root is already the end of the path, and it may be empty: that is an index without
  // tags. Only an interior root needs edge() to reach the first leaf.
  if (!path[0].node->leaf()) {
    if (path[0].node->count() == 0) return Status(Code::corrupt, file_name() + ": empty directory node");
    s = edge(*dir, &path, true, &budget);
    if (!s.ok()) return s;
  }
  // step() adds one before it looks, so starting at -1 makes the first call land on entry 0.
  path.back().index = -1;
  for (;;) {
    auto more = step(*dir, &path, true, &budget);
    if (!more.ok()) return more.status();
    if (!*more) break;
    const Level& l = path.back();
    // In the directory the key is the tag's name and the record number field holds the offset of
    // the tag's header.
    entries.emplace_back(trim_name(l.node->key(l.index), kDirectoryKeyLength), l.node->recnos[size_t(l.index)]);
    // Each tag needs pages of its own, so more entries than pages means damage. The test also
    // keeps the list from growing without bound.
    if (entries.size() > file_size_ / kPageSize)
      return Status(Code::corrupt, file_name() + ": more tags than the file has pages");
  }

  std::vector<std::shared_ptr<TagState>> fresh;
  for (auto& [name, off] : entries) {
    if (name.empty()) return Status(Code::corrupt, file_name() + ": a tag without a name");
    if (off % kPageSize != 0 || off < kHeaderSize + kPageSize || uint64_t(off) + kHeaderSize > file_size_)
      return Status(Code::corrupt, file_name() + ": tag " + name + " has its header at " + hex_offset(off) +
                                       ", outside the file");
    std::shared_ptr<TagState> t;
    // Name and header offset must both match. A tag removed and built again at another offset
    // counts as a new one, and walkers on the old one are told so through gone.
    for (auto& old : tags_)
      if (old->header == off && old->info.name == name && !old->gone) t = old;
    if (!t) {
      t = std::make_shared<TagState>();
      t->info.name = name;
      t->info.key_type = 'C';
    }
    t->header = off;
    // Root, key length and pad may all differ after the header is read, so nodes decoded earlier
    // cannot be kept.
    t->cache.clear();
    s = read_tag_header(*t);
    if (!s.ok()) return s;
    fresh.push_back(t);
  }
  // The directory yields the tags in name order; tag numbers follow the header offsets instead.
  // Since a number is just an index into tags_, it can shift when load() finds tags added or
  // removed.
  std::stable_sort(fresh.begin(), fresh.end(),
                   [](const auto& a, const auto& b) { return a->header < b->header; });
  for (auto& old : tags_)
    if (std::find(fresh.begin(), fresh.end(), old) == fresh.end()) {
      // Walkers may still share this object. The mark makes their next seek or move fail with
      // not_found instead of reading pages that may now serve another purpose.
      old->gone = true;
      old->cache.clear();
    }
  tags_ = std::move(fresh);
  ++generation_;
  return Status::Ok();
}

std::vector<TagInfo> CdxImpl::tags() const {
  std::vector<TagInfo> out;
  out.reserve(tags_.size());
  for (auto& t : tags_) out.push_back(t->info);
  return out;
}

int CdxImpl::find_tag(std::string_view name) const {
  for (size_t i = 0; i < tags_.size(); ++i)
    if (ascii_equal_nocase(tags_[i]->info.name, name)) return int(i);
  return -1;
}

Status CdxImpl::set_key_type(int tag, char type) {
  auto t = tag_state(tag);
  if (!t) return Status(Code::not_found, file_name() + ": no tag number " + std::to_string(tag));
  if (type != 'C' && type != 'N' && type != 'D' && type != 'L')
    return Status(Code::invalid_argument, std::string("key type ") + type);
  uint8_t pad = type == 'C' ? ' ' : 0;
  t->info.key_type = type;
  // Going from 'N' to 'D' keeps the pad at 0 and the cached pages stay good. Going from 'C' to 'N'
  // changes it from blank to 0, so the pages must be decoded anew and walkers must search again.
  if (pad != t->pad) {
    t->pad = pad;
    t->cache.clear();
    ++generation_;
  }
  return Status::Ok();
}

Result<uint32_t> CdxImpl::read_counter() {
  // Where the platform maps the header, the counter is read there: a
  // memory read instead of a call into the system on every shared read.
  if (!head_tried_) {
    // Asked for once only; an empty answer is remembered too, and from then on each call reads
    // four bytes from the file.
    head_ = file_->head_view(kHeaderSize);
    head_tried_ = true;
  }
  if (head_) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return get32be(head_ + 8);
  }
  uint8_t b[4];
  size_t got = 0;
  Status s = file_->read_at(8, b, 4, &got);
  if (!s.ok()) return s;
  if (got != 4) return Status(Code::corrupt, file_name() + ": header cut short");
  return get32be(b);
}

Status CdxImpl::refresh() {
  end_unlocked_read();
  stale_ = false;
  // Pages still waiting to be written must go out first, since a reload would throw them away.
  if (!dirty_.empty()) {
    Status w = write_out();
    if (!w.ok()) return w;
  }
  auto c = read_counter();
  if (!c.ok()) return c.status();
  // Tested for being different, not greater, so a counter that wraps to 0 still causes a reload.
  // When it is equal, the cached pages and the walkers' paths stay as they are.
  if (*c == counter_) return Status::Ok();
  drop_caches();
  return load(false);
}

Result<bool> CdxImpl::begin_unlocked_read(std::function<Status()> take_lock) {
  end_unlocked_read();
  stale_ = false;
  // Unwritten pages or an index that has not been loaded give false: the caller then has to take
  // the lock and call refresh().
  if (!dirty_.empty() || !dir_) return false;
  auto c = read_counter();
  if (!c.ok()) return c.status();
  if (*c != counter_) return false;
  unlocked_ = true;
  take_lock_ = std::move(take_lock);
  return true;
}

Status CdxImpl::lock_for_page() {
  if (!unlocked_) return Status::Ok();
  // The pages in the cache and the one about to be read must belong to the
  // same state of the file: take the lock, then make sure the counter has
  // not moved since the cached pages were read.
  std::function<Status()> take = std::move(take_lock_);
  // Ended before the lock is taken, so that further page reads in the same walk return at the top
  // and do not ask for the lock twice.
  end_unlocked_read();
  Status s = take ? take() : Status::Ok();
  if (!s.ok()) return s;
  auto c = read_counter();
  if (!c.ok()) return c.status();
  if (*c == counter_) return Status::Ok();
  // Say the cached pages were read at counter 7 and another program made it 8 before the lock was
  // ours: mixing old and new pages would break the path. Nothing is reloaded here, because the
  // calling walker is in the middle of using its nodes; the caller does that with refresh().
  stale_ = true;
  return Status(Code::locked, file_name() + ": changed by another program while being read");
}

Status CdxImpl::note_change() {
  // The pages go out before the counter, so a program that sees the new counter also finds the new
  // pages.
  Status w = write_out();
  if (!w.ok()) return w;
  ++counter_;
  uint8_t b[8];
  put32(b, free_head_);
  put32be(b + 4, counter_);
  // Free-list head and counter lie next to each other and go out in one write. As counter_ was
  // raised too, our own next refresh() finds them equal and keeps the cache.
  Status s = file_->write_at(4, b, 8);
  if (!s.ok()) return fail(s);
  return Status::Ok();
}

// ---- paths --------------------------------------------------------------

Status CdxImpl::descend(TagState& t, std::string_view key, uint32_t recno, bool prefix_only, bool upper,
                        Path* path) {
  // Runs a binary search on each page from the root down. With upper false it finds the first
  // entry not before the key, with upper true the first one after it. For AA, AB, AB, AC and the
  // prefix AB the leaf index is 1 or 3. It may equal the leaf's count, so callers must settle() or
  // step() before reading an entry.
  path->clear();
  const int kl = t.info.key_length;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  // A longer key is cut to the tag's length. With prefix_only false the whole length is compared,
  // so the key must then be full length.
  const size_t plen = std::min(key.size(), size_t(kl));
  uint32_t off = t.root;
  for (int depth = 0;; ++depth) {
    if (depth >= kMaxDepth) return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": pages loop");
    auto r = node(t, off);
    if (!r.ok()) return r.status();
    std::shared_ptr<Node> n = *r;
    int lo = 0, hi = n->count();
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      int c = prefix_only ? compare_keys(n->key(mid), k, plen)
                          : compare_entry(n->key(mid), n->recnos[size_t(mid)], k, recno, kl);
      if (upper ? c <= 0 : c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    if (n->leaf()) {
      path->push_back({n, lo});
      return Status::Ok();
    }
    if (n->count() == 0)
      return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": interior page " + hex_offset(off) +
                                       " has no entries");
    // An interior entry carries the last key of its child, so the first entry not before the key
    // names the right child. When the key lies beyond them all, say lo = 3 of 3 entries, the
    // search goes into the last child and ends past its last entry.
    int i = std::min(lo, n->count() - 1);
    path->push_back({n, i});
    off = n->children[size_t(i)];
  }
}

Status CdxImpl::edge(TagState& t, Path* path, bool leftmost, uint64_t* budget) {
  while (!path->back().node->leaf()) {
    if (int(path->size()) >= kMaxDepth)
      return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": pages loop");
    const Level& l = path->back();
    auto r = node(t, l.node->children[size_t(l.index)]);
    if (!r.ok()) return r.status();
    std::shared_ptr<Node> c = *r;
    if (!c->leaf() && c->count() == 0)
      return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": interior page " + hex_offset(c->offset) +
                                       " has no entries");
    // Going right, a leaf gets the index one past its last entry, so that a step back lands on
    // that entry. An interior page needs an index that names a real child.
    int idx = leftmost ? 0 : (c->leaf() ? c->count() : c->count() - 1);
    path->push_back({c, idx});
  }
  // The depth limit catches a page that leads back to its own ancestors; the budget catches a walk
  // that visits leaves over and over. One unit is paid for each call, that is, for each leaf
  // reached.
  if (budget) {
    if (*budget == 0)
      return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": its pages form a loop");
    --*budget;
  }
  return Status::Ok();
}

Result<bool> CdxImpl::step(TagState& t, Path* path, bool forward, uint64_t* budget) {
  if (path->empty()) return false;
  if (forward) {
    ++path->back().index;
    while (path->back().index >= path->back().node->count()) {
      // Climbs to the nearest ancestor with a further child, moves there, cuts the path below it
      // and goes down its left edge. With indexes 0, 2, 4 on pages of 2, 3 and 5 entries, the root
      // moves to 1 and a new path leads to that child's first leaf. The outer loop passes over
      // empty leaves.
      int d = int(path->size()) - 2;
      while (d >= 0 && (*path)[size_t(d)].index + 1 >= (*path)[size_t(d)].node->count()) --d;
      if (d < 0) {
        // Left one past the end, so that a later step backward gives the last entry.
        path->back().index = path->back().node->count();
        return false;
      }
      ++(*path)[size_t(d)].index;
      path->resize(size_t(d) + 1);
      Status s = edge(t, path, true, budget);
      if (!s.ok()) return s;
    }
    return true;
  }
  // Backward, the index counts as the place just after the entry wanted. A new leaf of 5 entries
  // is entered at 5 and the final decrement gives 4.
  while (path->back().index <= 0) {
    int d = int(path->size()) - 2;
    while (d >= 0 && (*path)[size_t(d)].index <= 0) --d;
    if (d < 0) {
      path->back().index = 0;
      return false;
    }
    --(*path)[size_t(d)].index;
    path->resize(size_t(d) + 1);
    Status s = edge(t, path, false, budget);
    if (!s.ok()) return s;
  }
  --path->back().index;
  return true;
}

// ---- walker -------------------------------------------------------------

namespace {

// Translates the tag's direction into storage order, where a descending tag starts at the right
// end. The key and record number are kept as copies, so the walker can find its place again after
// the pages change. It holds the CdxImpl by plain pointer, so the index must outlive it.
class WalkerImpl final : public CdxFile::Walker {
 public:
  WalkerImpl(CdxImpl* f, std::shared_ptr<TagState> t) : f_(f), t_(std::move(t)) {}

  Status first() override { return edge_start(!t_->info.descending); }
  Status last() override { return edge_start(t_->info.descending); }
  Status next() override { return move(!t_->info.descending); }
  Status prev() override { return move(t_->info.descending); }

  Status seek(std::string_view prefix) override { return seek_prefix(prefix, true); }
  Status seek_nearest(std::string_view key) override { return seek_prefix(key, false); }

  Status seek_past(std::string_view prefix) override {
    Status s = begin();
    if (!s.ok()) return s;
    if (prefix.size() > size_t(t_->info.key_length)) prefix = prefix.substr(0, size_t(t_->info.key_length));
    // Ascending: the first entry above the range in storage order;
    // descending: the last one below it.
    bool desc = t_->info.descending;
    // For AA, AB, AB, AC and the prefix AB, an ascending tag lands on AC at index 3. A descending
    // one gets index 1 and steps back to AA, which comes after the ABs in its direction.
    s = f_->descend(*t_, prefix, 0, true, !desc, &path_);
    if (!s.ok()) return invalid(s);
    Result<bool> ok = desc ? f_->step(*t_, &path_, false, &budget_) : settle();
    if (!ok.ok()) return invalid(ok.status());
    if (!*ok) return invalid(Status::Ok());
    take();
    return Status::Ok();
  }

  Status seek_entry(std::string_view key, uint32_t recno) override {
    Status s = begin();
    if (!s.ok()) return s;
    std::string k = full_key(key);
    s = f_->descend(*t_, k, recno, false, false, &path_);
    if (!s.ok()) return invalid(s);
    auto ok = settle();
    if (!ok.ok()) return invalid(ok.status());
    if (!*ok) return invalid(Status::Ok());
    const Level& l = path_.back();
    // The search stops at the next greater entry when the one asked for is missing, so both key
    // and record number are checked.
    if (std::memcmp(l.node->key(l.index), k.data(), k.size()) != 0 || l.node->recnos[size_t(l.index)] != recno)
      return invalid(Status::Ok());
    take();
    return Status::Ok();
  }

  bool valid() const override { return valid_; }
  const std::string& key() const override { return key_; }
  uint32_t recno() const override { return recno_; }

 private:
  Status begin() {
    valid_ = false;
    if (t_->gone) return Status(Code::not_found, "tag " + t_->info.name + " is no longer in the index");
    budget_ = f_->page_budget();
    direction_ = 0;
    return Status::Ok();
  }

  // Given an Ok status this means "nothing found". Clearing the path is harmless because move()
  // does nothing while valid_ is false.
  Status invalid(Status s) {
    valid_ = false;
    path_.clear();
    return s;
  }

  // A short key is filled with the tag's pad and a long one is cut: "AB" in a four-byte text tag
  // becomes AB and two blanks.
  std::string full_key(std::string_view key) const {
    std::string k(key.substr(0, size_t(t_->info.key_length)));
    k.resize(size_t(t_->info.key_length), char(t_->pad));
    return k;
  }

  void take() {
    const Level& l = path_.back();
    key_.assign(reinterpret_cast<const char*>(l.node->key(l.index)), size_t(t_->info.key_length));
    recno_ = l.node->recnos[size_t(l.index)];
    gen_ = f_->generation();
    valid_ = true;
  }

  // From a path whose leaf index may be past its leaf's end: onto the next
  // entry in storage order.
  Result<bool> settle() {
    if (path_.back().index < path_.back().node->count()) return true;
    // Moved back by one because step() adds one first. Index 5 of 5 goes to 4, returns to 5 and so
    // crosses into the next leaf.
    --path_.back().index;
    return f_->step(*t_, &path_, true, &budget_);
  }

  Status edge_start(bool storage_first) {
    Status s = begin();
    if (!s.ok()) return s;
    path_.clear();
    auto r = f_->node(*t_, t_->root);
    if (!r.ok()) return invalid(r.status());
    std::shared_ptr<Node> root = *r;
    if (!root->leaf() && root->count() == 0)
      return invalid(Status(Code::corrupt, "tag " + t_->info.name + ": interior root without entries"));
    int idx = storage_first ? 0 : (root->leaf() ? root->count() : root->count() - 1);
    path_.push_back({root, idx});
    s = f_->edge(*t_, &path_, storage_first, &budget_);
    if (!s.ok()) return invalid(s);
    // From the right end the index is one past the last entry and needs a step back; from the left
    // end settle() is enough, and it also skips an empty first leaf.
    Result<bool> ok = storage_first ? settle() : f_->step(*t_, &path_, false, &budget_);
    if (!ok.ok()) return invalid(ok.status());
    if (!*ok) return invalid(Status::Ok());
    take();
    return Status::Ok();
  }

  Status seek_prefix(std::string_view prefix, bool must_match) {
    Status s = begin();
    if (!s.ok()) return s;
    if (prefix.size() > size_t(t_->info.key_length)) prefix = prefix.substr(0, size_t(t_->info.key_length));
    bool desc = t_->info.descending;
    // A descending tag meets its range from the right. For AA, AB, AB, AC and the prefix AB the
    // search gives 3 and the step back gives 2, the last AB in storage.
    s = f_->descend(*t_, prefix, 0, true, desc, &path_);
    if (!s.ok()) return invalid(s);
    Result<bool> ok = desc ? f_->step(*t_, &path_, false, &budget_) : settle();
    if (!ok.ok()) return invalid(ok.status());
    if (!*ok) return invalid(Status::Ok());
    const Level& l = path_.back();
    if (must_match && !prefix.empty() && std::memcmp(l.node->key(l.index), prefix.data(), prefix.size()) != 0)
      return invalid(Status::Ok());
    take();
    return Status::Ok();
  }

  Status move(bool storage_forward) {
    if (!valid_) return Status::Ok();
    if (t_->gone) return invalid(Status(Code::not_found, "tag " + t_->info.name + " is no longer in the index"));
    int dir = storage_forward ? 1 : -1;
    // One pass in a single direction needs no more leaves than the budget allows, but going to and
    // fro across a page boundary would use it up. Each turn therefore starts a new budget.
    if (dir != direction_) {
      budget_ = f_->page_budget();
      direction_ = dir;
    }
    if (gen_ != f_->generation()) {
      // The pages changed under us: find our entry (or where it was) again,
      // as a new walk over the new pages.
      budget_ = f_->page_budget();
      Status s = f_->descend(*t_, key_, recno_, false, false, &path_);
      if (!s.ok()) return invalid(s);
      auto ok = settle();
      if (!ok.ok()) return invalid(ok.status());
      bool same = false;
      if (*ok) {
        const Level& l = path_.back();
        same = std::memcmp(l.node->key(l.index), key_.data(), key_.size()) == 0 &&
               l.node->recnos[size_t(l.index)] == recno_;
      }
      // If our entry is gone, the search has already landed on its successor, so stepping would
      // skip one. With B removed from A, B, C, going forward takes C as found, while going
      // backward steps from C to A.
      if (storage_forward && !same) {
        if (!*ok) return invalid(Status::Ok());
        take();
        return Status::Ok();
      }
      if (!*ok) {
        // Past the end: the previous entry is the last one.
        path_.back().index = path_.back().node->count();
      }
    }
    auto ok = f_->step(*t_, &path_, storage_forward, &budget_);
    if (!ok.ok()) return invalid(ok.status());
    if (!*ok) return invalid(Status::Ok());
    take();
    return Status::Ok();
  }

  CdxImpl* f_;
  std::shared_ptr<TagState> t_;
  Path path_;
  bool valid_ = false;
  std::string key_;
  uint32_t recno_ = 0;
  uint64_t gen_ = 0;
  uint64_t budget_ = 0;
  int direction_ = 0;
};

}  // namespace

std::unique_ptr<CdxFile::Walker> CdxImpl::walker(int tag) {
  auto t = tag_state(tag);
  if (!t) return nullptr;
  return std::make_unique<WalkerImpl>(this, t);
}

}  // namespace cdx

Result<std::unique_ptr<CdxFile>> CdxFile::open(File* file) {
  auto f = std::make_unique<cdx::CdxImpl>(file);
  Status s = f->load(true);
  if (!s.ok()) return s;
  return std::unique_ptr<CdxFile>(std::move(f));
}

Result<std::unique_ptr<CdxFile>> CdxFile::open(File* file, const std::vector<Field>& fields) {
  auto f = std::make_unique<cdx::CdxImpl>(file);
  // Must come before load(), which works out the key types from the fields while it reads the tag
  // headers.
  f->set_fields(fields);
  Status s = f->load(true);
  if (!s.ok()) return s;
  return std::unique_ptr<CdxFile>(std::move(f));
}

}  // namespace xbase
