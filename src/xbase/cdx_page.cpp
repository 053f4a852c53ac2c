/*
 * Turns 512-byte index pages into Node objects and back, and patches a leaf's page in place when
 * one entry goes in or out. decode_node checks a page, expands its keys and keeps the raw bytes as
 * the node's page image. After a change to keys and recnos, pack_insert or pack_erase corrects the
 * dup and trail counts around the changed entry and then the image. If the image cannot be
 * patched, page_valid goes false and encode_page has to lay the leaf out afresh. The patch does
 * not write count or siblings, so finish_page must run before the image is used as a complete
 * page.
 */
#include "cdx_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace xbase::cdx {

std::string hex_offset(uint64_t off) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(off));
  return buf;
}

// Bits needed to hold v, 0 for 0. A key length of 10 gives 4, so a count from 0 to 10 fits in 4
// bits.
int bit_length(uint64_t v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Dup and trail counts can each reach key_length, so both get bit_length(key_length) bits, and the
// record number takes what is left, up to 32. With key length 10 they take 4 + 4 bits, and 3 bytes
// leave 16 for the record number. Record 65535 still fits; 65536 needs 17 bits, so entries go to 4
// bytes and rec_bits to 24.
LeafLayout leaf_layout(int key_length, uint32_t max_recno, int min_bytes) {
  LeafLayout l;
  l.dup_bits = l.trail_bits = bit_length(uint64_t(key_length));
  int need = std::max(1, bit_length(max_recno));
  int bytes = std::max(3, min_bytes);
  while (bytes < 8 && bytes * 8 - 2 * l.dup_bits < need) ++bytes;
  l.entry_bytes = bytes;
  l.rec_bits = std::min(32, bytes * 8 - 2 * l.dup_bits);
  return l;
}

int trailing(const uint8_t* key, int length, uint8_t pad) {
  int t = 0;
  // Eight copies of the pad byte, so whole words can be compared from the key's end. Only equality
  // is tested, so the machine's byte order does not matter.
  const uint64_t pads = 0x0101010101010101ull * pad;
  while (t + 8 <= length) {
    uint64_t w;
    std::memcpy(&w, key + length - t - 8, 8);
    if (w != pads) break;
    t += 8;
  }
  while (t < length && key[length - 1 - t] == pad) ++t;
  return t;
}

namespace {

Status bad(uint32_t offset, const std::string& what) {
  return Status(Code::corrupt, "page " + hex_offset(offset) + ": " + what);
}

// Shifting a 32-bit value by 32 is undefined in C++, so the full mask is a case of its own.
uint32_t low_mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u); }

// Shared prefix of key i with key i-1, never reaching into key i's pad.
int dup_of(const Node& n, int i, int trail) {
  if (i == 0) return 0;
  const uint8_t* a = n.key(i - 1);
  const uint8_t* b = n.key(i);
  // Stopping before the pad keeps dup + trail within key_length, so the stored length never goes
  // negative. For "aa  " after an equal "aa  ", trail is 2 and dup stops at 2, leaving 0 stored
  // bytes.
  int limit = n.key_length - trail;
  int d = 0;
  while (d + 8 <= limit) {
    uint64_t x, y;
    std::memcpy(&x, a + d, 8);
    std::memcpy(&y, b + d, 8);
    if (x != y) break;
    d += 8;
  }
  while (d < limit && a[d] == b[d]) ++d;
  return d;
}

}  // namespace

// Recomputes the counts of the whole leaf from its full keys. Only the counts are redone; the page
// image is left to encode_page. Counts fit a byte because key lengths end at kMaxKeyLength.
void pack_all(Node& n) {
  if (!n.leaf()) return;
  n.dups.resize(size_t(n.count()));
  n.trails.resize(size_t(n.count()));
  for (int i = 0; i < n.count(); ++i) {
    int t = trailing(n.key(i), n.key_length, n.pad);
    n.trails[size_t(i)] = uint8_t(t);
    n.dups[size_t(i)] = uint8_t(dup_of(n, i, t));
  }
  n.packed_known = true;
}

