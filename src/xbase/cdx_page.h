// Pages of a compact compound index: decoding and encoding of one 512-byte
// node, leaf or interior, with nothing else attached.
//
// A decoded node holds its keys in full (key_length bytes each, pad bytes
// restored), so the tree code never looks at compressed bytes. Decoding
// checks every count, bit width and offset against the page and reports
// Code::corrupt instead of reading outside it; encoding refuses a node that
// does not fit. The layout of each leaf is its own: a page whose record
// numbers need more bits uses wider entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace xbase::cdx {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;
constexpr int kMaxKeyLength = 240;
constexpr int kLeafHeader = 24;
constexpr int kInteriorHeader = 12;
constexpr int kDirectoryKeyLength = 10;

// Node attribute bits.
constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

// Bytes of a leaf entry and how its bits are shared out.
struct LeafLayout {
  int entry_bytes = 3;
  int rec_bits = 16;
  int dup_bits = 4;
  int trail_bits = 4;
};

int bit_length(uint64_t v);
// The narrowest layout (at least 3 bytes, at least min_bytes) for a key
// length whose record numbers go up to max_recno.
LeafLayout leaf_layout(int key_length, uint32_t max_recno, int min_bytes = 3);
// Entries an interior node holds.
inline int interior_capacity(int key_length) { return int((kPageSize - kInteriorHeader) / (key_length + 8)); }

struct Node {
  uint32_t offset = 0;
  uint16_t attr = kAttrLeaf | kAttrRoot;
  uint32_t left = kNoPage;
  uint32_t right = kNoPage;
  int key_length = 0;
  uint8_t pad = ' ';               // of the tag the page belongs to
  std::vector<uint8_t> keys;       // count() * key_length bytes
  std::vector<uint32_t> recnos;
  std::vector<uint32_t> children;  // interior nodes only, one per entry
  // Leaves: the entry width the page had when read (or that a build chose);
  // encoding never goes narrower, so a page keeps its layout unless it must
  // grow.
  int min_entry_bytes = 3;
  // Leaves: each key's shared head with the key before it and its stripped
  // pad, kept in step with the keys while packed_known (see pack_*), so that
  // writing a page does not compare every key again.
  std::vector<uint8_t> dups, trails;
  bool packed_known = false;
  // Leaves: the page as it will be written, kept up to date entry by entry
  // by pack_insert / pack_erase while the page's layout still holds (its
  // header fields are filled in at writing); page_kp is where its key
  // bytes begin.
  std::array<uint8_t, kPageSize> page{};
  bool page_valid = false;
  LeafLayout page_layout;
  int page_kp = int(kPageSize);
  bool queued = false;  // waiting to be written
  // As read from the page (leaves): for the structure check.
  uint16_t stored_free = 0;
  LeafLayout stored_layout;

  bool leaf() const { return (attr & kAttrLeaf) != 0; }
  bool root() const { return (attr & kAttrRoot) != 0; }
  int count() const { return int(recnos.size()); }
  const uint8_t* key(int i) const { return keys.data() + size_t(i) * size_t(key_length); }
  std::string_view key_view(int i) const {
    return {reinterpret_cast<const char*>(key(i)), size_t(key_length)};
  }
};

// Decodes the page at `offset` (its 512 bytes in `page`). pad is the byte
// stripped from key ends: blank for text keys, zero for the others.
Status decode_node(const uint8_t* page, uint32_t offset, int key_length, uint8_t pad, Node* out);

// Bytes a leaf needs with `layout` (header included).
int leaf_bytes(const Node& n, uint8_t pad, const LeafLayout& layout);
// The layout encode_node would use for a leaf.
LeafLayout layout_for(const Node& n);
// True when the node fits in one page.
bool node_fits(const Node& n, uint8_t pad);
// Writes the node into page (512 bytes); false (and the page unusable) when
// it does not fit.
bool encode_node(const Node& n, uint8_t pad, uint8_t* page);

// Encodes a leaf into its own page (and makes it valid); false when it does
// not fit. finish_page() puts the header fields (attribute, count,
// siblings) of the node into its page.
bool encode_page(Node& n);
void finish_page(Node& n);

// Keeping Node::dups / trails (and the leaf's page) in step: after the whole node changed, after
// an entry went in at i, after the entry at i went out.
void pack_all(Node& n);
void pack_insert(Node& n, int i);
void pack_erase(Node& n, int i);

// Pad bytes at the end of key (at most key.size()).
int trailing(const uint8_t* key, int length, uint8_t pad);

// Little- and big-endian helpers.
inline uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint32_t get32be(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void put32be(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

std::string hex_offset(uint64_t off);  // "0x1a00"

}  // namespace xbase::cdx
