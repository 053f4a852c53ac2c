// Compound index files (.cdx): the compact format with its tag directory.
//
// A CdxFile owns the pages of one .cdx through the File seam. It knows the
// tags (name, key and FOR expression, direction, uniqueness), walks a tag in
// either direction, seeks a key prefix, and keeps tags up to date key by key
// (insert and remove) or builds a tag from scratch from sorted keys.
// The byte layout is written down in FORMATS.md.
//
// Direction: a descending tag is stored in ascending order and walked from
// the right; TagWalker hides that, so first() of a descending tag is the
// greatest key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "schema.h"
#include "status.h"

namespace xb {

struct CdxEntry {
  std::string key;  // key_length bytes
  uint32_t recno = 0;
};

class CdxFile {
 public:
  // Reads the header and tag directory; pages are read on demand.
  static Result<std::unique_ptr<CdxFile>> open(File* file);
  // Writes an empty index (header and empty directory) into file.
  static Result<std::unique_ptr<CdxFile>> create(File* file);
  virtual ~CdxFile() = default;

  virtual std::vector<TagInfo> tags() const = 0;  // in creation order
  virtual int find_tag(std::string_view name) const = 0;  // -1 when missing

  // Builds a tag from entries (any order; sorted here), replacing a tag of
  // the same name.
  virtual Status build_tag(const TagInfo& tag, std::vector<CdxEntry> entries) = 0;
  virtual Status remove_tag(std::string_view name) = 0;
  virtual Status insert(int tag, std::string_view key, uint32_t recno) = 0;
  virtual Status remove(int tag, std::string_view key, uint32_t recno) = 0;

  // Shared access: another process may have changed the file since the last
  // call; the change counter at offset 8 tells, and cached pages are dropped.
  virtual Status refresh() = 0;
  // After a change made while the table is shared: bump the change counter.
  virtual Status note_change() = 0;

  // Structure check of every page and every tag (used by `xbtool check`).
  virtual Status check(std::vector<std::string>* problems) = 0;

  class Walker {
   public:
    virtual ~Walker() = default;
    // All in the tag's own direction.
    virtual Status first() = 0;
    virtual Status last() = 0;
    virtual Status next() = 0;
    virtual Status prev() = 0;
    // First entry, in the tag's direction, whose key begins with prefix.
    virtual Status seek(std::string_view prefix) = 0;
    // First entry, in the tag's direction, at or after key.
    virtual Status seek_nearest(std::string_view key) = 0;
    // Positions on exactly this entry (used to keep the row when the
    // cursor's order changes).
    virtual Status seek_entry(std::string_view key, uint32_t recno) = 0;
    virtual bool valid() const = 0;
    virtual const std::string& key() const = 0;
    virtual uint32_t recno() const = 0;
  };
  virtual std::unique_ptr<Walker> walker(int tag) = 0;
};

}  // namespace xb