namespace {

void put_entry(Node& n, int i) {
  const LeafLayout& l = n.page_layout;
  // The record number sits in the low bits, then dup, then trail, written low byte first. With
  // 16/4/4 bits, record 5, dup 2 and trail 3 give 0x320005, stored as 05 00 32.
  uint64_t v = uint64_t(n.recnos[size_t(i)]) | (uint64_t(n.dups[size_t(i)]) << l.rec_bits) |
               (uint64_t(n.trails[size_t(i)]) << (l.rec_bits + l.dup_bits));
  uint8_t* e = n.page.data() + kLeafHeader + i * l.entry_bytes;
  for (int b = 0; b < l.entry_bytes; ++b) e[b] = uint8_t(v >> (8 * b));
}

// Tests entry i against the layout the page already has. A value too wide for it means every entry
// must change width, which a patch cannot do.
bool layout_holds(const Node& n, int i) {
  const LeafLayout& l = n.page_layout;
  return uint32_t(bit_length(n.recnos[size_t(i)])) <= uint32_t(l.rec_bits) && n.dups[size_t(i)] <= low_mask(l.dup_bits) &&
         n.trails[size_t(i)] <= low_mask(l.trail_bits);
}

int stored_of(const Node& n, int i) { return n.key_length - n.dups[size_t(i)] - n.trails[size_t(i)]; }

// Where the key bytes of entry i end (they run from the page end down).
int key_end(const Node& n, int i) {
  int end = int(kPageSize);
  for (int j = 0; j < i; ++j) end -= stored_of(n, j);
  return end;
}

// The entry now at i went in; the entry after it (if any) had
// next_old stored bytes before.
bool page_insert(Node& n, int i, int next_old) {
  // The count already includes the new entry, so entries_end below is where the entry table will
  // end after the insert.
  const int cnt = n.count();
  const bool has_next = i + 1 < cnt;
  if (!layout_holds(n, i) || (has_next && !layout_holds(n, i + 1))) return false;
  uint8_t* p = n.page.data();
  const int bpe = n.page_layout.entry_bytes;
  const int entries_end = kLeafHeader + cnt * bpe;
  const int end_i = key_end(n, i);
  const int s_new = stored_of(n, i);
  const int s_next = has_next ? stored_of(n, i + 1) : 0;
  const int delta = s_new + s_next - next_old;  // growth of the key area
  const int kp_old = n.page_kp;
  const int kp_new = kp_old - delta;
  // Nothing in the page has been changed up to here, but the caller still marks it invalid, since
  // it now lacks the new entry.
  if (kp_new < entries_end) return false;
  const int block_end = end_i - next_old;  // keys after the next one
  // Key bytes move before the entry table does. When the key area shrinks, the slot the table
  // grows into may still hold key bytes.
  std::memmove(p + kp_new, p + kp_old, size_t(block_end - kp_old));
  // The key area can shrink on an insert, because the next key may share pad bytes of the new one.
  // Putting "ab  " between "aa  " and "ab c" stores 1 byte for the new key and cuts the next from
  // 3 to 1, so delta is -1.
  if (delta < 0) std::memset(p + kp_old, 0, size_t(-delta));
  std::memcpy(p + end_i - s_new, n.key(i) + n.dups[size_t(i)], size_t(s_new));
  if (has_next) std::memcpy(p + end_i - s_new - s_next, n.key(i + 1) + n.dups[size_t(i + 1)], size_t(s_next));
  std::memmove(p + kLeafHeader + (i + 1) * bpe, p + kLeafHeader + i * bpe, size_t((cnt - 1 - i) * bpe));
  put_entry(n, i);
  if (has_next) put_entry(n, i + 1);
  n.page_kp = kp_new;
  put16(p + 12, uint16_t(kp_new - entries_end));
  return true;
}

// The entry at i went out (removed stored bytes); the entry after it, now
// at i, had next_old stored bytes.
bool page_erase(Node& n, int i, int removed, int next_old) {
  // The count no longer includes the removed entry, so entries_end is one entry lower than the
  // table still in the page.
  const int cnt = n.count();
  const bool has_next = i < cnt;
  if (has_next && !layout_holds(n, i)) return false;
  uint8_t* p = n.page.data();
  const int bpe = n.page_layout.entry_bytes;
  const int entries_end = kLeafHeader + cnt * bpe;
  const int end_i = key_end(n, i);
  const int s_next = has_next ? stored_of(n, i) : 0;
  // Low end of the old bytes of the removed key and the one after it. Everything from kp_old up to
  // here belongs to later keys and moves as one block.
  const int block_end_old = end_i - removed - next_old;
  const int block_end_new = end_i - s_next;
  const int kp_old = n.page_kp;
  const int kp_new = kp_old + (block_end_new - block_end_old);
  if (kp_new < entries_end) return false;
  // The entries first: when the next key grows (it shares less with its new
  // neighbour) the key bytes may move down into the slot the entry leaves.
  std::memmove(p + kLeafHeader + i * bpe, p + kLeafHeader + (i + 1) * bpe, size_t((cnt - i) * bpe));
  // The freed slot is cleared before the key bytes move, since they may come to lie in it.
  std::memset(p + entries_end, 0, size_t(bpe));
  std::memmove(p + kp_new, p + kp_old, size_t(block_end_old - kp_old));
  if (kp_new > kp_old) std::memset(p + kp_old, 0, size_t(kp_new - kp_old));
  if (has_next) std::memcpy(p + end_i - s_next, n.key(i) + n.dups[size_t(i)], size_t(s_next));
  if (has_next) put_entry(n, i);
  n.page_kp = kp_new;
  put16(p + 12, uint16_t(kp_new - entries_end));
  return true;
}

}  // namespace

