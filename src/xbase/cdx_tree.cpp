// Changes to a .cdx: inserting and removing keys, building and removing
// tags, the free-page list, and writing the touched pages.
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "cdx_impl.h"

namespace xbase {
namespace cdx {

namespace {

// Rounds up to a page boundary: with 512-byte pages 1024 stays 1024 and 1025 becomes 1536. New
// pages are placed this way because the file's length need not be a multiple of the page size.
uint32_t round_up(uint64_t v) { return uint32_t((v + kPageSize - 1) / kPageSize * kPageSize); }

// Changes only a to z and leaves other bytes as they are, so the result does not depend on the
// locale.
std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// Directory keys have a fixed width, so a tag name is upper-cased and filled with blanks.
// build_sorted and remove_tag both form the key here and so look for the same bytes.
std::string directory_key(std::string_view name) {
  std::string k = upper_ascii(name);
  k.resize(kDirectoryKeyLength, ' ');
  return k;
}

// Overwrites the key and record number in place and leaves the child link alone. It does not touch
// the packing data, unlike insert_entry and erase_entry; here it is used on interior nodes.
void set_entry(Node& n, int i, const uint8_t* key, uint32_t recno) {
  std::memcpy(n.keys.data() + size_t(i) * n.key_length, key, size_t(n.key_length));
  n.recnos[size_t(i)] = recno;
}

// Keys lie end to end in one byte vector, so with 10-byte keys entry 2 starts at byte 20. Keys,
// record numbers and, in an interior node, children must stay the same length. A leaf ignores
// `child`. pack_insert comes last, when the entry is already in place.
void insert_entry(Node& n, int i, const uint8_t* key, uint32_t recno, uint32_t child) {
  n.keys.insert(n.keys.begin() + ptrdiff_t(i) * n.key_length, key, key + n.key_length);
  n.recnos.insert(n.recnos.begin() + i, recno);
  if (!n.leaf()) n.children.insert(n.children.begin() + i, child);
  pack_insert(n, i);
}

// Takes the entry out of each parallel vector before pack_erase runs, so i then names the entry
// that followed, or equals the new count if the last one went.
void erase_entry(Node& n, int i) {
  n.keys.erase(n.keys.begin() + ptrdiff_t(i) * n.key_length, n.keys.begin() + ptrdiff_t(i + 1) * n.key_length);
  n.recnos.erase(n.recnos.begin() + i);
  if (!n.leaf()) n.children.erase(n.children.begin() + i);
  pack_erase(n, i);
}

// Moves entries [from, end) of a into the empty node b.
void move_tail(Node& a, int from, Node& b) {
  const size_t kl = size_t(a.key_length);
  b.keys.assign(a.keys.begin() + ptrdiff_t(from * kl), a.keys.end());
  b.recnos.assign(a.recnos.begin() + from, a.recnos.end());
  a.keys.resize(size_t(from) * kl);
  a.recnos.resize(size_t(from));
  a.page_valid = b.page_valid = false;
  // A leaf's duplicate and trailing counts can move with their entries, which saves working them
  // out again.
  if (a.leaf() && a.packed_known) {
    b.trails.assign(a.trails.begin() + from, a.trails.end());
    b.dups.assign(a.dups.begin() + from, a.dups.end());
    // The first entry of a page has no predecessor there to share bytes with, so its duplicate
    // count must be 0. Its trailing count depends on the key alone and stays valid.
    if (!b.dups.empty()) b.dups[0] = 0;
    b.packed_known = true;
    a.trails.resize(size_t(from));
    a.dups.resize(size_t(from));
  } else {
    a.packed_known = b.packed_known = false;
  }
  if (!a.leaf()) {
    b.children.assign(a.children.begin() + from, a.children.end());
    a.children.resize(size_t(from));
  }
}

}  // namespace

// ---- pages and writing ----------------------------------------------------

void CdxImpl::dirty(const std::shared_ptr<Node>& n) {
  // An interior node's page bytes are rebuilt in write_out, so any change makes the old ones
  // stale.
  if (!n->leaf()) n->page_valid = false;
  // The flag keeps a node in the list at most once however often one change touches it. write_out
  // and free_page clear it when they take the node out of the queue.
  if (n->queued) return;
  n->queued = true;
  dirty_.push_back(n);
}

// Tells whether the node still fits a page, and so whether the caller must split it. A leaf is
// encoded right away unless its page is already valid; an interior node is only measured here and
// encoded in write_out.
bool CdxImpl::encode_dirty(const std::shared_ptr<Node>& n) {
  if (n->leaf()) return n->page_valid || encode_page(*n);
  return node_fits(*n, n->pad);
}

// Writes everything the change queued up in memory: dirty nodes, freed pages, roots, then the head
// of the free list. Each list or flag is cleared only after its own part has been written.
Status CdxImpl::write_out() {
  op_allocs_.clear();
  size_known_ = false;
  // A failed write (a full disk) must leave the index as it was: pages
  // nothing on disk links to yet (new at the end of the file, or blank ones
  // off the free list) go first, and only then the pages that link to them,
  // then pages freed by the change, then roots and the file header. The
  // file grows only in the first part, so a disk that fills up fails it
  // before any linked page has changed.
  auto is_fresh = [this](uint32_t off) { return std::find(fresh_.begin(), fresh_.end(), off) != fresh_.end(); };
  std::stable_sort(dirty_.begin(), dirty_.end(), [&](const auto& a, const auto& b) {
    const bool fa = is_fresh(a->offset), fb = is_fresh(b->offset);
    if (fa != fb) return fa;
    return a->offset < b->offset;  // page order: neighbours one after the other
  });
  for (auto& d : dirty_) {
    Node& n = *d;
    bool ok = n.page_valid || encode_page(n);
    if (ok) finish_page(n);
    if (!ok) return fail(Status(Code::corrupt, file_name() + ": page " + hex_offset(n.offset) + " overflows"));
    Status s = file_->write_at(n.offset, n.page.data(), kPageSize);
    if (!s.ok()) return fail(s);
    n.queued = false;
  }
  dirty_.clear();
  fresh_.clear();
  // A free page holds the offset of the next free page in its first four bytes and zeros after
  // that. alloc_page tests for exactly this form before it reuses a page, so the two must change
  // together.
  for (const auto& [off, next] : freed_) {
    uint8_t page[kPageSize] = {};
    put32(page, next);
    Status s = file_->write_at(off, page, kPageSize);
    if (!s.ok()) return fail(s);
  }
  freed_.clear();
  // The root offset is the first field of a header: at offset 0 of the file for the directory, at
  // the tag's own header for a tag. Only those four bytes are rewritten when a root moves.
  auto write_root = [&](TagState& t) -> Status {
    if (!t.root_dirty) return Status::Ok();
    uint8_t b[4];
    put32(b, t.root);
    Status s = file_->write_at(t.directory ? 0 : t.header, b, 4);
    if (s.ok()) t.root_dirty = false;
    return s;
  };
  Status s = dir_ ? write_root(*dir_) : Status::Ok();
  if (!s.ok()) return fail(s);
  for (auto& t : tags_) {
    s = write_root(*t);
    if (!s.ok()) return fail(s);
  }
  if (header_dirty_) {
    s = write_file_header_free();
    if (!s.ok()) return fail(s);
  }
  return Status::Ok();
}

// The head of the free list is kept in bytes 4 to 7 of the file, right after the directory's root
// offset. 0 means the list is empty.
Status CdxImpl::write_file_header_free() {
  uint8_t b[4];
  put32(b, free_head_);
  Status s = file_->write_at(4, b, 4);
  if (s.ok()) header_dirty_ = false;
  return s;
}

// Looks for a page in three places: the old pages of a tag being rebuilt, the free list, then the
// end of the file. Pages that nothing on disk links to are noted in `fresh_`, which decides their
// place in write_out.
Result<uint32_t> CdxImpl::alloc_page() {
  if (!reuse_.empty()) {
    uint32_t off = reuse_.back();
    reuse_.pop_back();
    return off;
  }
  while (free_head_ != 0) {
    uint32_t off = free_head_;
    // Freed earlier in this change and not written yet: still linked on
    // disk, so it is written with the linked pages, not before them.
    auto pending = std::find_if(freed_.begin(), freed_.end(), [off](const auto& f) { return f.first == off; });
    // Taking a page back undoes its free_page: the head returns to the link kept with it, and the
    // blank write is dropped, as it would otherwise overwrite the page's new contents.
    if (pending != freed_.end()) {
      free_head_ = pending->second;
      freed_.erase(pending);
      header_dirty_ = true;
      op_allocs_.push_back(off);
      return off;
    }
    // A page from the list on disk is used only if it is aligned, lies beyond the file header and
    // the first page after it, can be read, and is zero after its four-byte link.
    uint8_t page[kPageSize];
    bool usable = off % kPageSize == 0 && off >= kHeaderSize + kPageSize && read_page(off, page).ok();
    if (usable)
      for (uint32_t i = 4; i < kPageSize && usable; ++i) usable = page[i] == 0;
    // A page handed out earlier in this change and not yet written would
    // look free: a free list that loops back to it is not to be trusted.
    if (usable && std::find(op_allocs_.begin(), op_allocs_.end(), off) != op_allocs_.end()) usable = false;
    header_dirty_ = true;
    if (!usable) {
      // A free list that points at a page in use: stop trusting it.
      free_head_ = 0;
      break;
    }
    // Follow the link before the page is given away, since its new contents will replace it.
    free_head_ = get32(page);
    op_allocs_.push_back(off);
    fresh_.push_back(off);
    return off;
  }
  if (!size_known_) {
    // Another program may have grown the file; once per change is enough.
    auto sz = file_->size();
    if (sz.ok() && *sz > file_size_) file_size_ = *sz;
    size_known_ = true;
  }
  uint32_t off = round_up(file_size_);
  // Moves the end on at once, though nothing is written yet, so that the next call gets the page
  // after this one.
  file_size_ = uint64_t(off) + kPageSize;
  fresh_.push_back(off);
  return off;
}

// A header is longer than a page and must be in one piece, while the free list hands out single
// pages. It is therefore placed at the end of the file.
Result<uint32_t> CdxImpl::alloc_header() {
  auto sz = file_->size();
  if (sz.ok() && *sz > file_size_) file_size_ = *sz;
  uint32_t off = round_up(file_size_);
  file_size_ = uint64_t(off) + kHeaderSize;
  return off;
}

// Only changes memory: the page leaves the cache and the write queue and becomes the head of the
// free list. With the head at 2048, freeing 4096 and then 5120 records 4096 with link 2048 and
// 5120 with link 4096, and leaves the head at 5120. write_out puts this on disk.
Status CdxImpl::free_page(TagState& t, uint32_t offset) {
  t.cache.erase(offset);
  dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                              [&](auto& d) {
                                // A queued node must be dropped, or its old contents would still
                                // be written to a page that is now free.
                                if (d->offset != offset) return false;
                                d->queued = false;
                                return true;
                              }),
               dirty_.end());
  // Written blank once the pages that linked to it have changed.
  fresh_.erase(std::remove(fresh_.begin(), fresh_.end(), offset), fresh_.end());
  // The old head has to be stored as this page's link before the head is replaced, or the rest of
  // the list would be lost.
  freed_.emplace_back(offset, free_head_);
  free_head_ = offset;
  header_dirty_ = true;
  return Status::Ok();
}

