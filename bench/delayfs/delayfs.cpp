// delayfs SOURCE MOUNTPOINT [--delay-us=N] [--direct-io] [FUSE options]
//
// Mounts SOURCE at MOUNTPOINT unchanged, with N microseconds (default 200)
// added to every operation the kernel passes on, as a share on another PC
// adds a round trip. With --direct-io nothing is cached: every read and
// write goes to the file system, attributes and names are never kept (as a
// client does on a share that several workstations write to); shared memory
// maps of files are then refused by the kernel. Without it the kernel's page
// cache works as on a local disk.
//
// Byte-range locks are left to the kernel, which keeps them for the mount:
// processes on this machine lock against each other as on a local disk.
//
// Stop with `fusermount3 -u MOUNTPOINT`. Runs in the foreground with -f.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
  std::string source;
  long delay_us = 200;
  bool direct_io = false;
};
Settings g;

struct CliOptions {
  char* delay_us = nullptr;
  int direct_io = 0;
};

const fuse_opt kOpts[] = {
    {"--delay-us=%s", offsetof(CliOptions, delay_us), 0},
    {"--direct-io", offsetof(CliOptions, direct_io), 1},
    FUSE_OPT_END,
};

void delay() {
  if (g.delay_us <= 0) return;
  timespec t{g.delay_us / 1000000, (g.delay_us % 1000000) * 1000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::string real(const char* path) { return g.source + path; }

int err(int rc) { return rc < 0 ? -errno : rc; }

void* op_init(fuse_conn_info*, fuse_config* cfg) {
  cfg->use_ino = 1;
  if (g.direct_io) {
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    cfg->auto_cache = 0;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
  }
  return nullptr;
}

int op_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
  delay();
  if (fi) return err(fstat(int(fi->fh), st));
  return err(lstat(real(path).c_str(), st));
}

int op_access(const char* path, int mask) {
  delay();
  return err(access(real(path).c_str(), mask));
}

int op_readlink(const char* path, char* buf, size_t size) {
  delay();
  const ssize_t n = readlink(real(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

int op_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
  delay();
  DIR* d = opendir(real(path).c_str());
  if (!d) return -errno;
  while (dirent* e = readdir(d)) {
    struct stat st {};
    st.st_ino = e->d_ino;
    st.st_mode = mode_t(e->d_type) << 12;
    if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
  }
  closedir(d);
  return 0;
}

int op_mkdir(const char* path, mode_t mode) {
  delay();
  return err(mkdir(real(path).c_str(), mode));
}
int op_unlink(const char* path) {
  delay();
  return err(unlink(real(path).c_str()));
}
int op_rmdir(const char* path) {
  delay();
  return err(rmdir(real(path).c_str()));
}
int op_symlink(const char* from, const char* to) {
  delay();
  return err(symlink(from, real(to).c_str()));
}
int op_rename(const char* from, const char* to, unsigned int flags) {
  delay();
  if (flags) return -EINVAL;
  return err(rename(real(from).c_str(), real(to).c_str()));
}
int op_link(const char* from, const char* to) {
  delay();
  return err(link(real(from).c_str(), real(to).c_str()));
}
int op_chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  delay();
  if (fi) return err(fchmod(int(fi->fh), mode));
  return err(chmod(real(path).c_str(), mode));
}
int op_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  delay();
  if (fi) return err(fchown(int(fi->fh), uid, gid));
  return err(lchown(real(path).c_str(), uid, gid));
}
int op_truncate(const char* path, off_t size, fuse_file_info* fi) {
  delay();
  if (fi) return err(ftruncate(int(fi->fh), size));
  return err(truncate(real(path).c_str(), size));
}
int op_utimens(const char* path, const timespec tv[2], fuse_file_info* fi) {
  delay();
  if (fi) return err(futimens(int(fi->fh), tv));
  return err(utimensat(AT_FDCWD, real(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

void file_flags(fuse_file_info* fi) {
  if (g.direct_io) {
    fi->direct_io = 1;
    fi->keep_cache = 0;
  }
}

int op_create(const char* path, mode_t mode, fuse_file_info* fi) {
  delay();
  const int fd = open(real(path).c_str(), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = uint64_t(fd);
  file_flags(fi);
  return 0;
}

int op_open(const char* path, fuse_file_info* fi) {
  delay();
  const int fd = open(real(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = uint64_t(fd);
  file_flags(fi);
  return 0;
}

int op_read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  delay();
  const ssize_t n = pread(int(fi->fh), buf, size, offset);
  return n < 0 ? -errno : int(n);
}

int op_write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
  delay();
  const ssize_t n = pwrite(int(fi->fh), buf, size, offset);
  return n < 0 ? -errno : int(n);
}

int op_statfs(const char* path, struct statvfs* st) {
  delay();
  return err(statvfs(real(path).c_str(), st));
}

int op_flush(const char*, fuse_file_info* fi) {
  delay();
  // Called at every close of a descriptor; the file stays open until release.
  const int fd = dup(int(fi->fh));
  if (fd < 0) return -errno;
  return err(close(fd));
}

int op_release(const char*, fuse_file_info* fi) {
  close(int(fi->fh));
  return 0;
}

int op_fsync(const char*, int datasync, fuse_file_info* fi) {
  delay();
  return err(datasync ? fdatasync(int(fi->fh)) : fsync(int(fi->fh)));
}

fuse_operations make_ops() {
  fuse_operations o{};
  o.init = op_init;
  o.getattr = op_getattr;
  o.access = op_access;
  o.readlink = op_readlink;
  o.readdir = op_readdir;
  o.mkdir = op_mkdir;
  o.unlink = op_unlink;
  o.rmdir = op_rmdir;
  o.symlink = op_symlink;
  o.rename = op_rename;
  o.link = op_link;
  o.chmod = op_chmod;
  o.chown = op_chown;
  o.truncate = op_truncate;
  o.utimens = op_utimens;
  o.create = op_create;
  o.open = op_open;
  o.read = op_read;
  o.write = op_write;
  o.statfs = op_statfs;
  o.flush = op_flush;
  o.release = op_release;
  o.fsync = op_fsync;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: delayfs SOURCE MOUNTPOINT [--delay-us=N] [--direct-io] [FUSE options]\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (!realpath(argv[1], resolved)) {
    std::fprintf(stderr, "delayfs: %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  g.source = resolved;
  // SOURCE is ours; the rest (MOUNTPOINT and options) goes to FUSE.
  fuse_args args = FUSE_ARGS_INIT(0, nullptr);
  fuse_opt_add_arg(&args, argv[0]);
  for (int i = 2; i < argc; ++i) fuse_opt_add_arg(&args, argv[i]);
  // libfuse's own default trips its own bound check and warns at every mount.
  fuse_opt_add_arg(&args, "-omax_threads=16");
  CliOptions cli;
  if (fuse_opt_parse(&args, &cli, kOpts, nullptr) == -1) return 2;
  if (cli.delay_us) {
    char* end = nullptr;
    g.delay_us = std::strtol(cli.delay_us, &end, 10);
    if (!end || *end || g.delay_us < 0) {
      std::fprintf(stderr, "delayfs: --delay-us takes a whole number of microseconds\n");
      return 2;
    }
  }
  g.direct_io = cli.direct_io != 0;
  const fuse_operations ops = make_ops();
  const int rc = fuse_main(args.argc, args.argv, &ops, nullptr);
  fuse_opt_free_args(&args);
  return rc;
}
