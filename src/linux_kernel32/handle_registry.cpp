#include "linux_kernel32/handle_registry.h"

#include <cstdint>
#include <new>
#include <unordered_map>
#include <utility>

#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

// Shared for the look-ups of every read and write, so that the handles of many
// threads do not queue behind each other; exclusive for opens and closes.
struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<OpenFile>> files;
  std::uintptr_t lastHandle = 0;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

std::uintptr_t Key(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

RegistryLock::RegistryLock() : lock_(TheRegistry().mutex) {}

bool SharingAllows(const RegistryLock &, FileIdentity identity, const Sharing &sharing) {
  for (const auto &[handle, held] : TheRegistry().files) {
    if (held->identity.device == identity.device && held->identity.inode == identity.inode &&
        !CanShare(held->sharing, sharing)) {
      return false;
    }
  }
  return true;
}

HANDLE Register(const RegistryLock &, std::shared_ptr<OpenFile> file) {
  Registry &registry = TheRegistry();
  try {
    registry.files.emplace(registry.lastHandle + 1, std::move(file));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(++registry.lastHandle);
}

std::shared_ptr<OpenFile> FindOpenFile(HANDLE handle) {
  Registry &registry = TheRegistry();
  const std::shared_lock lock(registry.mutex);
  const auto found = registry.files.find(Key(handle));
  if (found == registry.files.end()) return nullptr;
  return found->second;
}

std::shared_ptr<OpenFile> Unregister(HANDLE handle) {
  Registry &registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const auto found = registry.files.find(Key(handle));
  if (found == registry.files.end()) return nullptr;
  std::shared_ptr<OpenFile> file = std::move(found->second);
  registry.files.erase(found);
  return file;
}

std::size_t OpenHandleCount() {
  Registry &registry = TheRegistry();
  const std::shared_lock lock(registry.mutex);
  return registry.files.size();
}

}  // namespace k32::linux_layer
