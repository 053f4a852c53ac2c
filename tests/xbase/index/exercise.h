// Runs every read path of a .cdx over whatever bytes a File holds: open,
// each tag walked both ways, seeks, and the structure check. Shared by the
// corruption tests and the fuzz target; the caller only cares that it
// returns (no crash, no hang) and what it reported.
#pragma once

#include <string>
#include <vector>

#include "xbase/cdx.h"

namespace xbase::testing {

struct ExerciseReport {
  bool opened = false;
  bool corrupt_seen = false;  // some step said Code::corrupt
  Status open_status;
  Status check_status;
};

// key_type: when set, every tag is read as that type (numeric pad bytes).
inline ExerciseReport exercise_cdx(File* file, bool change = false, char key_type = 0) {
  ExerciseReport r;
  auto opened = CdxFile::open(file);
  r.open_status = opened.status();
  if (!opened.ok()) {
    r.corrupt_seen = opened.status().code() == Code::corrupt;
    return r;
  }
  r.opened = true;
  CdxFile& cdx = **opened;
  if (key_type)
    for (size_t t = 0; t < cdx.tags().size(); ++t) cdx.set_key_type(int(t), key_type);
  auto note = [&](const Status& s) {
    if (s.code() == Code::corrupt) r.corrupt_seen = true;
    return s.ok();
  };
  const auto tags = cdx.tags();
  for (size_t t = 0; t < tags.size(); ++t) {
    auto w = cdx.walker(int(t));
    if (!w) continue;
    std::string some_key;
    uint32_t some_rec = 0;
    for (bool backwards : {false, true}) {
      Status s = backwards ? w->last() : w->first();
      size_t steps = 0;
      while (note(s) && w->valid() && steps < 5000000) {
        if (steps == 3) {
          some_key = w->key();
          some_rec = w->recno();
        }
        s = backwards ? w->prev() : w->next();
        ++steps;
      }
    }
    note(w->seek(""));
    note(w->seek(some_key.substr(0, some_key.size() / 2)));
    note(w->seek_nearest(some_key));
    note(w->seek_entry(some_key, some_rec));
    if (w->valid()) {
      note(w->next());
      note(w->prev());
    }
    if (change && !some_key.empty()) {
      note(cdx.remove(int(t), some_key, some_rec));
      note(cdx.insert(int(t), some_key, some_rec));
      note(cdx.insert(int(t), some_key, some_rec + 100000));
    }
  }
  std::vector<std::string> problems;
  r.check_status = cdx.check(&problems);
  note(r.check_status);
  return r;
}

}  // namespace xbase::testing
