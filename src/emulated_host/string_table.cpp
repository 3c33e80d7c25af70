/*
 * Keeps the record of each string in one of two maps, live or released, inside the shard its
 * address selects. Make enters a string as live, Release moves its record to the released map, and
 * Retire limits how many stay there. The other calls look an address up before they read through
 * it, so an unknown pointer is reported or named but not followed. A plugin can overwrite the
 * length word, so text is cut to the room before use. Both maps of a shard are used only under its
 * mutex.
 */
#include "emulated_host/string_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "emulated_host/shown_text.h"

namespace emulated_host {

namespace {

constexpr std::intptr_t kLiveMark = 0x4C495645;      // "LIVE"
constexpr std::intptr_t kReleasedMark = 0x44454144;  // "DEAD"
constexpr std::size_t kTextAlignment = 16;
// Two zero bytes after the text: a zero byte, and a zero UTF-16 unit.
constexpr std::size_t kTerminatorBytes = 2;

std::string StringName(std::uint64_t serial, std::string_view shown) {
  return "string #" + std::to_string(serial) + " " + std::string(shown);
}

// With a room of 5, lengths 0 to 5 pass, while -1 and 6 do not; the clamp below reads those two as
// 0 and 5.
bool LengthWithinRoom(const std::intptr_t *words) { return words[3] >= 0 && words[3] <= words[2]; }

// The text as far as the length word says, kept within the buffer's room.
std::string_view TextWithinRoom(const std::intptr_t *words) {
  const std::intptr_t length = std::clamp(words[3], std::intptr_t{0}, words[2]);
  return {reinterpret_cast<const char *>(words[1]) + 1, static_cast<std::size_t>(length)};
}

}  // namespace

HostString StringTable::Make(const char *bytes, std::size_t length, bool noUtf16) {
  // Both arrays start zeroed, which supplies the terminator and, when no bytes are given, the
  // whole text.
  LiveString live{std::make_unique<std::intptr_t[]>(kStringWords),
                  std::make_shared<unsigned char[]>(kTextAlignment * 2 + length + kTerminatorBytes), 0, noUtf16};
  // The text goes at the first aligned address past the storage's first byte.
  const auto start = reinterpret_cast<std::uintptr_t>(live.storage.get()) + 1;
  // The added 1 keeps a byte of storage before the text, which word 2 must point to. Storage at an
  // address ending in hex 8 gives start 9 and padding 7, so the text begins at offset 8, a
  // multiple of 16. The offset is at most 16, well inside the two alignments reserved.
  unsigned char *text = live.storage.get() + (kTextAlignment - start % kTextAlignment) % kTextAlignment + 1;
  if (bytes != nullptr && length > 0) std::memcpy(text, bytes, length);
  live.words[0] = kLiveMark;
  live.words[1] = reinterpret_cast<std::intptr_t>(text - 1);
  live.words[2] = static_cast<std::intptr_t>(length);
  live.words[3] = static_cast<std::intptr_t>(length);
  // The handle is the address of the word array itself. Moving the unique_ptr into the map leaves
  // that array in place, so the handle stays valid.
  auto *s = reinterpret_cast<HostString>(live.words.get());
  live.serial = ++serials_;
  Shard &shard = ShardOf(s);
  // Taken only now, so allocation and copying hold up no other thread.
  const std::lock_guard lock(shard.mutex);
  shard.live.emplace(s, std::move(live));
  return s;
}

StringTable::Shard &StringTable::ShardOf(const void *address) const { return shards_[ShardOfAddress(address)]; }

// Call with the shard's lock held. A bad length is reported, yet the text is still returned, cut
// to the room.
std::string_view StringTable::CheckedText(const LiveString &live, std::string_view routine) {
  if (!LengthWithinRoom(live.words.get())) {
    problems_.Add(std::string(routine) + ": string #" + std::to_string(live.serial) + " has the length word " +
                  std::to_string(live.words[3]) + ", outside its room of " + std::to_string(live.words[2]) + " bytes");
  }
  return TextWithinRoom(live.words.get());
}

void StringTable::Release(HostString s, std::string_view routine) {
  if (s == nullptr) return;
  Shard &shard = ShardOf(s);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.live.find(s);
  if (found == shard.live.end()) {
    const auto released = shard.released.find(s);
    if (released != shard.released.end()) {
      problems_.Add(std::string(routine) + ": " + StringName(released->second.serial, released->second.shown) +
                    " was already released");
    } else {
      problems_.Add(std::string(routine) + ": " + ShownAddress(s) + " is not a string the host handed out");
    }
    return;
  }
  LiveString &live = found->second;
  // Must come before the words are moved out, because the check reads them; the result is a copy
  // that outlives the buffer.
  std::string shown = Shown(CheckedText(live, routine));
  ReleasedString released{std::move(live.words), live.serial, std::move(shown)};
  released.words[0] = kReleasedMark;
  // A plugin that still reads the record finds null here, not the address of a freed buffer.
  released.words[1] = 0;
  // Drops the table's hold on the buffer, which lives on only while a Borrowed shares it. The
  // reference live is dangling from here on.
  shard.live.erase(found);
  Retire(shard, s, std::move(released));
}

void StringTable::Retire(Shard &shard, const void *address, ReleasedString released) {
  // The order array is a ring: once full, the next slot holds the oldest address, whose record is
  // freed to make room. With three slots, releasing A, B, C and D puts D in A's place, and A then
  // counts as never handed out.
  if (shard.releasedKept == kReleasedKeptPerShard) {
    shard.released.erase(shard.releaseOrder[shard.releaseNext]);
  } else {
    ++shard.releasedKept;
  }
  shard.released.emplace(address, std::move(released));
  shard.releaseOrder[shard.releaseNext] = address;
  shard.releaseNext = (shard.releaseNext + 1) % kReleasedKeptPerShard;
}

StringTable::Contents StringTable::Read(HostString s, std::string_view routine) {
  // The shard is already unlocked when the text is copied; the shared storage in borrowed keeps
  // the bytes alive should another thread release the string.
  const Borrowed borrowed = Borrow(s, routine);
  return {std::string(borrowed.text), borrowed.noUtf16};
}

StringTable::Borrowed StringTable::Borrow(HostString s, std::string_view routine) {
  if (s == nullptr) return {};
  const Shard &shard = ShardOf(s);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.live.find(s);
  if (found != shard.live.end()) {
    const LiveString &live = found->second;
    return {live.storage, CheckedText(live, routine), live.noUtf16};
  }
  const auto released = shard.released.find(s);
  if (released != shard.released.end()) {
    problems_.Add(std::string(routine) + " was given " + StringName(released->second.serial, released->second.shown) +
                  " after its release");
  } else {
    problems_.Add(std::string(routine) + " was given " + ShownAddress(s) + ", not a string the host handed out");
  }
  return {};
}

std::string StringTable::Describe(HostString s) const {
  if (s == nullptr) return "null";
  const Shard &shard = ShardOf(s);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.live.find(s);
  // Uses the unchecked text, so that tracing a call does not report a bad length a second time.
  if (found != shard.live.end()) return Shown(TextWithinRoom(found->second.words.get()));
  const auto released = shard.released.find(s);
  if (released != shard.released.end()) return "released string #" + std::to_string(released->second.serial);
  return ShownAddress(s);
}

std::vector<std::string> StringTable::Leftovers() const {
  // Each shard is read under its own lock in turn: the leftovers are asked
  // for once the objects are done with their strings.
  std::vector<std::pair<std::uint64_t, std::string>> unreleased;
  for (const Shard &shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    for (const auto &[address, live] : shard.live) {
      unreleased.emplace_back(live.serial, StringName(live.serial, Shown(TextWithinRoom(live.words.get()))));
    }
  }
  // Serials are unique, so this gives the order of making, whatever shard or hash position a
  // string had.
  std::sort(unreleased.begin(), unreleased.end());
  std::vector<std::string> leftovers;
  for (const auto &[serial, name] : unreleased) leftovers.push_back(name + " was never released");
  return leftovers;
}

}  // namespace emulated_host