// Builds the whole header from zeros and writes it in one go, root offset included, so
// build_sorted has no separate root write to do. The expressions must already have passed
// validate_tag_info, which makes sure they fit behind offset 512.
Status CdxImpl::write_tag_header(const TagState& t) {
  uint8_t h[kHeaderSize] = {};
  put32(h, t.root);
  put16(h + 12, uint16_t(t.info.key_length));
  uint8_t opt = 0x60;
  if (t.info.unique) opt |= 0x01;
  if (!t.info.for_expr.empty()) opt |= 0x08;
  h[14] = opt;
  h[15] = 0x01;
  h[16] = 0x00;  // header length 1024 and page length 512, as the FoxPro family reads them
  h[17] = 0x04;
  h[18] = 0x00;
  h[19] = 0x02;
  put16(h + 502, t.info.descending ? 1 : 0);
  const std::string& k = t.info.key;
  const std::string& f = t.info.for_expr;
  // Expression lengths count the closing NUL, which is already there because the buffer starts as
  // zeros. A key expression of 4 characters stores 5, and the FOR expression then starts at 512 +
  // 5 = 517. An empty FOR expression has length 1.
  put16(h + 504, uint16_t(k.size() + 1));
  put16(h + 506, uint16_t(f.size() + 1));
  put16(h + 508, 0);
  put16(h + 510, uint16_t(k.size() + 1));
  std::memcpy(h + 512, k.data(), k.size());
  std::memcpy(h + 512 + k.size() + 1, f.data(), f.size());
  return file_->write_at(t.header, h, kHeaderSize);
}

