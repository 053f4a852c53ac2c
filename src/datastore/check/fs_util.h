// Small helpers of the database check: UTF-8 paths in and out of
// std::filesystem, and the local time as text.
#pragma once

#include <chrono>
#include <ctime>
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

// The local time now, written with strftime's `format`.
inline std::string local_time_text(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

}  // namespace velmo::dbcheck::detail
