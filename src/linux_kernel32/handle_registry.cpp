#include "linux_kernel32/handle_registry.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer {
namespace {

// The handles, spread over shards by number, each with a plain lock held only
// for a look-up or a change: every read and write looks its handle up, and
// the handles of many threads, or the opens and closes of one thread's part
// files, seldom meet on a shard. Opens take `opens` besides, so that the
// share check and the registration are one step for them.
struct Shard {
  std::mutex mutex;
  std::unordered_map<std::uintptr_t, std::shared_ptr<OpenFile>> files;
};

constexpr std::size_t kShards = 64;

struct Registry {
  std::mutex opens;
  std::uintptr_t lastHandle = 0;  // changed under `opens`
  std::array<Shard, kShards> shards;
};

Registry &TheRegistry() {
  static Registry registry;
  return registry;
}

std::uintptr_t Key(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Handles are numbered one after another: neighbours go to different shards.
Shard &ShardOf(std::uintptr_t key) { return TheRegistry().shards[key % kShards]; }

}  // namespace

RegistryLock::RegistryLock() : lock_(TheRegistry().opens) {}

bool SharingAllows(const RegistryLock &, FileIdentity identity, const Sharing &sharing) {
  for (Shard &shard : TheRegistry().shards) {
    const std::scoped_lock lock(shard.mutex);
    for (const auto &[handle, held] : shard.files) {
      if (held->identity.device == identity.device && held->identity.inode == identity.inode &&
          !CanShare(held->sharing, sharing)) {
        return false;
      }
    }
  }
  return true;
}

HANDLE Register(const RegistryLock &, std::shared_ptr<OpenFile> file) {
  Registry &registry = TheRegistry();
  const std::uintptr_t key = registry.lastHandle + 1;
  Shard &shard = ShardOf(key);
  try {
    const std::scoped_lock lock(shard.mutex);
    shard.files.emplace(key, std::move(file));
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  registry.lastHandle = key;
  return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<OpenFile> FindOpenFile(HANDLE handle) {
  Shard &shard = ShardOf(Key(handle));
  const std::scoped_lock lock(shard.mutex);
  const auto found = shard.files.find(Key(handle));
  if (found == shard.files.end()) return nullptr;
  return found->second;
}

std::shared_ptr<OpenFile> Unregister(HANDLE handle) {
  Shard &shard = ShardOf(Key(handle));
  const std::scoped_lock lock(shard.mutex);
  const auto found = shard.files.find(Key(handle));
  if (found == shard.files.end()) return nullptr;
  std::shared_ptr<OpenFile> file = std::move(found->second);
  shard.files.erase(found);
  return file;
}

std::size_t OpenHandleCount() {
  std::size_t count = 0;
  for (Shard &shard : TheRegistry().shards) {
    const std::scoped_lock lock(shard.mutex);
    count += shard.files.size();
  }
  return count;
}

}  // namespace k32::linux_layer