// ---- insert ---------------------------------------------------------------

void CdxImpl::update_parent_keys(Path& path, int depth) {
  for (int d = depth; d > 0; --d) {
    Node& child = *path[size_t(d)].node;
    Node& parent = *path[size_t(d - 1)].node;
    int i = path[size_t(d - 1)].index;
    if (child.count() == 0) return;
    int last = child.count() - 1;
    // If the parent already agrees, the levels above it cannot be out of date because of this
    // change.
    if (std::memcmp(parent.key(i), child.key(last), size_t(child.key_length)) == 0 &&
        parent.recnos[size_t(i)] == child.recnos[size_t(last)])
      return;
    set_entry(parent, i, child.key(last), child.recnos[size_t(last)]);
    dirty(path[size_t(d - 1)].node);
    // The level above describes only the parent's last entry, so a change to an earlier one ends
    // the climb.
    if (i != parent.count() - 1) return;
  }
}

// Divides an overfull node in two and enters the new right half in the parent, splitting that as
// well if it overflows. The path must be the one the insertion took, with the index at `depth` on
// the new entry. Nodes are changed only in memory and queued.
Status CdxImpl::split(TagState& t, Path& path, int depth) {
  std::shared_ptr<Node> left = path[size_t(depth)].node;
  int pos = path[size_t(depth)].index;  // where the entry that overflowed it went
  int n = left->count();
  auto right = std::make_shared<Node>();
  right->key_length = left->key_length;
  right->pad = left->pad;
  right->attr = uint16_t(left->attr & kAttrLeaf);
  right->min_entry_bytes = left->min_entry_bytes;

  // Entries arriving at the right end (appends in key order) leave the old
  // page full and start a new one; anything else splits in the middle.
  int at = (pos == n - 1) ? n - 1 : n / 2;
  // For example, with 31 entries and the new one last, 30 stay and 1 moves; with the new one at
  // index 5, 15 stay and 16 move.
  move_tail(*left, at, *right);
  while (!node_fits(*left, t.pad) && left->count() > 1) {
    // Keys compress differently once split: move more to the right.
    Node tmp;
    tmp.key_length = left->key_length;
    tmp.attr = left->attr;
    move_tail(*left, left->count() - 1, tmp);
    insert_entry(*right, 0, tmp.key(0), tmp.recnos[0], tmp.children.empty() ? 0 : tmp.children[0]);
  }
  // The right side may be the one that is too full, so its first entries go back to the end of the
  // left. Only the check after both loops tells whether this division works; if not, nothing has
  // been allocated or linked yet.
  while (!node_fits(*right, t.pad) && right->count() > 1) {
    insert_entry(*left, left->count(), right->key(0), right->recnos[0], right->children.empty() ? 0 : right->children[0]);
    erase_entry(*right, 0);
  }
  if (!node_fits(*left, t.pad) || !node_fits(*right, t.pad))
    return Status(Code::corrupt, file_name() + ": tag " + t.info.name + ": keys too long for a page");

  auto off = alloc_page();
  if (!off.ok()) return off.status();
  right->offset = *off;
  // The new page goes between `left` and its old right neighbour. `right` must take over the old
  // link before `left` is pointed at it, or the rest of the chain would be lost.
  right->right = left->right;
  right->left = left->offset;
  left->right = right->offset;
  // Keeps only the leaf bit: if this node was the root, it is now an ordinary child.
  left->attr = uint16_t(left->attr & kAttrLeaf);
  if (right->right != kNoPage) {
    auto nb = node(t, right->right);
    if (!nb.ok()) return nb.status();
    (*nb)->left = right->offset;
    dirty(*nb);
  }
  t.cache.put(right->offset, right);
  dirty(left);
  dirty(right);

  // A split root keeps its page and becomes the left child. The new root gets a page of its own
  // with two entries, one for each half, and the tree grows by one level. The tag's header follows
  // through `root_dirty`.
  if (depth == 0) {
    auto root = std::make_shared<Node>();
    auto roff = alloc_page();
    if (!roff.ok()) return roff.status();
    root->offset = *roff;
    root->attr = kAttrRoot;
    root->key_length = left->key_length;
    root->pad = left->pad;
    insert_entry(*root, 0, left->key(left->count() - 1), left->recnos.back(), left->offset);
    insert_entry(*root, 1, right->key(right->count() - 1), right->recnos.back(), right->offset);
    t.cache.put(root->offset, root);
    t.root = root->offset;
    t.root_dirty = true;
    dirty(root);
    return Status::Ok();
  }
  std::shared_ptr<Node> parent = path[size_t(depth - 1)].node;
  int i = path[size_t(depth - 1)].index;
  // The parent's entry for `left` described the whole old page, whose last
  // entry now ends `right`.
  insert_entry(*parent, i + 1, parent->key(i), parent->recnos[size_t(i)], right->offset);
  set_entry(*parent, i, left->key(left->count() - 1), left->recnos.back());
  dirty(parent);
  // The parent may hold one entry too many in memory for a moment. Its path index is set to the
  // entry just added, because the next split uses it to tell an append at the right end from an
  // insertion elsewhere.
  if (parent->count() > interior_capacity(parent->key_length)) {
    path[size_t(depth - 1)].index = i + 1;
    return split(t, path, depth - 1);
  }
  return Status::Ok();
}

