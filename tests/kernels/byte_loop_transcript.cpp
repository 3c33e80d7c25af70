/*
 * Drives a byte loop through a scenario and keeps what it hands to its sink as a transcript. The
 * recorder is that sink: the loop flushes into it through a plain function pointer and a context
 * pointer, and it answers by changing the line length that the loop reads through its own pointer.
 * What is left in the output after the last read completes the transcript, and two transcripts are
 * then compared in the order the text was produced.
 */
#include "byte_loop_transcript.h"

#include <algorithm>
#include <cstring>

#include "kernels/crc32.h"

namespace yenc::test {

namespace {

struct Recorder {
  Transcript transcript;
  std::int32_t *lineLength;
  std::vector<std::int32_t>::const_iterator nextLineLength, lastLineLength;

  static void Receive(void *context, const char *text, std::int32_t length) {
    auto &self = *static_cast<Recorder *>(context);
    self.transcript.chunks.emplace_back(text, static_cast<std::size_t>(length));
    // Used up one value per flush, before control returns to the loop, so the loop's very next
    // line-length test already sees the new value.
    if (self.nextLineLength != self.lastLineLength) *self.lineLength = *self.nextLineLength++;
  }
};

std::string Describe(std::size_t chunk, const std::string &expected, const std::string &actual) {
  // The four-iterator form stops at the shorter string's end, so when one string is a prefix of
  // the other the reported byte is the shorter length.
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return "chunk " + std::to_string(chunk) + " (" + std::to_string(expected.size()) + " bytes expected, " +
         std::to_string(actual.size()) + " got) first differs at byte " + std::to_string(e - expected.begin());
}

}  // namespace

std::size_t OutputRoom(std::int32_t startPending) {
  // With a threshold of 8,192, the fullest case is 8,191 bytes pending, a line break to 8,193 and
  // an escaped byte to 8,195, which is then flushed. Longer control lines are over the threshold
  // already, so the first byte, two characters at most, forces the flush.
  return static_cast<std::size_t>(std::max(kFlushThreshold + 3, startPending + 2));
}

Transcript RunScenario(ByteLoopRoutine routine, const std::uint8_t *data, const LoopScenario &scenario, char *text) {
  std::int32_t lineLength = scenario.lineLength;
  Recorder recorder{{}, &lineLength, scenario.lineLengthAtFlush.begin(), scenario.lineLengthAtFlush.end()};
  for (std::int32_t i = 0; i < scenario.startPending; ++i) text[i] = static_cast<char>('A' + i % 26);

  // The output and the recorder point at the same local line length; that is how a flush reaches
  // the loop.
  ByteLoopOutput out{text,        scenario.startPending, scenario.startLineCount,
                     &lineLength, scenario.startCrc,     {&Recorder::Receive, &recorder}};
  for (const std::size_t read : scenario.reads) {
    routine(out, data, read);
    data += read;
  }
  recorder.transcript.pending.assign(text, static_cast<std::size_t>(out.pending));
  recorder.transcript.lineCount = out.lineCount;
  recorder.transcript.crc = out.crc;
  return recorder.transcript;
}

std::uint32_t CrcAfterReads(std::uint32_t startCrc, const std::uint8_t *data, std::size_t size) {
  return size == 0 ? startCrc : Crc32UpdatePortable(startCrc, data, static_cast<std::uint32_t>(size));
}

std::string FirstDifference(const Transcript &expected, const Transcript &actual) {
  const std::size_t common = std::min(expected.chunks.size(), actual.chunks.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (expected.chunks[i] != actual.chunks[i]) return Describe(i, expected.chunks[i], actual.chunks[i]);
  }
  if (expected.chunks.size() != actual.chunks.size()) {
    return std::to_string(expected.chunks.size()) + " flushes expected, " + std::to_string(actual.chunks.size()) +
           " made";
  }
  // The chunk number given here is the count of flushed chunks, which are all equal by now.
  if (expected.pending != actual.pending) return "pending text: " + Describe(common, expected.pending, actual.pending);
  if (expected.lineCount != actual.lineCount) {
    return "line count " + std::to_string(expected.lineCount) + " expected, " + std::to_string(actual.lineCount) +
           " left";
  }
  if (expected.crc != actual.crc) return "a different CRC";
  return {};
}

}  // namespace yenc::test
