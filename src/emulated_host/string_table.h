// Every string the host hands out, live until it is released once.
//
// A released record is kept for a while (its buffer is freed at once) so that
// a second release of it is told apart from the release of an address the
// host never handed out: while kept, its address cannot be reused.
//
// The strings are spread over shards by address, each with its own lock, so
// that encoder objects on many threads, each making, reading and releasing
// its own strings, seldom wait for one another.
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
#include "emulated_host/string_record.h"

namespace emulated_host {

class StringTable {
 public:
  explicit StringTable(ProblemLog &problems) : problems_(problems) {}
  StringTable(const StringTable &) = delete;
  StringTable &operator=(const StringTable &) = delete;

  // A new string of `length` bytes, copied from `bytes` or zeroed when it is
  // null. The text is 16-byte aligned and followed by two zero bytes, so it
  // ends in a zero byte and, as UTF-16, in a zero unit. A string marked
  // noUtf16 has no UTF-16 form (REALConvertString gives none for it).
  HostString Make(const char *bytes, std::size_t length, bool noUtf16 = false);
  HostString Make(std::string_view text, bool noUtf16 = false) { return Make(text.data(), text.size(), noUtf16); }

  // Releases a string handed out and not yet released; anything else is a
  // problem, reported in the words of `routine`. Null is ignored.
  void Release(HostString s, std::string_view routine);

  struct Contents {
    std::string text;
    bool noUtf16 = false;
  };

  // A copy of the text of a string given to `routine`. Null reads as empty;
  // so does a string that is not live, which is a problem.
  Contents Read(HostString s, std::string_view routine);

  // The text of a string given to `routine` where it lies, read as Read
  // reads it. The bytes stay while the borrowed text is held, even should
  // the string be released meanwhile.
  struct Borrowed {
    std::shared_ptr<const unsigned char[]> storage;
    std::string_view text;
    bool noUtf16 = false;
  };
  Borrowed Borrow(HostString s, std::string_view routine);

  // The string as the trace names it: its text, or what it is when not live. Reports nothing.
  std::string Describe(HostString s) const;
  std::vector<std::string> Leftovers() const;

 private:
  struct LiveString {
    std::unique_ptr<std::intptr_t[]> words;
    std::shared_ptr<unsigned char[]> storage;
    std::uint64_t serial;
    bool noUtf16;
  };
  struct ReleasedString {
    std::unique_ptr<std::intptr_t[]> words;
    std::uint64_t serial;
    std::string shown;
  };

  static constexpr std::size_t kShards = kAddressShards;
  static constexpr std::size_t kReleasedKeptPerShard = (std::size_t{1} << 14) / kShards;
  static_assert(kReleasedKeptPerShard > 0);

  struct Shard {
    // A plain lock, held for a look-up or a change only: with the strings
    // spread out, a reader-writer lock costs more than it saves (glibc's
    // wakes the waiting at every release under contention).
    mutable std::mutex mutex;
    std::unordered_map<const void *, LiveString> live;
    std::unordered_map<const void *, ReleasedString> released;
    // The addresses of the records kept, oldest first from releaseNext once all are taken.
    std::array<const void *, kReleasedKeptPerShard> releaseOrder{};
    std::size_t releaseNext = 0;
    std::size_t releasedKept = 0;
  };

  Shard &ShardOf(const void *address) const;
  // The text of a live string, its length word checked against its room.
  std::string_view CheckedText(const LiveString &live, std::string_view routine);
  static void Retire(Shard &shard, const void *address, ReleasedString released);

  ProblemLog &problems_;
  std::atomic<std::uint64_t> serials_{0};
  mutable std::array<Shard, kShards> shards_;
};

}  // namespace emulated_host