// Finds the entry's place, adds it to the leaf and then repairs the levels above. `key` must have
// the tag's full key length, which insert checks beforehand. A key and record already present give
// `exists` and change nothing.
Status CdxImpl::tree_insert(TagState& t, std::string_view key, uint32_t recno) {
  const int kl = t.info.key_length;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  Path path;
  // A unique tag keeps the first record it was given for a key: a later one with the same key is
  // skipped and reported as success. The directory is exempt from this lookup.
  if (t.info.unique && !t.directory) {
    Status s = descend(t, key, 0, true, false, &path);
    if (!s.ok()) return s;
    uint64_t budget = page_budget();
    bool on_entry = true;
    // The position may be just past the end of a leaf while the next entry is in the following
    // one. Going back to the last entry and stepping forward reaches it; if there is none, the key
    // is not in the tag.
    if (path.back().index >= path.back().node->count()) {
      --path.back().index;
      auto more = step(t, &path, true, &budget);
      if (!more.ok()) return more.status();
      on_entry = *more;
    }
    if (on_entry) {
      const Level& m = path.back();
      if (std::memcmp(m.node->key(m.index), k, size_t(kl)) == 0) return Status::Ok();
    }
  }
  // A second descent with the real record number, since entries are ordered by key and then by
  // record; the lookup above was only about the key.
  Status s = descend(t, key, recno, false, false, &path);
  if (!s.ok()) return s;
  int depth = int(path.size()) - 1;
  std::shared_ptr<Node> leaf = path.back().node;
  int idx = path.back().index;
  if (idx < leaf->count() && std::memcmp(leaf->key(idx), k, size_t(kl)) == 0 && leaf->recnos[size_t(idx)] == recno)
    return Status(Code::exists, file_name() + ": tag " + t.info.name + " already holds record " + std::to_string(recno) +
                                    " under this key");
  insert_entry(*leaf, idx, k, recno, 0);
  dirty(leaf);
  ++generation_;
  // Must come before the split, which gives the right half the parent's existing entry and relies
  // on that entry naming the last key of the whole page.
  if (idx == leaf->count() - 1) update_parent_keys(path, depth);
  if (!encode_dirty(leaf)) {
    s = split(t, path, depth);
    if (!s.ok()) return fail(s);
  }
  return done();
}

// ---- remove ---------------------------------------------------------------

