// Tables and cursors: the table store as the screens see it.
//
// A Table is one open .dbf with its structural .cdx and its .fpt memo file.
// Within a process a file is opened once: opening the same path again hands
// back the same Table, so all cursors of the process share one descriptor per
// file (and with it the process's byte-range locks).
//
// A Cursor is a position over a Table with its own order (a tag or the
// stored order), its own filter and its own current row. Several cursors may
// run over one table. Every change is written to the files at once; a cursor
// sees other processes' appends and changes at its next move or read.
//
// Text is bytes: CP949 as stored, padded with blanks to the field's width.
// Conversion to screen text happens outside the store.
//
// Held exclusively, a table takes no locks and keeps its rows in a cache;
// shared, every change takes the byte-range locks of the FoxPro-family
// programs and moves the index's change counter, every move sees the file as
// it stands (through a mapping of it, or through blocks kept only while the
// change counter and the size stand still), and every read of the current
// row reads it afresh (doc/dbf_fpt_format.md).
//
// Semantics the screens rely on:
// - rows marked deleted are invisible to moves, filters and seeks unless
//   set_deleted_visible(true) is in force for the process;
// - seek(text) finds the first row in the order whose key begins with text;
//   when none does the cursor is past the last row (eof()), never on the
//   nearest one (that is seek_nearest, for the table browser);
// - text equality "as far as the right-hand text reaches": see text_equal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "schema.h"
#include "status.h"

namespace xbase {

// Process-wide: show rows marked deleted (the database check turns it on).
void set_deleted_visible(bool visible);
bool deleted_visible();

// True when `left` begins with `right` (a shorter right-hand text is equal
// to every text it begins with; a longer one never equals a shorter left).
bool text_equal(std::string_view left, std::string_view right);

// How long a change waits for another workstation's lock before it gives up
// with Code::locked (milliseconds, process-wide; 10 s unless set).
void set_lock_wait(int milliseconds);

enum class Share { shared, exclusive };

struct OpenOptions {
  Share share = Share::shared;
  bool read_only = false;
  // Maintenance, exclusive use only. without_index: the .cdx is not read
  // (a damaged one must not stop the open; delete_tags() then removes it
  // while the table is held). count_from_size: a header that counts more
  // rows than the file holds (a row torn by a crash or a full disk) is
  // taken at the file's count; header().header_count keeps the stored one,
  // and the next pack or reindex writes the count right and cuts the torn
  // row off.
  bool without_index = false;
  bool count_from_size = false;
};

class Table;
class Cursor;

// Creates a free table (version 0x30, code page 949). With tags, also the
// structural .cdx; with memo fields, the .fpt. Overwrites existing files
// (never those of a table another process has open: Code::locked). Fields
// are C, N and M; D L F I T Y B G V Q are taken too, so that the structure of
// any table can be copied (a '0' null-flags field in the list is left out
// and made anew when needed).
Status create_table(const std::string& dbf_path, const std::vector<FieldSpec>& fields,
                    const std::vector<TagSpec>& tags = {});

// Opens the table at dbf_path (".dbf" may be left off), with its structural
// .cdx when one exists and its memo file when it has memo fields. Fails with
// Code::locked when an exclusive open meets another process's open, or a
// shared open meets another's exclusive one; Code::corrupt for damaged files.
// A table whose tag expressions the store cannot evaluate opens read-only;
// read_only_reason() says why. Within the process an open table is handed
// back again (an exclusive open of a table this process holds shared is
// Code::locked: close it first). A missing memo file is Code::not_found.
// Paths are UTF-8.
Result<std::shared_ptr<Table>> open_table(const std::string& dbf_path, OpenOptions how = {});

struct RecordRef;

// The header bytes of an open table as stored (for maintenance screens).
struct TableHeader {
  uint8_t version = 0;
  uint8_t yy = 0, mm = 0, dd = 0;  // date of last update
  uint32_t header_count = 0;       // record count at offset 4
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  uint8_t flags = 0;     // byte 28
  uint8_t codepage = 0;  // byte 29
};

// One field's new value for Cursor::append and Cursor::replace.
struct FieldValue {
  enum class Kind { text, number, memo, raw };
  std::string field;
  Kind kind = Kind::text;
  std::string bytes;  // text, memo or raw bytes
  double number = 0;

  static FieldValue of_text(std::string field, std::string bytes) {
    return {std::move(field), Kind::text, std::move(bytes), 0};
  }
  static FieldValue of_number(std::string field, double value) {
    return {std::move(field), Kind::number, {}, value};
  }
  static FieldValue of_memo(std::string field, std::string bytes) {
    return {std::move(field), Kind::memo, std::move(bytes), 0};
  }
  // The field's stored bytes as they are (full width), for copying rows.
  static FieldValue of_raw(std::string field, std::string bytes) {
    return {std::move(field), Kind::raw, std::move(bytes), 0};
  }
};

class Table {
 public:
  virtual ~Table() = default;

  virtual const std::string& path() const = 0;
  virtual uint8_t version() const = 0;
  // In stored order, VFP system fields (_NullFlags, Field::flags 0x01) included.
  virtual const std::vector<Field>& fields() const = 0;
  // Index into fields(), or -1; without regard to case.
  virtual int field_index(std::string_view name) const = 0;
  virtual std::vector<TagInfo> tags() const = 0;
  virtual bool exclusive() const = 0;
  virtual bool read_only() const = 0;
  virtual const std::string& read_only_reason() const = 0;
  virtual TableHeader header() const = 0;

  // Rows in the file, deleted ones included (from the file size when shared).
  virtual Result<uint32_t> record_count() = 0;