bool encode_page(Node& n) {
  n.page_valid = encode_node(n, n.pad, n.page.data());
  if (n.page_valid && n.leaf()) {
    // encode_node takes the node as const and picks the layout itself, so the choice is read back
    // from the page. Later patches depend on page_layout and page_kp matching these bytes.
    const uint8_t* p = n.page.data();
    n.page_layout.rec_bits = p[20];
    n.page_layout.dup_bits = p[21];
    n.page_layout.trail_bits = p[22];
    n.page_layout.entry_bytes = p[23];
    // The free count is the gap between entry table and key bytes, so adding it to the table's end
    // gives the first key byte. With 100 entries of 3 bytes and 50 free, that is 24 + 300 + 50 =
    // 374.
    n.page_kp = kLeafHeader + n.count() * n.page_layout.entry_bytes + get16(p + 12);
  }
  return n.page_valid;
}

void finish_page(Node& n) {
  uint8_t* p = n.page.data();
  put16(p, n.attr);
  put16(p + 2, uint16_t(n.count()));
  put32(p + 4, n.left);
  put32(p + 8, n.right);
}

// The key and record number must already be in the node at i, while dups and trails still lack
// them; this call brings them level.
void pack_insert(Node& n, int i) {
  if (!n.leaf()) return;
  if (!n.packed_known) {
    // Without known counts the image cannot be patched, and it no longer matches the keys.
    n.page_valid = false;
    return;
  }
  // The counts have not been shifted yet, so index i still describes the entry that now follows
  // the new one.
  int next_old = i < int(n.dups.size()) ? n.key_length - n.dups[size_t(i)] - n.trails[size_t(i)] : 0;
  int t = trailing(n.key(i), n.key_length, n.pad);
  n.trails.insert(n.trails.begin() + i, uint8_t(t));
  n.dups.insert(n.dups.begin() + i, uint8_t(dup_of(n, i, t)));
  // Only the following key has a new neighbour. Its own pad is unchanged, so its trail count
  // stays, and later entries keep both counts.
  if (i + 1 < n.count()) n.dups[size_t(i + 1)] = uint8_t(dup_of(n, i + 1, n.trails[size_t(i + 1)]));
  if (n.page_valid) n.page_valid = page_insert(n, i, next_old);
}

// The key and record number must already be gone from the node, while dups and trails still hold
// the removed entry. Its stored length and that of its successor are taken from them before they
// are erased.
void pack_erase(Node& n, int i) {
  if (!n.leaf()) return;
  if (!n.packed_known) {
    n.page_valid = false;
    return;
  }
  int removed = n.key_length - n.dups[size_t(i)] - n.trails[size_t(i)];
  int next_old = i + 1 < int(n.dups.size()) ? n.key_length - n.dups[size_t(i + 1)] - n.trails[size_t(i + 1)] : 0;
  n.trails.erase(n.trails.begin() + i);
  n.dups.erase(n.dups.begin() + i);
  if (i < n.count()) n.dups[size_t(i)] = uint8_t(dup_of(n, i, n.trails[size_t(i)]));
  if (n.page_valid) n.page_valid = page_erase(n, i, removed, next_old);
}

namespace {

// Copies of a few bytes, as most key pieces of a leaf are: a library call
// (or a string instruction) costs more than the bytes. Two overlapping
// fixed-size moves cover every length up to 16; source and target must not
// overlap.
inline void copy_short(uint8_t* d, const uint8_t* s, size_t n) {
  if (n > 16) {
    std::memcpy(d, s, n);
  } else if (n >= 8) {
    // Both words are loaded before either is stored. For n = 11 they cover bytes 0-7 and 3-10.
    uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    // First, middle and last byte cover lengths 1 to 3: n = 2 writes indexes 0, 1, 1 and n = 1
    // writes index 0 three times.
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

inline void fill_short(uint8_t* d, uint8_t v, size_t n) {
  if (n > 16) {
    std::memset(d, v, n);
  } else if (n >= 8) {
    uint64_t a = 0x0101010101010101ull * v;
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &a, 8);
  } else if (n >= 4) {
    uint32_t a = 0x01010101u * v;
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &a, 4);
  } else if (n > 0) {
    d[0] = v;
    d[n / 2] = v;
    d[n - 1] = v;
  }
}

}  // namespace