Status CdxImpl::collapse_root(TagState& t) {
  for (int guard = 0; guard < kMaxDepth; ++guard) {
    auto r = node(t, t.root);
    if (!r.ok()) return r.status();
    std::shared_ptr<Node> root = *r;
    if (root->leaf() || root->count() != 1) return Status::Ok();
    auto c = node(t, root->children[0]);
    if (!c.ok()) return c.status();
    (*c)->attr |= kAttrRoot;
    (*c)->left = (*c)->right = kNoPage;
    dirty(*c);
    uint32_t old = t.root;
    t.root = (*c)->offset;
    t.root_dirty = true;
    Status s = free_page(t, old);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Takes a node out of its sibling chain, frees its page and removes its entry from the parent. A
// parent left empty goes the same way, up to the root, which is kept. The path must lead to the
// node through the parent's index.
Status CdxImpl::unlink_node(TagState& t, Path& path, int depth) {
  std::shared_ptr<Node> n = path[size_t(depth)].node;
  if (depth == 0) {
    // The root stays, as an empty leaf.
    n->attr = kAttrRoot | kAttrLeaf;
    n->keys.clear();
    n->recnos.clear();
    n->children.clear();
    n->dups.clear();
    n->trails.clear();
    n->packed_known = true;
    n->page_valid = false;
    n->left = n->right = kNoPage;
    dirty(n);
    return Status::Ok();
  }
  // The neighbours are joined to each other before the page is freed, so that neither keeps a link
  // to it.
  if (n->left != kNoPage) {
    auto l = node(t, n->left);
    if (!l.ok()) return l.status();
    (*l)->right = n->right;
    dirty(*l);
  }
  if (n->right != kNoPage) {
    auto r = node(t, n->right);
    if (!r.ok()) return r.status();
    (*r)->left = n->left;
    dirty(*r);
  }
  Status s = free_page(t, n->offset);
  if (!s.ok()) return s;
  std::shared_ptr<Node> parent = path[size_t(depth - 1)].node;
  int i = path[size_t(depth - 1)].index;
  erase_entry(*parent, i);
  dirty(parent);
  if (parent->count() == 0) return unlink_node(t, path, depth - 1);
  // The entry removed was the parent's last, so the parent now ends in a smaller key and the
  // levels above must be told. The index moves back to an entry that still exists.
  if (i == parent->count()) {
    path[size_t(depth - 1)].index = i - 1;
    update_parent_keys(path, depth - 1);
  }
  return Status::Ok();
}

// A page left less than a quarter full takes in its right neighbour under
// the same parent when the two fit in one page.
Status CdxImpl::maybe_merge(TagState& t, Path& path, int depth) {
  if (depth == 0) return Status::Ok();
  std::shared_ptr<Node> n = path[size_t(depth)].node;
  std::shared_ptr<Node> parent = path[size_t(depth - 1)].node;
  int i = path[size_t(depth - 1)].index;
  // Leaves are measured in packed bytes, because the size of an entry depends on how much its key
  // shares with others; interior entries have a fixed size and are simply counted. With 512-byte
  // pages a leaf is small below 128 bytes.
  bool small = n->leaf() ? leaf_bytes(*n, t.pad, layout_for(*n)) < int(kPageSize / 4)
                         : n->count() < interior_capacity(n->key_length) / 4;
  if (!small || i + 1 >= parent->count()) return Status::Ok();
  auto r = node(t, parent->children[size_t(i + 1)]);
  if (!r.ok()) return r.status();
  std::shared_ptr<Node> right = *r;
  // The parent's order and the sibling links must name the same right-hand page, of the same kind,
  // before the two are joined. If they disagree, both are left as they are.
  if (right->leaf() != n->leaf() || right->offset == n->offset || n->right != right->offset) return Status::Ok();
  // The join is tried on a copy, so that when the result does not fit a page, `n` is still
  // untouched.
  Node merged = *n;
  merged.keys.insert(merged.keys.end(), right->keys.begin(), right->keys.end());
  merged.recnos.insert(merged.recnos.end(), right->recnos.begin(), right->recnos.end());
  merged.children.insert(merged.children.end(), right->children.begin(), right->children.end());
  merged.min_entry_bytes = std::max(n->min_entry_bytes, right->min_entry_bytes);
  // The duplicate and trailing counts were not joined above, and the right page's first key now
  // has a predecessor to share bytes with, so the packing is worked out for the whole node.
  pack_all(merged);
  merged.page_valid = false;
  if (!node_fits(merged, t.pad)) return Status::Ok();
  *n = std::move(merged);
  dirty(n);
  // The parent's entry for n becomes the right page's entry; then the
  // right page goes.
  set_entry(*parent, i, parent->key(i + 1), parent->recnos[size_t(i + 1)]);
  // unlink_node needs a path that leads to the right page and may change its indexes. A copy keeps
  // `path` on the merged node for the next level.
  Path rp(path.begin(), path.begin() + depth + 1);
  rp[size_t(depth - 1)].index = i + 1;
  rp[size_t(depth)] = {right, 0};
  Status s = unlink_node(t, rp, depth);
  if (!s.ok()) return s;
  if (parent->count() > 0) {
    // The parent has lost an entry and may now be small enough to merge as well.
    path[size_t(depth - 1)].index = std::min(i, parent->count() - 1);
    return maybe_merge(t, path, depth - 1);
  }
  return Status::Ok();
}

// Finds the exact key and record, erases the entry and then shrinks the tree where it can. If the
// entry is not there, it returns `not_found` before anything has changed.
Status CdxImpl::tree_remove(TagState& t, std::string_view key, uint32_t recno) {
  const int kl = t.info.key_length;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  Path path;
  Status s = descend(t, key, recno, false, false, &path);
  if (!s.ok()) return s;
  uint64_t budget = page_budget();
  // As in tree_insert, a position past the end of a leaf can mean the first entry of the next one.
  if (path.back().index >= path.back().node->count()) {
    --path.back().index;
    auto more = step(t, &path, true, &budget);
    if (!more.ok()) return more.status();
    if (!*more) return Status(Code::not_found, file_name() + ": tag " + t.info.name + " has no entry for record " +
                                                   std::to_string(recno) + " under this key");
  }
  int depth = int(path.size()) - 1;
  std::shared_ptr<Node> leaf = path.back().node;
  int idx = path.back().index;
  if (std::memcmp(leaf->key(idx), k, size_t(kl)) != 0 || leaf->recnos[size_t(idx)] != recno)
    return Status(Code::not_found, file_name() + ": tag " + t.info.name + " has no entry for record " +
                                       std::to_string(recno) + " under this key");
  erase_entry(*leaf, idx);
  dirty(leaf);
  ++generation_;
  // An empty leaf leaves the tree. Otherwise the parents are corrected first if the last entry
  // went, and only then is a merge tried, because the merge copies the parent's entries.
  if (leaf->count() == 0) {
    s = unlink_node(t, path, depth);
  } else {
    if (idx == leaf->count()) update_parent_keys(path, depth);
    s = maybe_merge(t, path, depth);
  }
  // Both ways can leave the root with a single child, so the height is checked after either.
  if (s.ok()) s = collapse_root(t);
  if (!s.ok()) return fail(s);
  return done();
}

// Checks what tree_insert relies on: it reads key_length bytes from the key without looking at its
// size, so a shorter key would be read past its end.
Status CdxImpl::insert(int tag, std::string_view key, uint32_t recno) {
  auto t = tag_state(tag);
  if (!t) return Status(Code::not_found, file_name() + ": no tag number " + std::to_string(tag));
  if (key.size() != size_t(t->info.key_length))
    return Status(Code::invalid_argument, file_name() + ": tag " + t->info.name + " takes keys of " +
                                              std::to_string(t->info.key_length) + " bytes, not " + std::to_string(key.size()));
  if (recno == 0) return Status(Code::invalid_argument, "record number 0");
  return tree_insert(*t, key, recno);
}

Status CdxImpl::remove(int tag, std::string_view key, uint32_t recno) {
  auto t = tag_state(tag);
  if (!t) return Status(Code::not_found, file_name() + ": no tag number " + std::to_string(tag));
  if (key.size() != size_t(t->info.key_length))
    return Status(Code::invalid_argument, file_name() + ": tag " + t->info.name + " takes keys of " +
                                              std::to_string(t->info.key_length) + " bytes, not " + std::to_string(key.size()));
  return tree_remove(*t, key, recno);
}

// ---- building tags --------------------------------------------------------

Status CdxImpl::validate_tag_info(const TagInfo& info) const {
  if (info.name.empty() || info.name.size() > 10)
    return Status(Code::invalid_argument, "tag name \"" + info.name + "\" must have 1 to 10 characters");
  for (char c : info.name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return Status(Code::invalid_argument, "tag name \"" + info.name + "\" may hold only letters, digits and _");
  if (info.key.empty()) return Status(Code::invalid_argument, "tag " + info.name + " has no key expression");
  // The two expressions share the 512 bytes after the header's fields, each with a closing NUL.
  // Together they may have 510 characters; 511 are refused.
  if (info.key.size() + info.for_expr.size() + 2 > 512)
    return Status(Code::invalid_argument, "tag " + info.name + ": expressions too long for the tag header");
  // The header marks the end of an expression with a NUL, so one inside would cut it short for a
  // reader that stops there.
  if (info.key.find('\0') != std::string::npos || info.for_expr.find('\0') != std::string::npos)
    return Status(Code::invalid_argument, "tag " + info.name + ": NUL in an expression");
  if (info.key_length < 1 || info.key_length > kMaxKeyLength)
    return Status(Code::invalid_argument, "tag " + info.name + ": key length " + std::to_string(info.key_length) +
                                              " (1 to 240 bytes)");
  if (info.key_type != 'C' && info.key_type != 'N' && info.key_type != 'D' && info.key_type != 'L')
    return Status(Code::invalid_argument, std::string("tag ") + info.name + ": key type " + info.key_type);
  return Status::Ok();
}

namespace {

// Order of (key, recno) for the build, the same entry twice dropped and, for
// a unique tag, every record after the first of a key.
//
// Short keys (up to 16 bytes, every tag of the system) are radix sorted,
// least significant byte first. Byte positions that are the same in every
// key are skipped, and neighbouring positions with few distinct values
// (dates and numbers are digits) are folded into one pass: a
// "yyyy.mm.dd" key takes two passes over the data, not ten.
// W: key bytes carried in the item (the key length rounded up to 8, 12 or
// 16), so that a 12-byte key moves in 16-byte items.
template <int W>
struct SortItem {
  // Unused bytes at the end are zero, so two items can be compared over the whole width W whatever
  // the real key length.
  uint8_t k[W];
  uint32_t recno;
};

template <int W>
void radix_entries(const uint8_t* keys, const uint32_t* recnos, size_t n, int kl, bool unique,
                   std::vector<uint8_t>* sk, std::vector<uint32_t>* sr) {
  using Item = SortItem<W>;
  std::vector<Item> a(n), b(n);
  bool recnos_ascending = true;
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(a[i].k, keys + i * size_t(kl), size_t(kl));
    std::memset(a[i].k + kl, 0, size_t(W - kl));
    a[i].recno = recnos[i];
    // One step backwards is enough to need the record number passes. Equal neighbours are no
    // problem, since the sort keeps them side by side.
    if (i && recnos[i] < recnos[i - 1]) recnos_ascending = false;
  }
  // Positions from the least significant: record number bytes (unless the
  // keys came in record order, which a stable sort keeps), then key bytes
  // from the last. 0..15 key byte, 16..19 record number byte.
  std::vector<int> positions;
  if (!recnos_ascending)
    for (int d = 0; d < 4; ++d) positions.push_back(16 + d);
  for (int d = kl - 1; d >= 0; --d) positions.push_back(d);
  // Lets key bytes and record number bytes be treated alike: for record 0x0102, position 16 gives
  // 0x02 and position 17 gives 0x01.
  auto byte_at = [](const Item& e, int pos) -> uint8_t {
    return pos < 16 ? e.k[pos] : uint8_t(e.recno >> (8 * (pos - 16)));
  };
  // Which values each position holds (plain stores: no counting chains).
  std::vector<std::array<uint8_t, 256>> present(20);
  for (auto& p : present) p.fill(0);
  for (const Item& e : a) {
    for (int d = 0; d < kl; ++d) present[size_t(d)][e.k[d]] = 1;
    if (!recnos_ascending)
      for (int d = 0; d < 4; ++d) present[size_t(16 + d)][uint8_t(e.recno >> (8 * d))] = 1;
  }
  // Dense ranks of the values each position holds.
  std::vector<std::array<uint16_t, 256>> rank(20);
  std::vector<uint32_t> card(20, 0);
  // Numbers the values that occur at a position without gaps, in rising order. If only '0', '1'
  // and '5' occur, they get 0, 1 and 2 and the count is 3, so a digit takes 3 buckets, not 256,
  // and the order is kept.
  for (int pos : positions) {
    uint16_t r = 0;
    for (int v = 0; v < 256; ++v) {
      rank[size_t(pos)][size_t(v)] = r;
      if (present[size_t(pos)][size_t(v)]) ++r;
    }
    card[size_t(pos)] = r;
  }
  // Passes: runs of positions whose combined number of values stays small.
  constexpr uint32_t kMaxBuckets = 4096;
  std::vector<std::vector<int>> passes;  // each: positions, most significant first
  uint32_t product = 1;
  // Take "yyyy.mm.dd" over many years: the day and month digits have at most 10 x 4 x 10 x 2 = 800
  // combinations and share a pass. The last year digit would make it 8000, over 4096, so it opens
  // the second pass. The dots have one value and are skipped.
  for (int pos : positions) {
    if (card[size_t(pos)] <= 1) continue;
    if (passes.empty() || product * card[size_t(pos)] > kMaxBuckets) {
      passes.emplace_back();
      product = 1;
    }
    // Positions arrive least significant first, so each goes in front; the digit is then built
    // with the most significant position first.
    passes.back().insert(passes.back().begin(), pos);
    product *= card[size_t(pos)];
  }
  std::vector<uint32_t> bucket(kMaxBuckets + 1);
  std::vector<uint16_t> digit(n);
  for (const auto& pass : passes) {
    std::fill(bucket.begin(), bucket.end(), 0);
    for (size_t i = 0; i < n; ++i) {
      uint32_t d = 0;
      for (int pos : pass) d = d * card[size_t(pos)] + rank[size_t(pos)][byte_at(a[i], pos)];
      digit[i] = uint16_t(d);
      // Counts go one slot higher, so that after the running sum bucket[d] is where value d
      // starts. Counts of 2, 3 and 1 give starts of 0, 2 and 5. This is also why the vector has
      // one slot more than there are buckets.
      ++bucket[d + 1];
    }
    for (size_t v = 1; v < bucket.size(); ++v) bucket[v] += bucket[v - 1];
    // Items are placed in their present order, which makes the pass stable; later passes rely on
    // that to keep the order made by earlier ones.
    for (size_t i = 0; i < n; ++i) b[bucket[digit[i]]++] = a[i];
    a.swap(b);
  }
  // Out, in order, dropping repeats (the item tails are zero).
  sk->resize(n * size_t(kl));
  sr->resize(n);
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    const Item& e = a[i];
    // Comparing with the item just before is enough even if that one was dropped, since it had the
    // key of the last one kept. For a unique tag the lowest record number of a key survives,
    // because equal keys are in record order.
    if (out && std::memcmp(e.k, a[i - 1].k, W) == 0 && (unique || (*sr)[out - 1] == e.recno)) continue;
    std::memcpy(sk->data() + out * size_t(kl), e.k, size_t(kl));
    (*sr)[out] = e.recno;
    ++out;
  }
  sk->resize(out * size_t(kl));
  sr->resize(out);
}

// Picks the narrowest item that holds the key. Keys over 16 bytes are not copied around: an index
// is sorted by key and record, and the entries are then copied out once with the same rule for
// repeats.
void sorted_entries(const uint8_t* keys, const uint32_t* recnos, size_t n, int kl, bool unique,
                    std::vector<uint8_t>* sk, std::vector<uint32_t>* sr) {
  if (kl <= 8) return radix_entries<8>(keys, recnos, n, kl, unique, sk, sr);
  if (kl <= 12) return radix_entries<12>(keys, recnos, n, kl, unique, sk, sr);
  if (kl <= 16) return radix_entries<16>(keys, recnos, n, kl, unique, sk, sr);
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = uint32_t(i);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return compare_entry(keys + size_t(a) * kl, recnos[a], keys + size_t(b) * kl, recnos[b], kl) < 0;
  });
  sk->clear();
  sr->clear();
  sk->reserve(n * size_t(kl));
  sr->reserve(n);
  for (uint32_t i : order) {
    const uint8_t* k = keys + size_t(i) * kl;
    if (!sr->empty() && std::memcmp(sk->data() + sk->size() - size_t(kl), k, size_t(kl)) == 0 &&
        (unique || sr->back() == recnos[i]))
      continue;
    sk->insert(sk->end(), k, k + kl);
    sr->push_back(recnos[i]);
  }
}

}  // namespace

