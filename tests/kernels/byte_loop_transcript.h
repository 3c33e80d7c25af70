// Runs a byte loop the way the passes do and records everything it flushes, so that two variants can be compared call for call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernels/byte_loop.h"

namespace yenc::test {

struct LoopScenario {
  std::int32_t lineLength = 128;
  // Control lines already pending before the first data byte.
  std::int32_t startPending = 0;
  // Sizes of the successive calls; together the whole data.
  std::vector<std::size_t> reads;
  // What successive flushes set LineLength to, as a sink routine may; once
  // they are used up, LineLength stays.
  std::vector<std::int32_t> lineLengthAtFlush;
  // The running CRC before the first read.
  std::uint32_t startCrc = 0;
  // The characters of the line in progress before the first read.
  std::int64_t startLineCount = 0;
};

struct Transcript {
  std::vector<std::string> chunks;
  // Text still pending after the last call.
  std::string pending;
  std::int64_t lineCount = 0;
  std::uint32_t crc = 0;
};

// The room the passes guarantee the byte loop: 8,195 bytes, or the control
// lines and a line break when those are longer.
std::size_t OutputRoom(std::int32_t startPending);

// `text` must hold OutputRoom(scenario.startPending) bytes; the first
// startPending of them are filled with stand-ins for the control lines.
Transcript RunScenario(ByteLoopRoutine routine, const std::uint8_t *data, const LoopScenario &scenario, char *text);

// The running CRC that a scenario over these bytes must end with, by the
// portable CRC: reads of nothing leave the running CRC as it is.
std::uint32_t CrcAfterReads(std::uint32_t startCrc, const std::uint8_t *data, std::size_t size);

// Empty when both transcripts are the same, else where they first part.
std::string FirstDifference(const Transcript &expected, const Transcript &actual);

// Read sizes that split `total` bytes at random places, each at most `largest`.
template <typename Random>
std::vector<std::size_t> RandomReads(std::size_t total, std::size_t largest, Random &random) {
  std::vector<std::size_t> reads;
  while (total > 0) {
    const std::size_t size = std::min<std::size_t>(total, 1 + random() % largest);
    reads.push_back(size);
    total -= size;
  }
  return reads;
}

}  // namespace yenc::test