// The node is reset first and filled as the checks pass, so after an error it may be half filled
// and must not be used.
Status decode_node(const uint8_t* p, uint32_t offset, int key_length, uint8_t pad, Node* out) {
  Node& n = *out;
  n = Node();
  n.offset = offset;
  n.key_length = key_length;
  n.pad = pad;
  n.attr = get16(p);
  int count = get16(p + 2);
  n.left = get32(p + 4);
  n.right = get32(p + 8);
  if (n.attr > 3) return bad(offset, "unknown node attribute " + std::to_string(n.attr));
  if (key_length < 1 || key_length > kMaxKeyLength) return bad(offset, "bad key length");

  if (!n.leaf()) {
    if (count * (key_length + 8) > int(kPageSize - kInteriorHeader))
      return bad(offset, std::to_string(count) + " entries do not fit an interior node");
    n.keys.resize(size_t(count) * key_length);
    n.recnos.resize(count);
    n.children.resize(count);
    const uint8_t* e = p + kInteriorHeader;
    for (int i = 0; i < count; ++i, e += key_length + 8) {
      std::memcpy(n.keys.data() + size_t(i) * key_length, e, key_length);
      n.recnos[i] = get32be(e + key_length);
      n.children[i] = get32be(e + key_length + 4);
      // Children must start on a page boundary and lie past the first kHeaderSize bytes, which
      // also refuses a zero pointer.
      if (n.children[i] % kPageSize != 0 || n.children[i] < kHeaderSize)
        return bad(offset, "child pointer " + hex_offset(n.children[i]) + " is not a page");
    }
    return Status::Ok();
  }

  n.stored_free = get16(p + 12);
  uint32_t rec_mask = get32(p + 14);
  uint8_t dup_mask = p[18], trail_mask = p[19];
  LeafLayout& l = n.stored_layout;
  l.rec_bits = p[20];
  l.dup_bits = p[21];
  l.trail_bits = p[22];
  l.entry_bytes = p[23];
  // These limits come before any entry is read: an entry must fit the 64-bit value it is assembled
  // in, and the three fields must fit the entry.
  if (l.entry_bytes < 1 || l.entry_bytes > 8 || l.rec_bits > 32 || l.dup_bits > 8 || l.trail_bits > 8 ||
      l.rec_bits + l.dup_bits + l.trail_bits > l.entry_bytes * 8)
    return bad(offset, "leaf layout does not add up");
  if (rec_mask != low_mask(l.rec_bits) || dup_mask != low_mask(l.dup_bits) || trail_mask != low_mask(l.trail_bits))
    return bad(offset, "leaf masks do not match their bit counts");
  int entries_end = kLeafHeader + count * l.entry_bytes;
  if (entries_end > int(kPageSize)) return bad(offset, std::to_string(count) + " entries do not fit a leaf");
  n.min_entry_bytes = l.entry_bytes;

  n.keys.resize(size_t(count) * key_length);
  n.recnos.resize(count);
  n.dups.resize(size_t(count));
  n.trails.resize(size_t(count));
  n.packed_known = true;
  int kp = int(kPageSize);
  const uint8_t* e = p + kLeafHeader;
  for (int i = 0; i < count; ++i, e += l.entry_bytes) {
    uint64_t v = 0;
    for (int b = l.entry_bytes - 1; b >= 0; --b) v = (v << 8) | e[b];
    uint32_t rec = uint32_t(v & rec_mask);
    int dup = int((v >> l.rec_bits) & dup_mask);
    int trail = int((v >> (l.rec_bits + l.dup_bits)) & trail_mask);
    // The first key has no predecessor to copy from, and dup + trail above key_length would make
    // the stored length negative.
    if (dup + trail > key_length || (i == 0 && dup != 0))
      return bad(offset, "entry " + std::to_string(i) + " has impossible compression counts");
    int stored = key_length - dup - trail;
    kp -= stored;
    // Checked before the copy, so key bytes are read neither from the entry table nor from before
    // the page.
    if (kp < entries_end) return bad(offset, "key bytes run into the entries");
    uint8_t* k = n.keys.data() + size_t(i) * key_length;
    // The previous key is already expanded in full, so its head can be copied directly. For entry
    // 0 dup is 0 and nothing is read.
    copy_short(k, k - key_length, size_t(dup));
    copy_short(k + dup, p + kp, size_t(stored));
    fill_short(k + dup + stored, pad, size_t(trail));
    n.recnos[i] = rec;
    n.dups[size_t(i)] = uint8_t(dup);
    n.trails[size_t(i)] = uint8_t(trail);
  }
  // Keeping the raw page lets the first change after a read patch it instead of encoding the whole
  // leaf.
  std::memcpy(n.page.data(), p, kPageSize);
  n.page_layout = l;
  n.page_kp = kp;
  n.page_valid = true;
  return Status::Ok();
}

