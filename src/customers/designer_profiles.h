// The rules of the designer table `member2` behind the designer window: the
// profile boxes of one designer row, written box by box, and new designers.
//
// The window shows the row on which the shared designer cursor stands;
// follow() takes that row as the one the boxes show, and every write goes to
// it, found again by record number through a cursor of its own: another
// window that walks the shared cursor in the meantime (the main screen does,
// to restore its designer panel) cannot make a box write into somebody
// else's profile. Entries are stored without surrounding blanks, cut to the
// field's width in bytes without splitting a Hangul syllable; an entry that
// leaves the field as it is writes nothing. Without a shown row nothing can
// be written.
//
// add() appends a blank designer at the end of the table (no index: rows
// stay in the order they were added); the shared cursor stands on it and it
// becomes the shown row, so its name is typed next.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "xbase/table.h"

namespace velmo {

struct DesignerProfile {
  QString name;
  std::array<QString, 5> notes;  // position, specialty, three career lines
  QString photo;                 // file name in image\, empty for none
};

// The current row of `member2` as a profile; empty when it stands on none.
DesignerProfile designer_profile(const xbase::Cursor& member2);

class DesignerProfiles {
 public:
  // The profile boxes and the fields they hold.
  enum class Box { note1, note2, note3, note4, note5, photo };
  static const char* field_of(Box box);

  // The cursor is the shared one and must outlive this object.
  explicit DesignerProfiles(xbase::Cursor& member2);

  // All designers, in the order they were added: no filter, stored order.
  // The shown row is then the shared cursor's current one.
  xbase::Status open();

  // Takes the shared cursor's current row as the shown one (none when it
  // stands on no row).
  void follow();
  bool has_designer() const { return recno_ != 0; }
  uint32_t recno() const { return recno_; }

  // The shown designer; empty without one.
  DesignerProfile profile() const;
  // What a box shows: the field without its padding.
  QString value(Box box) const;

  // Stores what was typed into the box's field of the shown row. Ok and
  // nothing written when the field already holds it; refused
  // (invalid_argument) without a shown row.
  xbase::Status write(Box box, const QString& typed);

  // Appends a blank designer and shows it. When the store refuses, the
  // shown row stays as it was.
  xbase::Status add();

 private:
  xbase::Cursor* shown() const;

  xbase::Cursor& member2_;
  mutable std::optional<xbase::Cursor> own_;  // finds the shown row again
  uint32_t recno_ = 0;
};

}  // namespace velmo