// Packs the separate keys end to end for build_tag_packed, after checking that each has the tag's
// length. The entries are released before the sort, so both copies are not in memory during it.
Status CdxImpl::build_tag(const TagInfo& tag, std::vector<CdxEntry> entries) {
  Status s = validate_tag_info(tag);
  if (!s.ok()) return s;
  const size_t kl = size_t(tag.key_length);
  std::string keys;
  keys.resize(entries.size() * kl);
  std::vector<uint32_t> recnos(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].key.size() != kl)
      return Status(Code::invalid_argument, "tag " + tag.name + ": a key of " + std::to_string(entries[i].key.size()) +
                                                " bytes, the tag has " + std::to_string(kl));
    std::memcpy(keys.data() + i * kl, entries[i].key.data(), kl);
    recnos[i] = entries[i].recno;
  }
  entries.clear();
  entries.shrink_to_fit();
  return build_tag_packed(tag, keys, std::move(recnos));
}

// Takes the keys end to end, with key i belonging to record recnos[i], in any order. They are
// sorted and freed of repeats here, because build_sorted relies on rising order. `descending`
// plays no part in the sort; it is only stored in the header.
Status CdxImpl::build_tag_packed(const TagInfo& tag, std::string_view keys, std::vector<uint32_t> recnos) {
  Status s = validate_tag_info(tag);
  if (!s.ok()) return s;
  const size_t kl = size_t(tag.key_length);
  if (keys.size() != recnos.size() * kl)
    return Status(Code::invalid_argument, "tag " + tag.name + ": " + std::to_string(keys.size()) + " key bytes for " +
                                              std::to_string(recnos.size()) + " records of " + std::to_string(kl) + " bytes");
  // insert refuses record number 0 as well, so neither way into a tag stores it.
  for (uint32_t r : recnos)
    if (r == 0) return Status(Code::invalid_argument, "tag " + tag.name + ": record number 0");
  const uint8_t* kb = reinterpret_cast<const uint8_t*>(keys.data());
  std::vector<uint8_t> sk;
  std::vector<uint32_t> sr;
  sorted_entries(kb, recnos.data(), recnos.size(), int(kl), tag.unique, &sk, &sr);
  recnos.clear();
  recnos.shrink_to_fit();
  return build_sorted(tag, sk.data(), sr.data(), sr.size());
}

