// The structure check: every page of every tag read from the file (not
// from the cache), its layout, the order of its keys, the parents' copies of
// their children's last keys, the sibling chains, and the free-page list.
#include <cstring>
#include <map>
#include <unordered_map>

#include "cdx_impl.h"
#include "expr.h"

namespace xbase::cdx {

namespace {

// Checks the index as it stands in the file and gathers each fault as a line of text. check()
// brings the file up to date, claims the header pages, runs check_tag() on the directory and on
// each tag, and then follows the free list. All of them share the owner map, which shows a page
// held by two trees or a free page still in use. In check_tag() damage is noted and the walk goes
// on with the next page, but a read failure of another kind ends the whole check with that status.
constexpr size_t kMaxProblems = 200;

struct Checker {
  CdxImpl& file;
  std::vector<std::string>& problems;
  std::unordered_map<uint32_t, std::string> owner;  // page -> tag that holds it
  bool io_failed = false;
  Status io_status;

  // After 200 lines one closing note is added; the size is then 201 and neither branch matches
  // again.
  void problem(const std::string& p) {
    if (problems.size() < kMaxProblems) problems.push_back(p);
    else if (problems.size() == kMaxProblems) problems.push_back("(more problems not listed)");
  }

  // Remembers, for one depth, the page visited last and the right sibling it names, so the next
  // page at that depth can be checked against both.
  struct LevelState {
    uint32_t last = kNoPage;  // the previous node met on this level
    uint32_t last_right = kNoPage;
  };