  // Exclusive use only (Code::locked when shared). Each leaves the table
  // whole if the process dies on the way (see doc/dbf_fpt_format.md).
  virtual Status pack() = 0;                    // removes marked rows, rebuilds tags
  virtual Status zap() = 0;                     // removes every row and memo
  // Rebuilds every tag from the rows; also puts the header's row count right
  // and cuts off a row left half-written at the end.
  virtual Status reindex() = 0;
  virtual Status add_tag(const TagSpec& tag) = 0;  // builds it over existing rows
  virtual Status delete_tags() = 0;             // removes the .cdx

  // Closes the files once no cursor holds the table any more.
  virtual Status close() = 0;

  // Holds the table's append lock, the one every append of every
  // workstation takes, until unlock_appends() (nested holds are counted).
  // Reading the highest number and appending the row that takes the next
  // one under it means no other workstation can append the same number in
  // between. Waits like any lock (set_lock_wait); nothing to hold when the
  // table is held exclusively.
  virtual Status lock_appends() = 0;
  virtual void unlock_appends() = 0;
};

// lock_appends() for a scope.
class AppendLock {
 public:
  explicit AppendLock(Table& table) : table_(table), status_(table.lock_appends()) {}
  ~AppendLock() {
    if (status_.ok()) table_.unlock_appends();
  }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;
  const Status& status() const { return status_; }

 private:
  Table& table_;
  Status status_;
};

// A row as bytes, handed to filters and expressions.
struct RecordRef {
  const Table* table = nullptr;
  uint32_t recno = 0;
  const uint8_t* bytes = nullptr;  // record_length bytes, deleted flag first
  bool deleted() const { return bytes && bytes[0] == '*'; }
  // Raw bytes of a field (full width), empty view when there is no such field.
  std::string_view raw(std::string_view field) const;
  // Numeric value of an N/F/I/Y/B field (0 for blank).
  double number(std::string_view field) const;
};

using Predicate = std::function<bool(const RecordRef&)>;

// A filter condition the store can serve from a tag: the field's stored
// bytes equal `value` as far as the value reaches (text_equal; a value at
// the field's full width is plain equality). `value` is asked once at every
// move, so a filter can follow another cursor's current row.
//
// When the equalities fix the leading fields of a tag's key, a move walks
// only that key range of the tag: of the order's own tag, or, in stored
// order, of any tag (the range's rows are then taken in stored order). The
// equalities and the predicates still decide every row, so the rows and
// their order are those of a walk over the whole table. A tag with a FOR
// condition, or whose key is not text fields joined with "+", is not used.
struct FieldEquals {
  std::string field;
  std::function<std::string()> value;

  static FieldEquals fixed(std::string field, std::string bytes) {
    return {std::move(field), [b = std::move(bytes)] { return b; }};
  }
};

class Cursor {
 public:
  explicit Cursor(std::shared_ptr<Table> table);
  ~Cursor();
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;

  Table& table() const;
  const std::shared_ptr<Table>& table_ptr() const;

  // Order: a tag name (any case) or "" for the stored order. Keeps the row.
  Status set_order(std::string_view tag);
  std::string order() const;  // upper case tag name or ""

  // Filters: every predicate must hold for a row to be seen.
  void set_filter(Predicate p);  // replaces all
  void add_filter(Predicate p);  // "and"
  // Equalities and, optionally, a predicate for the rest (replaces all).
  void set_filter(std::vector<FieldEquals> equal, Predicate rest = {});
  void add_filter(FieldEquals equal);  // "and"
  // A filter no row meets (a list that shows nothing): moves land past the
  // end or before the start at once, without reading a row.
  void filter_out_all();
  void clear_filter();

  // Moves. Each lands on a visible row or sets eof() (past the last row) /
  // bof() (before the first).
  Status first();
  Status last();
  Status next();
  Status prev();
  Status skip(long n);
  Status go(uint32_t recno);  // any row by number, ignores order and filter
  // Prefix seek on the order's key; REQUIRES: an order is set.
  // found() says whether it landed; on a miss the cursor is at eof().
  Status seek(std::string_view key);
  // Lands on the first row whose key is >= key (the table browser's search).
  Status seek_nearest(std::string_view key);
  bool found() const;

  bool eof() const;
  bool bof() const;
  uint32_t recno() const;  // 0 when not on a row
  bool deleted() const;

  // Reads of the current row (rereads it when another process changed it).
  // text: C fields as stored (full width); other types in their text form.
  std::string text(std::string_view field) const;
  double number(std::string_view field) const;
  std::string memo(std::string_view field) const;       // "" when it cannot be read
  Result<std::string> read_memo(std::string_view field) const;  // with the reason
  bool is_null(std::string_view field) const;
  // The order's key of the current row.
  std::string key() const;
  RecordRef record() const;

  // Writes, at once, to the current row. Text is cut or blank-padded to the
  // width (cutting is the caller's business for CP949: see common/). A number
  // that does not fit its width is Code::invalid_argument and nothing changes.
  Status set_text(std::string_view field, std::string_view bytes);
  Status set_number(std::string_view field, double value);
  Status set_memo(std::string_view field, std::string_view bytes);
  // Stores the raw bytes of a field as they are (width bytes; not for memos).
  Status set_raw(std::string_view field, std::string_view bytes);
  // Several fields of the current row in one write (one index update).
  Status replace(const std::vector<FieldValue>& values);
  // Appends a blank row and makes it current.
  Status append_blank();
  // Appends a row with these values (the others blank) in one write and
  // makes it current.
  Status append(const std::vector<FieldValue>& values);
  Status mark_deleted();
  Status recall();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace xbase
