// Tags the catalogue has gained since an installation was made.
//
// A table whose structural index lacks one of the catalogue's tags gets it
// at the next normal start, built over its rows, without a question; a
// window shows the progress while that runs. Each such table is opened
// exclusively for it, so a table another workstation holds is left as it
// is until a later start (the screens work without the tag, only slower).
// Tables that are missing or damaged are the database check's business and
// are passed over here.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xbase/status.h"

class QWidget;

namespace velmo::upgrade {

struct MissingTag {
  std::string table;  // catalogue name
  std::string tag;
};

// The catalogue's tags that the tables of program_dir lack (a quick look:
// every table opened shared for a moment).
std::vector<MissingTag> missing_tags(const std::string& program_dir);

// Builds them; progress(done, total) after each. The first failure is
// returned, the others are still tried.
xbase::Status add_tags(const std::string& program_dir, const std::vector<MissingTag>& tags,
                       const std::function<void(int done, int total)>& progress = {});

// The start-up step: when tags are missing, builds them under a progress
// window over `parent`. Nothing is shown when none is missing.
void add_missing_tags(const std::string& program_dir, QWidget* parent);

}  // namespace velmo::upgrade
