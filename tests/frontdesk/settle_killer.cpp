// A checkout killed with SIGKILL at its n-th write (journal, visit row,
// customer row, index pages, journal removal), for the settlement tests.
// Usage: settle_killer FOLDER N   (N = 0: runs to the end and prints how many
// writes a settlement makes)
#include <csignal>
#include <cstdio>
#include <string>

#include "datastore/check/settlement_journal.h"
#include "frontdesk/checkout.h"
#include "xbase/io.h"
#include "xbase/table.h"

namespace {

// The real file system, killing this process just before its n-th change.
class KillFs : public xbase::FileSystem {
 public:
  long at = 0, changes = 0;
  void change() {
    if (++changes == at) std::raise(SIGKILL);
  }
  class KillFile : public xbase::File {
   public:
    KillFile(std::unique_ptr<xbase::File> f, KillFs* fs) : f_(std::move(f)), fs_(fs) {}
    xbase::Status read_at(uint64_t off, void* buf, size_t n, size_t* got) override { return f_->read_at(off, buf, n, got); }
    xbase::Status write_at(uint64_t off, const void* buf, size_t n) override {
      fs_->change();
      return f_->write_at(off, buf, n);
    }
    xbase::Result<uint64_t> size() override { return f_->size(); }
    xbase::Status truncate(uint64_t size) override {
      fs_->change();
      return f_->truncate(size);
    }
    xbase::Status sync() override { return f_->sync(); }
    xbase::Status lock(uint64_t off, uint64_t len, xbase::LockKind kind, bool wait) override {
      return f_->lock(off, len, kind, wait);
    }
    xbase::Status unlock(uint64_t off, uint64_t len) override { return f_->unlock(off, len); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<xbase::File> f_;
    KillFs* fs_;
  };
  xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::FileOpen how) override {
    if (how.create || how.truncate) change();
    auto f = xbase::FileSystem::os().open(path, how);
    if (!f.ok()) return f.status();
    return std::unique_ptr<xbase::File>(std::make_unique<KillFile>(std::move(*f), this));
  }
  bool exists(const std::string& path) override { return xbase::FileSystem::os().exists(path); }
  xbase::Status remove(const std::string& path) override {
    change();
    return xbase::FileSystem::os().remove(path);
  }
  xbase::Status rename(const std::string& from, const std::string& to) override {
    change();
    return xbase::FileSystem::os().rename(from, to);
  }
  std::string identity(const std::string& path) override { return xbase::FileSystem::os().identity(path); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string dir = argv[1];
  KillFs fs;
  fs.at = std::stol(argv[2]);
  xbase::set_filesystem(&fs);
  auto card_t = xbase::open_table(dir + "/workdata/card.dbf");
  auto member_t = xbase::open_table(dir + "/basedata/member1.dbf");
  if (!card_t.ok() || !member_t.ok()) return 3;
  xbase::Cursor visit(card_t.value()), member(member_t.value());
  visit.go(1);
  member.go(1);
  velmo::Checkout k({10000, 500, 3000});
  k.set_used(2000);
  k.leave_used();  // earns 400 on the 8,000 paid: balance 1,400
  const long before = fs.changes;
  bool ok = velmo::store_settlement(k, {visit, 1, member, 1, velmo::dbcheck::settlement_journal_path(dir, "desk1")},
                                    [](const xbase::Status& st) { std::fprintf(stderr, "%s\n", st.to_string().c_str()); });
  std::printf("%ld\n", fs.changes - before);
  return ok ? 0 : 1;
}
