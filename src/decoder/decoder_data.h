// The per-object record of a YEncDecoder.
//
// The host allocates the record inside each object and reads its properties
// at their offsets by itself (RawText it also writes): LastError, RawText,
// CrcMatched, DeclaredPart, DeclaredTotal, DeclaredSize, LongestLine and CrcDigits. The
// other fields are the library's own: the name the last block declared, and
// the state of a join.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_string_access.h"
#include "kernel32/kernel32.h"

namespace yenc {

// One part joined: its range of the set, 1-based and inclusive, and its CRC.
struct JoinedPart {
  std::int64_t begin;
  std::int64_t end;
  std::uint32_t crc;
};

struct JoinState {
  std::uint8_t active;  // between BeginJoin (or BeginVerifyJoin) and EndJoin
  std::uint8_t failed;  // a part failed to be written: the destination is no good
  std::uint8_t named;   // a part has passed: the set's name and size are its
  std::uint8_t hasCrc;  // a part gave the whole set's crc32
  void *destination;    // the FolderItem written, locked while the join lasts; none to verify only
  k32::HANDLE file;     // open for writing while the join lasts
  HostString name;      // the set's name, owned
  std::int64_t size;
  std::uint32_t crc;
  // Parts sorted by their begin, none overlapping, in a host string's text;
  // room for `capacity` of them.
  HostString parts;
  std::int64_t partCount;
  std::int64_t capacity;
  std::int64_t bytesJoined;
  // The furthest byte, 1-based, that a refused part wrote into the file:
  // JoinPart writes it when it refuses a part after bytes of it went in.
  std::int64_t refusedEnd;
};

struct DecoderData {
  std::int32_t LastError;
  std::uint8_t RawText;     // the text came raw from a server: a line's leading ".." is one "."
  std::uint8_t CrcMatched;  // the last block's trailer had a CRC of its bytes, and it matched
  std::int32_t DeclaredPart;
  std::int32_t DeclaredTotal;
  std::int32_t CrcDigits;   // the fewest hexadecimal digits of the last block's CRC fields; 0 for none
  double DeclaredSize;      // exact up to 2^53
  double LongestLine;       // of the last block's data lines, in characters without the line end
  HostString DeclaredName;  // owned: the bytes of the last block's name as they stand
  JoinState Join;
};

void InitialiseDecoderData(DecoderData &data);
void CleanUpDecoderData(DecoderData &data);

}  // namespace yenc
