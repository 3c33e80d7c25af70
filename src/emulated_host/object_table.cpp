/*
 * Counts the references to each object given to the plugin and reports calls on addresses that
 * hold no live object. Lock, Unlock and Find share one path: a null address is passed over in
 * silence, otherwise the shard's mutex is taken and LiveEntry judges the entry. Unlock gives the
 * object up to its caller when the count reaches 0, and Leftovers lists the entries whose count
 * never did.
 */
#include "emulated_host/object_table.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "emulated_host/shown_text.h"

namespace emulated_host {

ObjectTable::~ObjectTable() {
  for (Shard &shard : shards_) {
    for (auto &[address, entry] : shard.entries) {
      // The pointer is null where Unlock has already given the object away. The shards are
      // destroyed only after this body, so every remaining object is abandoned before the first
      // one is freed.
      if (entry.object != nullptr) entry.object->Abandon();
    }
  }
}

ObjectTable::Shard &ObjectTable::ShardOf(const void *address) const { return shards_[ShardOfAddress(address)]; }

void ObjectTable::Add(void *address, std::unique_ptr<HostObject> object, std::string_view kind, std::string detail) {
  // The atomic increment gives each object its own number without a common lock; the first one
  // added as kind "Stream" is labelled "Stream#1".
  const std::uint64_t serial = ++serials_;
  Entry entry{std::move(object), serial, std::string(kind) + "#" + std::to_string(serial), std::move(detail), 1};
  Shard &shard = ShardOf(address);
  const std::lock_guard lock(shard.mutex);
  // An address may come back once its earlier object has gone; the new object takes the entry.
  shard.entries.insert_or_assign(address, std::move(entry));
}

std::string ObjectTable::Described(const Entry &entry) {
  return entry.detail.empty() ? entry.label : entry.label + " (" + entry.detail + ")";
}

// The caller must hold the shard's mutex and use the returned pointer only while it does, since
// Add may overwrite the entry for a reused address.
ObjectTable::Entry *ObjectTable::LiveEntry(Shard &shard, const void *address, std::string_view routine,
                                           std::string_view what) {
  const auto found = shard.entries.find(address);
  if (found == shard.entries.end()) {
    // This takes the log's mutex while the shard's is held. The log never calls back into the
    // table, so the two cannot block each other.
    problems_.Add(std::string(routine) + " on " + ShownAddress(address) + ", not an object the host handed out");
    return nullptr;
  }
  if (found->second.references == 0) {
    problems_.Add(std::string(routine) + " on " + Described(found->second) + ", " + std::string(what));
    return nullptr;
  }
  return &found->second;
}

void ObjectTable::Lock(void *address, std::string_view routine) {
  if (address == nullptr) return;
  Shard &shard = ShardOf(address);
  const std::lock_guard lock(shard.mutex);
  if (Entry *entry = LiveEntry(shard, address, routine, "whose last reference was already dropped"))
    ++entry->references;
}

std::unique_ptr<HostObject> ObjectTable::Unlock(void *address, std::string_view routine) {
  if (address == nullptr) return nullptr;
  Shard &shard = ShardOf(address);
  const std::lock_guard lock(shard.mutex);
  Entry *entry = LiveEntry(shard, address, routine, "which has no reference left");
  // LiveEntry has refused a count of 0, so the count cannot fall below it. From 2 references, the
  // first call leaves 1 and returns null; the second reaches 0 and moves the object out.
  if (entry == nullptr || --entry->references > 0) return nullptr;
  return std::move(entry->object);
}

HostObject *ObjectTable::Find(void *address, std::string_view routine) {
  if (address == nullptr) return nullptr;
  Shard &shard = ShardOf(address);
  const std::lock_guard lock(shard.mutex);
  Entry *entry = LiveEntry(shard, address, routine, "which is gone");
  // The pointer is used after the mutex is released, so the caller depends on some reference being
  // held until it has finished with the object.
  return entry == nullptr ? nullptr : entry->object.get();
}

// Unlike Find, this adds no problem and still names an object that has gone, so a trace line can
// be built for any address.
std::string ObjectTable::Label(const void *address) const {
  if (address == nullptr) return "nil";
  const Shard &shard = ShardOf(address);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.entries.find(address);
  return found == shard.entries.end() ? ShownAddress(address) : found->second.label;
}

std::vector<std::string> ObjectTable::Leftovers() const {
  // Each shard is read under its own lock in turn, as the string table's.
  std::vector<std::pair<std::uint64_t, std::string>> held;
  for (const Shard &shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    for (const auto &[address, entry] : shard.entries) {
      if (entry.references == 0) continue;
      held.emplace_back(entry.serial, Described(entry) + " still has " + std::to_string(entry.references) +
                                          (entry.references == 1 ? " reference" : " references"));
    }
  }
  // Serials are unique, so the list follows the order in which Add numbered the objects, not the
  // arbitrary order of the hash maps.
  std::sort(held.begin(), held.end());
  std::vector<std::string> leftovers;
  for (const auto &[serial, text] : held) leftovers.push_back(text);
  return leftovers;
}

}  // namespace emulated_host