int leaf_bytes(const Node& n, uint8_t pad, const LeafLayout& layout) {
  int total = kLeafHeader + n.count() * layout.entry_bytes;
  // The stored counts were made with the node's own pad; for another pad byte they are worked out
  // again from the keys.
  if (n.packed_known && pad == n.pad) {
    for (int i = 0; i < n.count(); ++i) total += n.key_length - n.dups[size_t(i)] - n.trails[size_t(i)];
    return total;
  }
  for (int i = 0; i < n.count(); ++i) {
    int t = trailing(n.key(i), n.key_length, pad);
    total += n.key_length - t - dup_of(n, i, t);
  }
  return total;
}

// The largest record number sets the width for the whole leaf, so a single high one widens every
// entry.
LeafLayout layout_for(const Node& n) {
  uint32_t max_rec = 0;
  for (uint32_t r : n.recnos) max_rec = std::max(max_rec, r);
  return leaf_layout(n.key_length, max_rec, n.min_entry_bytes);
}

bool node_fits(const Node& n, uint8_t pad) {
  if (!n.leaf()) return n.count() <= interior_capacity(n.key_length);
  return leaf_bytes(n, pad, layout_for(n)) <= int(kPageSize);
}

bool encode_node(const Node& n, uint8_t pad, uint8_t* p) {
  std::memset(p, 0, kPageSize);
  put16(p, n.attr);
  put16(p + 2, uint16_t(n.count()));
  put32(p + 4, n.left);
  put32(p + 8, n.right);
  const int kl = n.key_length;
  if (!n.leaf()) {
    if (n.count() > interior_capacity(kl)) return false;
    uint8_t* e = p + kInteriorHeader;
    for (int i = 0; i < n.count(); ++i, e += kl + 8) {
      std::memcpy(e, n.key(i), kl);
      put32be(e + kl, n.recnos[i]);
      put32be(e + kl + 4, n.children[i]);
    }
    return true;
  }
  // Entries take at least 3 bytes, so more than 162 of them ((512 - 24) / 3) can be refused before
  // the record numbers are scanned.
  if (kLeafHeader + n.count() * 3 > int(kPageSize)) return false;
  LeafLayout l = layout_for(n);
  put32(p + 14, low_mask(l.rec_bits));
  p[18] = uint8_t(low_mask(l.dup_bits));
  p[19] = uint8_t(low_mask(l.trail_bits));
  p[20] = uint8_t(l.rec_bits);
  p[21] = uint8_t(l.dup_bits);
  p[22] = uint8_t(l.trail_bits);
  p[23] = uint8_t(l.entry_bytes);
  int kp = int(kPageSize);
  const int entries_end = kLeafHeader + n.count() * l.entry_bytes;
  if (entries_end > int(kPageSize)) return false;
  uint8_t* e = p + kLeafHeader;
  const bool known = n.packed_known && pad == n.pad;
  for (int i = 0; i < n.count(); ++i, e += l.entry_bytes) {
    int t = known ? n.trails[size_t(i)] : trailing(n.key(i), kl, pad);
    int d = known ? n.dups[size_t(i)] : dup_of(n, i, t);
    int stored = kl - d - t;
    kp -= stored;
    // Tested before the copy, so key bytes growing down from the page end cannot overwrite entries
    // already written.
    if (kp < entries_end) return false;
    std::memcpy(p + kp, n.key(i) + d, stored);
    uint64_t v = uint64_t(n.recnos[i]) | (uint64_t(d) << l.rec_bits) | (uint64_t(t) << (l.rec_bits + l.dup_bits));
    for (int b = 0; b < l.entry_bytes; ++b) e[b] = uint8_t(v >> (8 * b));
  }
  put16(p + 12, uint16_t(kp - entries_end));
  return true;
}

}  // namespace xbase::cdx