// The full page list is gathered before the first page is freed, since finding the pages means
// reading nodes. If the tree cannot be read, the list is empty, nothing is freed and the result is
// still success.
Status CdxImpl::free_tree(TagState& t, uint32_t root) {
  std::vector<uint32_t> pages = tree_pages(t, root);
  for (uint32_t p : pages) {
    Status s = free_page(t, p);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

std::vector<uint32_t> CdxImpl::tree_pages(TagState& t, uint32_t root) {
  // A tree that does not read cleanly keeps its pages (they might belong
  // to something else): the list is then empty.
  std::vector<uint32_t> pages;
  std::unordered_set<uint32_t> seen;
  std::vector<uint32_t> todo{root};
  while (!todo.empty()) {
    uint32_t off = todo.back();
    todo.pop_back();
    // In a sound tree each page is reached once. A second visit means a loop or a shared page, so
    // the list is given up.
    if (!seen.insert(off).second) return {};
    auto n = node(t, off);
    if (!n.ok()) return {};
    pages.push_back(off);
    for (uint32_t c : (*n)->children) todo.push_back(c);
    if (pages.size() > file_size_ / kPageSize) return {};
  }
  return pages;
}

// Builds the tree from the bottom in one pass over sorted entries: leaves are filled from left to
// right, and each finished node is handed to the level above. Pages are encoded and written at the
// end, followed by the tag's header. An existing tag of the same name is replaced, and a new one
// is entered in the directory last.
Status CdxImpl::build_sorted(const TagInfo& info_in, const uint8_t* keys, const uint32_t* recnos, size_t count) {
  TagInfo info = info_in;
  info.name = upper_ascii(info.name);
  const int kl = info.key_length;
  const uint8_t pad = info.key_type == 'C' ? ' ' : 0;

  std::shared_ptr<TagState> t;
  int existing = find_tag(info.name);
  Status s;
  if (existing >= 0) {
    // The old tree's pages take the new one, the lowest first.
    t = tags_[size_t(existing)];
    reuse_ = tree_pages(*t, t->root);
    // Sorted from high to low because alloc_page takes from the back; the lowest offset is thus
    // used first.
    std::sort(reuse_.begin(), reuse_.end(), std::greater<uint32_t>());
    t->cache.clear();
  } else {
    t = std::make_shared<TagState>();
    auto h = alloc_header();
    if (!h.ok()) return h.status();
    t->header = *h;
  }
  t->info = info;
  t->pad = pad;
  ++generation_;

  uint32_t max_rec = 0;
  // The leaf layout depends on the largest record number, so it has to be known before the first
  // leaf is packed.
  for (size_t i = 0; i < count; ++i) max_rec = std::max(max_rec, recnos[i]);
  const LeafLayout lay = leaf_layout(kl, max_rec);
  const int cap = interior_capacity(kl);

  std::vector<std::shared_ptr<Node>> built;
  std::vector<std::shared_ptr<Node>> cur;  // the open node of each level, leaves first
  Status err;
  auto new_node = [&](bool leaf) -> std::shared_ptr<Node> {
    auto off = alloc_page();
    if (!off.ok()) {
      err = off.status();
      return nullptr;
    }
    auto n = std::make_shared<Node>();
    n->offset = *off;
    n->attr = leaf ? kAttrLeaf : 0;
    n->key_length = kl;
    n->pad = pad;
    n->min_entry_bytes = lay.entry_bytes;
    built.push_back(n);
    return n;
  };
  // Hands a finished node to its parent level, opening nodes as needed.
  // The child is taken by value: opening a level may move `cur`.
  std::function<bool(size_t, std::shared_ptr<Node>)> add_to_parent =
      [&](size_t level, std::shared_ptr<Node> child) -> bool {
    if (cur.size() <= level) {
      auto p = new_node(false);
      if (!p) return false;
      cur.push_back(p);
    } else if (cur[level]->count() >= cap) {
      auto next = new_node(false);
      if (!next) return false;
      cur[level]->right = next->offset;
      next->left = cur[level]->offset;
      if (!add_to_parent(level + 1, cur[level])) return false;
      cur[level] = next;
    }
    Node& p = *cur[level];
    insert_entry(p, p.count(), child->key(child->count() - 1), child->recnos.back(), child->offset);
    return true;
  };

  auto leaf = new_node(true);
  if (!leaf) return fail(err);
  cur.push_back(leaf);
  // The open leaf holds entries [first, i); its keys are copied in once it
  // is full.
  size_t first = 0;
  std::vector<uint8_t> dups(count), trails(count);
  // Gives a leaf its entries together with the counts from the loop below, so they need not be
  // worked out again. An empty range is allowed and yields an empty leaf.
  auto fill = [&](Node& n, size_t from, size_t to) {
    n.keys.assign(keys + from * size_t(kl), keys + to * size_t(kl));
    n.recnos.assign(recnos + from, recnos + to);
    n.dups.assign(dups.begin() + long(from), dups.begin() + long(to));
    n.trails.assign(trails.begin() + long(from), trails.begin() + long(to));
    if (!n.dups.empty()) n.dups[0] = 0;
    n.packed_known = true;
    n.page_valid = false;
  };
  int used = kLeafHeader;
  const uint8_t* prev = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* k = keys + i * size_t(kl);
    int trail = trailing(k, kl, pad);
    int dup = 0;
    if (prev)
      while (dup < kl - trail && prev[dup] == k[dup]) ++dup;
    // An entry costs its fixed part plus the key bytes neither shared with the key before nor
    // trailing padding. For 10-byte keys, "SMITH" after "SMIT" has 5 trailing blanks and 4 shared
    // bytes, so 1 key byte is stored.
    int cost = lay.entry_bytes + kl - trail - dup;
    // Entry i does not fit, so the leaf closes with [first, i) and i opens the next. Filling must
    // come before add_to_parent, which reads the leaf's last key. In the new leaf nothing is
    // shared with a predecessor, so the cost is counted again without `dup`.
    if (used + cost > int(kPageSize)) {
      fill(*cur[0], first, i);
      first = i;
      auto next = new_node(true);
      if (!next) return fail(err);
      cur[0]->right = next->offset;
      next->left = cur[0]->offset;
      if (!add_to_parent(1, cur[0])) return fail(err);
      cur[0] = next;
      used = kLeafHeader;
      cost = lay.entry_bytes + kl - trail;
    }
    used += cost;
    dups[i] = uint8_t(i == first ? 0 : dup);
    trails[i] = uint8_t(trail);
    prev = k;
  }
  fill(*cur[0], first, count);
  // Hands up the node still open on each level, lowest first, since a parent needs all its
  // children before it is handed up itself. The size is read again each time because a full parent
  // can add a level. With a single leaf the loop does nothing and that leaf is the root.
  for (size_t level = 0; level + 1 < cur.size(); ++level)
    if (!add_to_parent(level + 1, cur[level])) return fail(err);
  cur.back()->attr |= kAttrRoot;
  t->root = cur.back()->offset;
  // Old pages the new tree did not need go to the free list.
  std::vector<uint32_t> spare;
  spare.swap(reuse_);
  for (uint32_t p : spare) {
    s = free_page(*t, p);
    if (!s.ok()) return fail(s);
  }

  // Write: pages in offset order, runs of neighbours in one go.
  std::sort(built.begin(), built.end(), [](auto& a, auto& b) { return a->offset < b->offset; });
  std::vector<uint8_t> run;
  uint32_t run_start = 0;
  auto write_run = [&]() -> Status {
    if (run.empty()) return Status::Ok();
    Status w = file_->write_at(run_start, run.data(), run.size());
    run.clear();
    return w;
  };
  for (auto& n : built) {
    // A gap in the offsets ends the run. Pages at 2048 and 2560 go out in one write; a next page
    // at 4096 starts another.
    if (!run.empty() && run_start + run.size() != n->offset) {
      s = write_run();
      if (!s.ok()) return fail(s);
    }
    if (run.empty()) run_start = n->offset;
    size_t at = run.size();
    run.resize(at + kPageSize);
    if (!encode_node(*n, pad, run.data() + at))
      return fail(Status(Code::invalid_argument, "tag " + info.name + ": keys too long for a page"));
    t->cache.put(n->offset, n);
  }
  s = write_run();
  if (!s.ok()) return fail(s);
  s = write_tag_header(*t);
  if (!s.ok()) return fail(s);
  t->root_dirty = false;

  // The directory entry goes in only after the tree and header have been written, so it points at
  // a finished tag. An existing tag keeps its header offset, and its entry stays as it is.
  if (existing < 0) {
    tags_.push_back(t);
    std::string dk = directory_key(info.name);
    s = tree_insert(*dir_, dk, t->header);
    if (!s.ok()) return s;
  }
  return done();
}

// Frees the tree and the header, then removes the directory entry. free_page only queues its work,
// so the blank pages are not written before tree_remove has taken the entry out of the directory.
Status CdxImpl::remove_tag(std::string_view name) {
  int i = find_tag(name);
  if (i < 0) return Status(Code::not_found, file_name() + ": no tag " + std::string(name));
  std::shared_ptr<TagState> t = tags_[size_t(i)];
  Status s = free_tree(*t, t->root);
  // The header covers two pages, which go on the free list one by one. The upper one goes first,
  // so the lower is the first to be handed out again.
  if (s.ok()) s = free_page(*t, t->header + kPageSize);
  if (s.ok()) s = free_page(*t, t->header);
  if (s.ok()) s = tree_remove(*dir_, directory_key(t->info.name), t->header);
  if (!s.ok()) return fail(s);
  t->gone = true;
  t->cache.clear();
  tags_.erase(tags_.begin() + i);
  ++generation_;
  return done();
}

}  // namespace cdx

// Makes an index without tags: a header at offset 0 that describes the directory and, right behind
// it, an empty root page. Whatever the file held before is lost through the truncate. The result
// is then opened like any existing index.
Result<std::unique_ptr<CdxFile>> CdxFile::create(File* file) {
  using namespace cdx;
  uint8_t buf[kHeaderSize + kPageSize] = {};
  // The fields lie where write_tag_header puts them for a tag, as the directory is a tree of the
  // same kind. Its root is the page that follows the header.
  put32(buf, kHeaderSize);
  put16(buf + 12, kDirectoryKeyLength);
  buf[14] = 0xE0;
  buf[15] = 0x01;
  buf[17] = 0x04;
  buf[19] = 0x02;
  // The directory has no key or FOR expression, so each length is 1, for the closing NUL alone.
  put16(buf + 504, 1);
  put16(buf + 506, 1);
  put16(buf + 510, 1);
  Node root;
  root.key_length = kDirectoryKeyLength;
  encode_node(root, ' ', buf + kHeaderSize);
  Status s = file->truncate(0);
  if (s.ok()) s = file->write_at(0, buf, sizeof buf);
  if (!s.ok()) return s;
  return open(file);
}

}  // namespace xbase
