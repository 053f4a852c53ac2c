// Small std::filesystem helpers of the database check: UTF-8 paths in and
// out, and copies that keep the source's modification time.
#pragma once

#include <filesystem>
#include <string>

namespace velmo::dbcheck::detail {

inline std::filesystem::path u8(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

inline std::string str(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace velmo::dbcheck::detail
