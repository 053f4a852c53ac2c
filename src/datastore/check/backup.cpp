#include "datastore/check/backup.h"

#include <system_error>

#include "datastore/check/fs_util.h"

namespace velmo::dbcheck {

namespace fs = std::filesystem;
using detail::str;
using detail::u8;

xbase::Status copy_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  const fs::path src = u8(from), dst = u8(to);
  fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
  if (ec) return {xbase::Code::io_error, "copy " + from + " -> " + to + ": " + ec.message()};
  const auto when = fs::last_write_time(src, ec);
  if (!ec) fs::last_write_time(dst, when, ec);
  fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  return xbase::Status::Ok();
}

xbase::Status backup_copy(const std::string& program_dir) {
  const fs::path root = u8(program_dir);
  xbase::Status first;
  auto keep = [&first](const xbase::Status& s) {
    if (!s.ok() && first.ok()) first = s;
  };
  auto copy_folder = [&](const fs::path& from, const fs::path& to, bool config_only) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
      keep({xbase::Code::io_error, "backup: " + str(to) + ": " + ec.message()});
      return;
    }
    if (!fs::is_directory(from, ec)) return;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      std::string name = str(entry.path().filename());
      for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');  // names match as on Windows
      if (config_only && name.rfind("config.", 0) != 0) continue;
      keep(copy_file(str(entry.path()), str(to / entry.path().filename())));
    }
    if (ec) keep({xbase::Code::io_error, "backup: " + str(from) + ": " + ec.message()});
  };
  copy_folder(root / "basedata", root / "backup" / "basedata", false);
  copy_folder(root / "workdata", root / "backup" / "workdata", false);
  copy_folder(root, root / "backup", true);
  return first;
}

}  // namespace velmo::dbcheck