  // Walks the tree with its own stack, parents first and children from left to right. That order
  // is what lets prev_key and levels compare each page with its true neighbour, so it must be
  // kept.
  void check_tag(const TagState& t) {
    const std::string name = t.directory ? std::string("tag directory") : "tag " + t.info.name;
    const int kl = t.info.key_length;
    std::vector<LevelState> levels;
    int leaf_depth = -1;
    std::string prev_key;
    uint32_t prev_rec = 0;
    bool have_prev = false;

    struct Item {
      uint32_t offset;
      int depth;
      std::string last_key;  // what the parent says this subtree ends with
      uint32_t last_rec;
      bool has_parent;
    };
    std::vector<Item> stack{{t.root, 0, {}, 0, false}};
    while (!stack.empty()) {
      Item it = stack.back();
      stack.pop_back();
      std::string where = name + ", page " + hex_offset(it.offset);
      // A page already claimed is not entered again. This also ends loops, since a child pointing
      // back to an ancestor finds that page taken.
      auto [pos, fresh] = owner.emplace(it.offset, name);
      if (!fresh) {
        problem(where + ": also used by " + pos->second);
        continue;
      }
      if (it.depth >= kMaxDepth) {
        problem(where + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
        continue;
      }
      uint8_t page[kPageSize];
      Status s = file.read_page(it.offset, page);
      if (!s.ok()) {
        // Corrupt here means a page past the end or cut short, which is a finding. Any other code
        // means the file could not be read, so nothing more can be said about it.
        if (s.code() != Code::corrupt) {
          io_failed = true;
          io_status = s;
          return;
        }
        problem(where + ": " + s.message());
        continue;
      }
      Node n;
      s = decode_node(page, it.offset, kl, t.pad, &n);
      if (!s.ok()) {
        problem(name + ": " + s.message());
        continue;
      }
      bool is_root = it.depth == 0;
      if (n.root() != is_root)
        problem(where + (is_root ? ": the root is not marked as root" : ": marked as root below the root"));
      // An empty root passes this test, because a tag may have no entries.
      if (!is_root && n.count() == 0) problem(where + ": no entries");
      if (n.leaf()) {
        if (leaf_depth < 0) leaf_depth = it.depth;
        else if (leaf_depth != it.depth) problem(where + ": leaves at different depths");
      } else if (n.count() > interior_capacity(kl)) {
        problem(where + ": too many entries");
      }
      if (size_t(it.depth) >= levels.size()) levels.resize(size_t(it.depth) + 1);
      LevelState& lv = levels[size_t(it.depth)];
      // Both directions of the chain are checked: this page must name the previous one as its left
      // sibling, and that one must name this page as its right. A page skipped above never gets
      // into levels, so its neighbours are reported as well.
      if (n.left != lv.last) problem(where + ": left sibling " + hex_offset(n.left) + ", expected " + hex_offset(lv.last));
      if (lv.last != kNoPage && lv.last_right != it.offset)
        problem(name + ", page " + hex_offset(lv.last) + ": right sibling " + hex_offset(lv.last_right) + ", expected " +
                hex_offset(it.offset));
      lv.last = it.offset;
      lv.last_right = n.right;

      // Equal entries count as out of order too, since the same key and record number may not
      // occur twice. The loop stops at the first pair, giving one line per page.
      for (int i = 1; i < n.count(); ++i)
        if (compare_entry(n.key(i - 1), n.recnos[size_t(i - 1)], n.key(i), n.recnos[size_t(i)], kl) >= 0) {
          problem(where + ": entries " + std::to_string(i - 1) + " and " + std::to_string(i) + " out of order");
          break;
        }
      // Searches choose a child by the parent's copy of its last entry, so a copy that differs in
      // key or record number would send them to the wrong page.
      if (it.has_parent && n.count() > 0) {
        int last = n.count() - 1;
        if (std::memcmp(n.key(last), it.last_key.data(), size_t(kl)) != 0 || n.recnos[size_t(last)] != it.last_rec)
          problem(where + ": its parent's entry does not hold its last key");
      }
      if (n.leaf()) {
        for (int i = 0; i < n.count(); ++i) {
          if (n.recnos[size_t(i)] == 0) problem(where + ": record number 0");
          // prev_key carries over from one leaf to the next, so this finds disorder across page
          // boundaries that the test within a page cannot see.
          if (have_prev) {
            int c = std::memcmp(prev_key.data(), n.key(i), size_t(kl));
            if (c > 0 || (c == 0 && prev_rec >= n.recnos[size_t(i)])) {
              problem(where + ": entry " + std::to_string(i) + " sorts before the entry ahead of it");
            } else if (c == 0 && t.info.unique && !t.directory) {
              problem(where + ": a key repeated in a unique tag");
            }
          }
          prev_key.assign(reinterpret_cast<const char*>(n.key(i)), size_t(kl));
          prev_rec = n.recnos[size_t(i)];
          have_prev = true;
        }
        // Bytes the page's own entries take, as the page compressed them.
        int stored = 0;
        // Leading bytes shared with the entry before and trailing pad bytes are not stored. A
        // 10-byte key with 3 shared and 4 trailing bytes takes up 3.
        for (int i = 0; i < n.count(); ++i) stored += kl - n.dups[size_t(i)] - n.trails[size_t(i)];
        // What remains after the page header, the entry table and the key bytes: 20 entries of 3
        // bytes and 40 key bytes use up 100 besides the header.
        uint16_t actual_free = uint16_t(int(kPageSize) - kLeafHeader - n.count() * n.stored_layout.entry_bytes - stored);
        if (actual_free != n.stored_free)
          problem(where + ": free byte count " + std::to_string(n.stored_free) + ", the page has " +
                  std::to_string(actual_free));
      } else {
        // Pushed from last to first, so that the leftmost child is taken off the stack next.
        for (int i = n.count() - 1; i >= 0; --i)
          stack.push_back({n.children[size_t(i)], it.depth + 1,
                           std::string(reinterpret_cast<const char*>(n.key(i)), size_t(kl)), n.recnos[size_t(i)], true});
      }
      if (owner.size() > file.page_budget()) {
        problem(name + ": more pages than the file holds");
        return;
      }
    }
    // The loop above checks a right sibling only when a next page turns up, so the last page of
    // each level is checked here.
    for (size_t d = 0; d < levels.size(); ++d)
      if (levels[d].last != kNoPage && levels[d].last_right != kNoPage)
        problem(name + ", page " + hex_offset(levels[d].last) + ": the last page of its level has a right sibling " +
                hex_offset(levels[d].last_right));
  }
};

}  // namespace

Status CdxImpl::check(std::vector<std::string>* problems_out) {
  std::vector<std::string> local;
  std::vector<std::string>& problems = problems_out ? *problems_out : local;
  problems.clear();
  {
    // Start from what the file says now.
    Status s = refresh();
    // refresh() has also written out any waiting pages, so the reads below see the current state.
    // If the directory itself is corrupt there is no reliable tag list to go through, and that
    // single problem is the result.
    if (!s.ok() && s.code() != Code::corrupt) return s;
    if (!s.ok()) {
      problems.push_back(s.message());
      return Status(Code::corrupt, file_name() + ": " + s.message());
    }
  }
  Checker c{*this, problems, {}, false, {}};
  // The file header takes up two pages. Claiming both beforehand, like those of the tag headers,
  // exposes a tree or free list that runs into them.
  c.owner.emplace(0, "the file header");
  c.owner.emplace(kPageSize, "the file header");
  for (auto& t : tags_) {
    c.owner.emplace(t->header, "header of tag " + t->info.name);
    c.owner.emplace(t->header + kPageSize, "header of tag " + t->info.name);
  }
  c.check_tag(*dir_);
  if (c.io_failed) return c.io_status;
  std::map<std::string, int> names;
  for (auto& t : tags_) {
    // Compared with 2 exactly, so a name listed three times is still reported once.
    if (++names[t->info.name] == 2) c.problem("tag " + t->info.name + " is listed twice");
    if (have_fields_) {
      auto e = Expression::compile(t->info.key, fields_);
      if (!e.ok()) {
        c.problem("tag " + t->info.name + ": " + e.status().message());
      } else if (e->length() != t->info.key_length) {
        c.problem("tag " + t->info.name + ": the key expression gives " + std::to_string(e->length()) +
                  " bytes, the tag holds " + std::to_string(t->info.key_length));
      }
      if (!t->info.for_expr.empty()) {
        auto f = Expression::compile(t->info.for_expr, fields_);
        if (!f.ok()) c.problem("tag " + t->info.name + ": " + f.status().message());
        else if (f->type() != 'L') c.problem("tag " + t->info.name + ": the FOR condition is not logical");
      }
    }
    c.check_tag(*t);
    if (c.io_failed) return c.io_status;
  }
  // The free list: pages nobody uses, zero but for the link.
  uint32_t off = free_head_;
  std::unordered_map<uint32_t, bool> free_seen;
  while (off != 0) {
    std::string where = "free page " + hex_offset(off);
    // Free pages are not entered in owner, so a loop in the list needs its own record of pages
    // seen.
    if (!free_seen.emplace(off, true).second) {
      c.problem(where + ": the free list loops");
      break;
    }
    if (off % kPageSize != 0 || off < kHeaderSize || uint64_t(off) + kPageSize > file_size_) {
      c.problem(where + ": not a page of the file");
      break;
    }
    // Can be relied on only once all trees have been walked, which is why the free list comes
    // last.
    auto used = c.owner.find(off);
    if (used != c.owner.end()) {
      c.problem(where + ": in use by " + used->second);
      break;
    }
    uint8_t page[kPageSize];
    Status s = read_page(off, page);
    if (!s.ok()) {
      c.problem(where + ": " + s.message());
      break;
    }
    // The first four bytes hold the link to the next free page, so the test for zeros starts at
    // byte 4. A link of 0 ends the list.
    for (uint32_t i = 4; i < kPageSize; ++i)
      if (page[i]) {
        c.problem(where + ": not blank");
        break;
      }
    off = get32(page);
  }
  if (problems.empty()) return Status::Ok();
  return Status(Code::corrupt, file_name() + ": " + std::to_string(problems.size()) + " problem(s), the first: " +
                                   problems.front());
}

}  // namespace xbase::cdx
