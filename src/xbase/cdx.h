// Compound index files (.cdx): the compact format with its tag directory.
//
// A CdxFile owns the pages of one .cdx through the File seam. It knows the
// tags (name, key and FOR expression, direction, uniqueness), walks a tag in
// either direction, seeks a key prefix, and keeps tags up to date key by key
// (insert and remove) or builds a tag from scratch from sorted keys.
// The byte layout is written down in doc/cdx_format.md.
//
// Key types: the file does not say whether a tag's keys are text or numbers,
// yet the pad byte stripped from key ends depends on it (blank for text,
// zero for numbers, dates and logicals). Open with the table's fields, or
// call set_key_type() for each tag, before reading a non-text tag.
//
// Locks are the caller's: take the .cdx lock around every change, call
// refresh() after taking it in shared use, note_change() before letting go.
//
// Direction: a descending tag is stored in ascending order and walked from
// the right; TagWalker hides that, so first() of a descending tag is the
// greatest key.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io.h"
#include "schema.h"
#include "status.h"

namespace xbase {

struct CdxEntry {
  std::string key;  // key_length bytes
  uint32_t recno = 0;
};

class CdxFile {
 public:
  // Reads the header and tag directory; pages are read on demand.
  static Result<std::unique_ptr<CdxFile>> open(File* file);
  // The same, and the tags' key types (and TagInfo::key_type) come from
  // compiling their key expressions over `fields`; a tag whose expression
  // does not compile stays a text tag.
  static Result<std::unique_ptr<CdxFile>> open(File* file, const std::vector<Field>& fields);
  // Writes an empty index (header and empty directory) into file.
  static Result<std::unique_ptr<CdxFile>> create(File* file);
  virtual ~CdxFile() = default;

  virtual std::vector<TagInfo> tags() const = 0;  // in creation order
  virtual int find_tag(std::string_view name) const = 0;  // -1 when missing
  // 'C', 'N', 'D' or 'L': sets the pad byte of the tag's keys.
  virtual Status set_key_type(int tag, char type) = 0;

  // Builds a tag from entries (any order; sorted here), replacing a tag of
  // the same name.
  // A unique tag keeps the lowest record number of each key. TagInfo's
  // name, key, for_expr, descending, unique, key_type and key_length are
  // used; every key must be key_length bytes.
  virtual Status build_tag(const TagInfo& tag, std::vector<CdxEntry> entries) = 0;
  // The same with the keys back to back (recnos.size() * key_length bytes):
  // the fast way for large tables.
  virtual Status build_tag_packed(const TagInfo& tag, std::string_view keys, std::vector<uint32_t> recnos) = 0;
  virtual Status remove_tag(std::string_view name) = 0;
  // insert: a key already in a unique tag is left as it is (Ok, nothing
  // added); the same (key, recno) twice is Code::exists. remove: an entry
  // that is not there is Code::not_found. Keys are key_length bytes.
  virtual Status insert(int tag, std::string_view key, uint32_t recno) = 0;
  virtual Status remove(int tag, std::string_view key, uint32_t recno) = 0;

  // Shared access: another process may have changed the file since the last
  // call; the change counter at offset 8 tells, and cached pages are dropped.
  virtual Status refresh() = 0;
  // After a change made while the table is shared: bump the change counter.
  virtual Status note_change() = 0;
  // Moves on with every change this process makes and every reload after
  // another process's change: what was read from the index under one value
  // holds while it stands.
  virtual uint64_t generation() const = 0;
  // The change counter as the file holds it now (one small read, or a
  // memory read where the header is mapped).
  virtual Result<uint32_t> change_counter() = 0;

  // Shared reading without the .cdx lock. begin_unlocked_read() reads the
  // change counter (one small read, no lock) and is true when it is still
  // the one the cached pages were read under: they are then the index as it
  // stands (or as it stood just before a change another process is still
  // making), and walkers may use them without the lock. The first page that
  // has to come from the file calls take_lock() first and checks the
  // counter again under the lock; when it moved, that walker call fails
  // with Code::locked and unlocked_read_stale() is true: refresh() (the lock
  // is held now) and make the call again. end_unlocked_read() ends it.
  // False (nothing changes) when the file has pages not yet written.
  virtual Result<bool> begin_unlocked_read(std::function<Status()> take_lock) {
    (void)take_lock;
    return false;
  }
  virtual void end_unlocked_read() {}
  virtual bool unlocked_read_stale() const { return false; }

  // Every change is written to the file before the call returns. For bulk
  // work on an exclusively opened table (packing, importing, appending many
  // rows) set_write_back(true) keeps changed pages in memory until flush(),
  // refresh(), note_change(), check(), set_write_back(false) or the end of
  // the CdxFile: far fewer writes, but the file is behind until then.
  virtual Status flush() = 0;
  virtual Status set_write_back(bool on) = 0;

  // Structure check of every page and every tag (used by `xbtool check`):
  // Ok when all is well, otherwise Code::corrupt with each problem as a
  // line in *problems.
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
    // First entry, in the tag's direction, after every entry whose key
    // begins with prefix (not valid() when there is none): the end of the
    // prefix's range, from where prev() is its last entry.
    virtual Status seek_past(std::string_view prefix) = 0;
    // Positions on exactly this entry (used to keep the row when the
    // cursor's order changes); not valid() when it is not there.
    // A seek that finds nothing leaves the walker not valid() and is Ok;
    // errors are Code::corrupt / io_error. After a change to the file (ours
    // or, seen at refresh(), another program's) the walker finds its entry
    // again at its next move.
    virtual Status seek_entry(std::string_view key, uint32_t recno) = 0;
    virtual bool valid() const = 0;
    virtual const std::string& key() const = 0;
    virtual uint32_t recno() const = 0;
  };
  virtual std::unique_ptr<Walker> walker(int tag) = 0;
};

}  // namespace xbase
