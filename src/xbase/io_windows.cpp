// Windows side of the File / FileSystem seam: overlapped-offset reads and
// writes, LockFileEx byte ranges, and share modes for shared and exclusive
// opens. Paths are UTF-8.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "io.h"

namespace xbase {

namespace {

std::wstring wide(const std::string& s) {
  // MultiByteToWideChar() treats a length of 0 as an error, so empty text is answered here.
  if (s.empty()) return {};
  // The first call only measures, the second fills. With an explicit length no terminating zero is
  // counted: the two UTF-8 bytes of "é" give n = 1.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring w(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
  return w;
}

std::string message_of(DWORD err) {
  char buf[256];
  // No arguments are passed, so placeholders in the system's text must be left as they are. The
  // line break at its end is cut off below, and a code without a text falls back to its number.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           err, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) --n;
  return n ? std::string(buf, n) : "error " + std::to_string(err);
}

Status os_error(const std::string& what, const std::string& path, DWORD err) {
  Code code = Code::io_error;
  if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) code = Code::not_found;
  else if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) code = Code::exists;
  else if (err == ERROR_SHARING_VIOLATION || err == ERROR_LOCK_VIOLATION) code = Code::locked;
  return Status(code, path + ": " + what + ": " + message_of(err));
}

// Splits a 64-bit offset into the halves Windows expects: 2^32 + 5 becomes Offset 5 and OffsetHigh
// 1. The handles are opened without FILE_FLAG_OVERLAPPED, so calls given this structure still
// finish before they return.
OVERLAPPED at(uint64_t off) {
  OVERLAPPED ov{};
  ov.Offset = DWORD(off & 0xFFFFFFFFu);
  ov.OffsetHigh = DWORD(off >> 32);
  return ov;
}

