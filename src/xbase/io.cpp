/*
 * Keeps two process-wide atomic settings: the FileSystem that filesystem() returns, falling back
 * to the platform's own while none is set, and the mapping switch.
 */
#include "io.h"

#include <atomic>

namespace xbase {

namespace {
std::atomic<FileSystem*> g_override{nullptr};
std::atomic<bool> g_mapping{true};
}  // namespace

void set_mapping_allowed(bool allowed) { g_mapping.store(allowed); }
bool mapping_allowed() { return g_mapping.load(); }

FileSystem& filesystem() {
  FileSystem* fs = g_override.load(std::memory_order_acquire);
  return fs ? *fs : FileSystem::os();
}

void set_filesystem(FileSystem* fs) { g_override.store(fs, std::memory_order_release); }

}  // namespace xbase
