// Every object the host hands out, with its reference count.
//
// An object starts with one reference, its creator's. REALLockObject adds one
// and REALUnlockObject drops one; the object goes when the last one is
// dropped. Its entry stays behind, so that a later lock or unlock of it is
// reported as such rather than as an unknown address.
//
// The entries are spread over shards by address, each with its own lock, as
// the strings are: the objects of encoders on many threads, each looked up at
// every Write of a stream, seldom share a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "emulated_host/address_shard.h"
#include "emulated_host/problem_log.h"

namespace emulated_host {

class HostObject {
 public:
  HostObject() = default;
  HostObject(const HostObject &) = delete;
  HostObject &operator=(const HostObject &) = delete;
  virtual ~HostObject() = default;

  // Called on every object still referenced when the host itself goes: such
  // an object is freed without running anything of the plugin, whose library
  // may be gone by then.
  virtual void Abandon() {}
};

class ObjectTable {
 public:
  explicit ObjectTable(ProblemLog &problems) : problems_(problems) {}
  ObjectTable(const ObjectTable &) = delete;
  ObjectTable &operator=(const ObjectTable &) = delete;
  ~ObjectTable();

  // Takes the object with its creator's reference. `address` is what the
  // plugin is given for it; it is named kind#serial in the trace and in
  // problems, and `detail` (a path, say) is added in problems.
  void Add(void *address, std::unique_ptr<HostObject> object, std::string_view kind, std::string detail = {});

  void Lock(void *address, std::string_view routine);

  // Drops a reference. The object comes back when that was its last one, for
  // the caller to destroy without the table's lock: destroying an instance
  // runs the plugin's destructor, which calls back into the host.
  std::unique_ptr<HostObject> Unlock(void *address, std::string_view routine);

  // The object at `address`, given to `routine`. Null for a null address, and
  // for an address that is unknown or whose object has gone (a problem).
  HostObject *Find(void *address, std::string_view routine);

  // kind#serial, or the address when the host never handed it out.
  std::string Label(const void *address) const;

  std::vector<std::string> Leftovers() const;

 private:
  struct Entry {
    std::unique_ptr<HostObject> object;
    std::uint64_t serial;
    std::string label;
    std::string detail;
    std::int64_t references;
  };

  static constexpr std::size_t kShards = kAddressShards;

  struct Shard {
    mutable std::mutex mutex;  // plain, as the string table's
    std::unordered_map<const void *, Entry> entries;
  };

  Shard &ShardOf(const void *address) const;
  // Reports the misuse when `address` holds no live object in `shard`; otherwise gives its entry.
  Entry *LiveEntry(Shard &shard, const void *address, std::string_view routine, std::string_view what);
  static std::string Described(const Entry &entry);

  ProblemLog &problems_;
  std::atomic<std::uint64_t> serials_{0};
  mutable std::array<Shard, kShards> shards_;
};

}  // namespace emulated_host
