// POSIX side of the File / FileSystem seam: pread/pwrite, fcntl() record
// locks, and the open-mode lock that stands in for Windows share modes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "io.h"

namespace xbase {

namespace {

Status os_error(const std::string& what, const std::string& path, int err) {
  Code code = Code::io_error;
  // ENOTDIR means that part of the path is not a folder, so the file cannot exist either.
  if (err == ENOENT || err == ENOTDIR) code = Code::not_found;
  else if (err == EEXIST) code = Code::exists;
  return Status(code, path + ": " + what + ": " + std::strerror(err));
}

// Systems differ in whether fcntl() reports a held lock as EACCES or EAGAIN. EDEADLK comes from a
// waiting request that would leave processes waiting for each other; it too is reported as
// Code::locked.
bool conflict(int err) { return err == EACCES || err == EAGAIN || err == EDEADLK; }

// Whether a shared mapping of the file shows every write to it the moment it
// is made. Not on the file systems of a network share (another machine's
// writes reach a mapping late or never) nor through FUSE (a mount with direct
// I/O refuses mappings, or keeps them apart from its uncached reads and
// writes): there the store reads in blocks instead.
bool coherent_mapping(int fd) {
  if (!mapping_allowed()) return false;
#ifdef __linux__
  struct statfs fs;
  // When the file system cannot be determined, mapping is refused and callers fall back to
  // read_at().
  if (::fstatfs(fd, &fs) != 0) return false;
  // The type of f_type varies between architectures; the cast lets it match constants above
  // 0x7FFFFFFF.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x65735546UL:  // FUSE
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x01021997UL:  // 9P
    case 0x73757245UL:  // Coda
    case 0x564CUL:      // NCP
    case 0x6B414653UL:  // AFS
    case 0x47504653UL:  // GPFS
    case 0x0BD00BD0UL:  // Lustre
    case 0x19830326UL:  // FhGFS / BeeGFS
    case 0x00C36400UL:  // Ceph
      return false;
    default:
      return true;
  }
#else
  (void)fd;
  // Outside Linux the file system type is not looked at; only the switch decides.
  return true;
#endif
}

// Owns the descriptor and two separate mappings: map_, the whole file, replaced by each view() and
// dropped by truncate(), and head_, which outlasts both. Closing the descriptor also gives up the
// open-mode lock, so the claim on the file lasts as long as this object.
class PosixFile final : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    release_view();
    if (head_) ::munmap(head_, head_len_);
    ::close(fd_);
  }

  Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override {
    size_t done = 0;
    auto* p = static_cast<char*>(buf);
    // pread() may return fewer bytes than asked, so reading goes on until n bytes are there or the
    // file ends. Reaching the end is Ok with a smaller *got, which callers have to compare with n.
    while (done < n) {
      ssize_t r = ::pread(fd_, p + done, n - done, off_t(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        if (got) *got = done;
        return os_error("read", path_, errno);
      }
      if (r == 0) break;
      done += size_t(r);
    }
    if (got) *got = done;
    return Status::Ok();
  }

  Status write_at(uint64_t off, const void* buf, size_t n) override {
    size_t done = 0;
    auto* p = static_cast<const char*>(buf);
    while (done < n) {
      ssize_t r = ::pwrite(fd_, p + done, n - done, off_t(off + done));
      if (r < 0) {
        if (errno == EINTR) continue;
        // Bytes written before the error stay in the file, and the caller is not told how many
        // there were.
        return os_error("write", path_, errno);
      }
      done += size_t(r);
    }
    return Status::Ok();
  }

  Result<uint64_t> size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return os_error("stat", path_, errno);
    return uint64_t(st.st_size);
  }

  Status truncate(uint64_t size) override {
    // Touching a mapped page that lies wholly past the new end raises SIGBUS, so the view has to
    // go before the file shrinks.
    release_view();
    while (::ftruncate(fd_, off_t(size)) != 0) {
      if (errno != EINTR) return os_error("truncate", path_, errno);
    }
    return Status::Ok();
  }

  Status sync() override {
    if (::fsync(fd_) != 0) return os_error("sync", path_, errno);
    return Status::Ok();
  }

  Status lock(uint64_t off, uint64_t len, LockKind kind, bool wait) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(off);
    fl.l_len = off_t(len);
    for (;;) {
      // A range this process holds already is converted in place by fcntl(), from shared to
      // exclusive or back. A signal during the wait only starts the request again.
      if (::fcntl(fd_, wait ? F_SETLKW : F_SETLK, &fl) == 0) return Status::Ok();
      if (errno == EINTR) continue;
      if (conflict(errno))
        return Status(Code::locked, path_ + ": held by another program");
      return os_error("lock", path_, errno);
    }
  }

  Status unlock(uint64_t off, uint64_t len) override {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(off);
    fl.l_len = off_t(len);
    // Unlocking a range that is not locked succeeds, so callers need not track that for this side.
    if (::fcntl(fd_, F_SETLK, &fl) != 0) return os_error("unlock", path_, errno);
    return Status::Ok();
  }

  const std::string& path() const override { return path_; }

  const uint8_t* view(uint64_t* size) override {
    // The earlier view ends even when this call then returns nullptr.
    release_view();
    *size = 0;
    struct stat st;
    // mmap() refuses a length of 0, so an empty file has no view. The size is taken now; bytes
    // appended later lie outside the view.
    if (!coherent_mapping(fd_) || ::fstat(fd_, &st) != 0 || st.st_size <= 0) return nullptr;
    void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    map_ = p;
    map_len_ = size_t(st.st_size);
    *size = map_len_;
    return static_cast<const uint8_t*>(map_);
  }

  const uint8_t* head_view(size_t n) override {
    // A longer mapping serves shorter requests: after head_view(512), head_view(32) returns the
    // same pointer.
    if (head_ && head_len_ >= n) return static_cast<const uint8_t*>(head_);
    struct stat st;
    if (n == 0 || !coherent_mapping(fd_) || ::fstat(fd_, &st) != 0 || uint64_t(st.st_size) < n) return nullptr;
    void* p = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return nullptr;
    // The old mapping is dropped only once the new one exists, so a failed mmap() leaves the
    // earlier head view usable.
    if (head_) ::munmap(head_, head_len_);
    head_ = p;
    head_len_ = n;
    return static_cast<const uint8_t*>(head_);
  }

  void release_view() override {
    if (map_) ::munmap(map_, map_len_);
    // Clearing the pointer makes a repeated call harmless; view(), truncate() and the destructor
    // all call this without asking whether a view exists.
    map_ = nullptr;
    map_len_ = 0;
  }

 private:
  int fd_;
  std::string path_;
  void* map_ = nullptr;
  size_t map_len_ = 0;
  void* head_ = nullptr;  // head_view()
  size_t head_len_ = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> open(const std::string& path, FileOpen how) override {
    // Programs started by this process do not inherit the descriptor.
    int flags = O_CLOEXEC;
    bool write = how.write;
    // An exclusive claim needs a write lock, and that needs a descriptor open
    // for writing; a file we may only read is claimed as far as a read lock
    // goes.
    bool want_rw = write || how.share == OpenShare::exclusive;
    if (how.create) flags |= O_CREAT;
    if (how.truncate) flags |= O_TRUNC;
    int fd = ::open(path.c_str(), flags | (want_rw ? O_RDWR : O_RDONLY), 0666);
    // Retries only for a caller that did not ask to write. An exclusive, read-only open of a
    // write-protected file first fails with O_RDWR, then opens with O_RDONLY and takes a shared
    // lock below: that keeps exclusive writers out but admits other shared opens.
    if (fd < 0 && !write && want_rw && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      want_rw = false;
      fd = ::open(path.c_str(), flags | O_RDONLY, 0666);
    }
    if (fd < 0) return os_error("open", path, errno);
    struct stat st;
    // POSIX lets a folder be opened for reading, so it has to be turned away here and not at the
    // first read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status(Code::io_error, path + ": is a folder");
    }
    // From here on the object owns fd, and the error returns below close it.
    auto file = std::make_unique<PosixFile>(fd, path);
    if (how.share != OpenShare::none) {
      LockKind kind = (how.share == OpenShare::exclusive && want_rw) ? LockKind::exclusive
                                                                     : LockKind::shared;
      // Does not wait, so a conflicting open is reported at once.
      Status s = file->lock(kOpenModeLockOffset, 1, kind, false);
      if (!s.ok()) {
        if (s.code() == Code::locked)
          return Status(Code::locked, path + (how.share == OpenShare::exclusive
                                                  ? ": in use by another program"
                                                  : ": held exclusively by another program"));
        return s;
      }
    }
    return std::unique_ptr<File>(std::move(file));
  }

  bool exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return os_error("remove", path, errno);
    return Status::Ok();
  }

  Status rename(const std::string& from, const std::string& to) override {
    // An existing target is replaced in one step; the call fails when the two paths lie on
    // different file systems.
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error("rename to " + to, from, errno);
    return Status::Ok();
  }

  std::string identity(const std::string& path) override {
    struct stat st;
    // stat() follows symbolic links, so a link and its target get the same text. Two missing paths
    // both give an empty text, which must not be taken for a match.
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(uint64_t(st.st_dev)) + ":" + std::to_string(uint64_t(st.st_ino));
  }
};

}  // namespace

FileSystem& FileSystem::os() {
  // Created on first use, so it is ready even for calls made while other globals are being set up.
  static PosixFileSystem fs;
  return fs;
}

}  // namespace xbase