// Leaves view() and head_view() at their defaults, which return nullptr, so on Windows the bytes
// come through read_at(). held_ records the ranges locked through this handle, keyed by exact
// offset and length.
class WindowsFile final : public File {
 public:
  WindowsFile(HANDLE h, std::string path) : h_(h), path_(std::move(path)) {}
  ~WindowsFile() override {
    // Windows does release the locks of a closed handle, but at no promised moment; unlocking
    // first frees them for other processes right away.
    for (auto& [range, kind] : held_) {
      OVERLAPPED ov = at(range.first);
      UnlockFileEx(h_, 0, DWORD(range.second & 0xFFFFFFFFu), DWORD(range.second >> 32), &ov);
    }
    CloseHandle(h_);
  }

  Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < n) {
      // The count is a DWORD, so large requests go in pieces of at most 1 GiB: 3 GiB take at least
      // three rounds.
      DWORD want = DWORD(std::min<size_t>(n - done, 1u << 30));
      DWORD r = 0;
      OVERLAPPED ov = at(off + done);
      if (!ReadFile(h_, p + done, want, &r, &ov)) {
        DWORD err = GetLastError();
        // A read at an explicit offset at or past the end fails with this code instead of
        // returning 0 bytes; both count as a normal end.
        if (err == ERROR_HANDLE_EOF) break;
        if (got) *got = done;
        return os_error("read", path_, err);
      }
      if (r == 0) break;
      done += r;
    }
    if (got) *got = done;
    return Status::Ok();
  }

  Status write_at(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
      DWORD want = DWORD(std::min<size_t>(n - done, 1u << 30));
      DWORD w = 0;
      OVERLAPPED ov = at(off + done);
      if (!WriteFile(h_, p + done, want, &w, &ov)) return os_error("write", path_, GetLastError());
      done += w;
    }
    return Status::Ok();
  }

  Result<uint64_t> size() override {
    LARGE_INTEGER sz;
    if (!GetFileSizeEx(h_, &sz)) return os_error("size", path_, GetLastError());
    return uint64_t(sz.QuadPart);
  }

  Status truncate(uint64_t size) override {
    // Sets the end directly from the given size, without moving a file pointer first.
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = LONGLONG(size);
    if (!SetFileInformationByHandle(h_, FileEndOfFileInfo, &info, sizeof info))
      return os_error("truncate", path_, GetLastError());
    return Status::Ok();
  }

  Status sync() override {
    if (!FlushFileBuffers(h_)) return os_error("sync", path_, GetLastError());
    return Status::Ok();
  }

  // Windows locks belong to the handle and do not convert: a shared range
  // that is to become exclusive is unlocked first.
  Status lock(uint64_t off, uint64_t len, LockKind kind, bool wait) override {
    // Only the same offset and length count as the same lock; an overlapping range is treated as a
    // new one.
    auto key = std::make_pair(off, len);
    auto it = held_.find(key);
    if (it != held_.end()) {
      // An exclusive lock also answers a request for a shared one and stays exclusive. Returning
      // here keeps one Windows lock per entry, so a single unlock() is enough.
      if (it->second == LockKind::exclusive || kind == LockKind::shared) return Status::Ok();
      // unlock() erases the entry too, so if the exclusive request below is refused, held_
      // correctly shows nothing held.
      Status s = unlock(off, len);
      if (!s.ok()) return s;
    }
    DWORD flags = (kind == LockKind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                  (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    OVERLAPPED ov = at(off);
    if (!LockFileEx(h_, flags, 0, DWORD(len & 0xFFFFFFFFu), DWORD(len >> 32), &ov)) {
      DWORD err = GetLastError();
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
        return Status(Code::locked, path_ + ": held by another program");
      return os_error("lock", path_, err);
    }
    // Recorded only after success, so the destructor does not unlock a range that was refused.
    held_[key] = kind;
    return Status::Ok();
  }

  Status unlock(uint64_t off, uint64_t len) override {
    OVERLAPPED ov = at(off);
    held_.erase(std::make_pair(off, len));
    // Windows releases a range only under the exact offset and length it was locked with; part of
    // a range cannot be given back.
    if (!UnlockFileEx(h_, 0, DWORD(len & 0xFFFFFFFFu), DWORD(len >> 32), &ov))
      return os_error("unlock", path_, GetLastError());
    return Status::Ok();
  }

  const std::string& path() const override { return path_; }

 private:
  HANDLE h_;
  std::string path_;
  std::map<std::pair<uint64_t, uint64_t>, LockKind> held_;
};

class WindowsFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> open(const std::string& path, FileOpen how) override {
    DWORD access = GENERIC_READ | (how.write ? GENERIC_WRITE : 0);
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Plain files may be renamed or deleted while open; tables opened for shared use may not.
    if (how.share == OpenShare::none) share |= FILE_SHARE_DELETE;
    // Sharing nothing makes this open fail while another handle with read or write access exists,
    // and makes such opens fail for as long as this one lasts.
    if (how.share == OpenShare::exclusive) share = 0;
    DWORD disposition = OPEN_EXISTING;
    // CREATE_ALWAYS empties an existing file or makes a new one, OPEN_ALWAYS keeps existing
    // content, and TRUNCATE_EXISTING fails when the file is missing.
    if (how.create && how.truncate) disposition = CREATE_ALWAYS;
    else if (how.create) disposition = OPEN_ALWAYS;
    else if (how.truncate) disposition = TRUNCATE_EXISTING;
    HANDLE h = CreateFileW(wide(path).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      // Handled before os_error() so that the message can say which kind of claim stood in the
      // way; the code is Code::locked either way.
      if (err == ERROR_SHARING_VIOLATION)
        return Status(Code::locked, path + (how.share == OpenShare::exclusive
                                                ? ": in use by another program"
                                                : ": held exclusively by another program"));
      return os_error("open", path, err);
    }
    return std::unique_ptr<File>(std::make_unique<WindowsFile>(h, path));
  }

  bool exists(const std::string& path) override {
    // Folders have attributes as well, so they count as existing.
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  Status remove(const std::string& path) override {
    if (!DeleteFileW(wide(path).c_str())) return os_error("remove", path, GetLastError());
    return Status::Ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    // Without the replace flag the move would fail on an existing target, unlike rename() on
    // POSIX. Write-through makes the call return only after the move has reached the disk.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return os_error("rename to " + to, from, GetLastError());
    return Status::Ok();
  }

  std::string identity(const std::string& path) override {
    // Asking for no access reads only the file's identity, so this works even while the file is
    // open exclusively. The backup flag is what allows a folder to be opened.
    HANDLE h = CreateFileW(wide(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    std::string id;
    // If the query fails, id stays empty, the same answer as for a missing file.
    if (GetFileInformationByHandle(h, &info))
      id = std::to_string(info.dwVolumeSerialNumber) + ":" +
           std::to_string((uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
    CloseHandle(h);
    return id;
  }
};

}  // namespace

FileSystem& FileSystem::os() {
  // Built on the first call and shared by all later ones.
  static WindowsFileSystem fs;
  return fs;
}

}  // namespace xbase
