#include "linux_kernel32/handle_registry.h"

#include <cstdint>
#include <new>
#include <unordered_map>

#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, OpenFile> files;
  std::uintptr_t lastHandle = 0;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

std::uintptr_t Key(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

RegistryLock::RegistryLock() : lock_(TheRegistry().mutex) {}

bool SharingAllows(const RegistryLock &, const OpenFile &file) {
  for (const auto &[handle, held] : TheRegistry().files) {
    if (held.device == file.device && held.inode == file.inode && !CanShare(held.sharing, file.sharing)) {
      return false;
    }
  }
  return true;
}

HANDLE Register(const RegistryLock &, const OpenFile &file) {
  Registry &registry = TheRegistry();
  try {
    registry.files.emplace(registry.lastHandle + 1, file);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  return reinterpret_cast<HANDLE>(++registry.lastHandle);
}

std::optional<OpenFile> FindOpenFile(HANDLE handle) {
  Registry &registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const auto found = registry.files.find(Key(handle));
  if (found == registry.files.end()) return std::nullopt;
  return found->second;
}

std::optional<int> Unregister(HANDLE handle) {
  Registry &registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  const auto found = registry.files.find(Key(handle));
  if (found == registry.files.end()) return std::nullopt;
  const int descriptor = found->second.descriptor;
  registry.files.erase(found);
  return descriptor;
}

std::size_t OpenHandleCount() {
  Registry &registry = TheRegistry();
  const std::scoped_lock lock(registry.mutex);
  return registry.files.size();
}

}  // namespace k32::linux_layer
