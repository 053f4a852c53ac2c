#include "io.h"

#include <atomic>

namespace xbase {

namespace {
std::atomic<FileSystem*> g_override{nullptr};
}  // namespace

FileSystem& filesystem() {
  FileSystem* fs = g_override.load(std::memory_order_acquire);
  return fs ? *fs : FileSystem::os();
}

void set_filesystem(FileSystem* fs) { g_override.store(fs, std::memory_order_release); }

}  // namespace xbase
