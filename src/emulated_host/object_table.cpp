#include "emulated_host/object_table.h"

#include <algorithm>

#include "emulated_host/shown_text.h"

namespace emulated_host {

ObjectTable::~ObjectTable() {
  for (auto &[address, entry] : entries_) {
    if (entry.object != nullptr) entry.object->Abandon();
  }
}

void ObjectTable::Add(void *address, std::unique_ptr<HostObject> object, std::string_view kind, std::string detail) {
  const std::lock_guard lock(mutex_);
  const std::uint64_t serial = ++serials_;
  // An address may come back once its earlier object has gone; the new object takes the entry.
  entries_.insert_or_assign(address, Entry{std::move(object), serial, std::string(kind) + "#" + std::to_string(serial),
                                           std::move(detail), 1});
}

std::string ObjectTable::Described(const Entry &entry) {
  return entry.detail.empty() ? entry.label : entry.label + " (" + entry.detail + ")";
}

ObjectTable::Entry *ObjectTable::LiveEntry(const void *address, std::string_view routine, std::string_view what) {
  const auto found = entries_.find(address);
  if (found == entries_.end()) {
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
  const std::lock_guard lock(mutex_);
  if (Entry *entry = LiveEntry(address, routine, "whose last reference was already dropped")) ++entry->references;
}

std::unique_ptr<HostObject> ObjectTable::Unlock(void *address, std::string_view routine) {
  if (address == nullptr) return nullptr;
  const std::lock_guard lock(mutex_);
  Entry *entry = LiveEntry(address, routine, "which has no reference left");
  if (entry == nullptr || --entry->references > 0) return nullptr;
  return std::move(entry->object);
}

HostObject *ObjectTable::Find(void *address, std::string_view routine) {
  if (address == nullptr) return nullptr;
  const std::shared_lock lock(mutex_);
  Entry *entry = LiveEntry(address, routine, "which is gone");
  return entry == nullptr ? nullptr : entry->object.get();
}

std::string ObjectTable::Label(const void *address) const {
  if (address == nullptr) return "nil";
  const std::shared_lock lock(mutex_);
  const auto found = entries_.find(address);
  return found == entries_.end() ? ShownAddress(address) : found->second.label;
}

std::vector<std::string> ObjectTable::Leftovers() const {
  const std::shared_lock lock(mutex_);
  std::vector<const Entry *> held;
  for (const auto &[address, entry] : entries_) {
    if (entry.references > 0) held.push_back(&entry);
  }
  std::sort(held.begin(), held.end(), [](const Entry *a, const Entry *b) { return a->serial < b->serial; });
  std::vector<std::string> leftovers;
  for (const Entry *entry : held) {
    leftovers.push_back(Described(*entry) + " still has " + std::to_string(entry->references) +
                        (entry->references == 1 ? " reference" : " references"));
  }
  return leftovers;
}

}  // namespace emulated_host
