// The views and functions of the head office's database over the mirrored
// tables: the figures of the settlement statements for every shop.
#pragma once

#include <string>

namespace velmo::headoffice {

// CREATE OR REPLACE statements, to run after the mirrored tables exist.
const std::string& views_sql();

}  // namespace velmo::headoffice
