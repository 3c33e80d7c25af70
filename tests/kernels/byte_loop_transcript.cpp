#include "byte_loop_transcript.h"

#include <algorithm>
#include <cstring>

#include "kernels/crc32.h"

namespace yenc::test {

namespace {

// A host string as the passes see one: word 2 points one byte before the
// text, word 4 is the length.
struct FakeHostString {
  std::intptr_t words[4] = {};
  HostString handle() { return reinterpret_cast<HostString>(words); }
};

struct Recorder {
  Transcript transcript;
  std::int32_t *lineLength;
  std::vector<std::int32_t>::const_iterator nextLineLength, lastLineLength;

  static void Receive(void *context, HostString buffer) {
    auto &self = *static_cast<Recorder *>(context);
    self.transcript.chunks.emplace_back(StringView(buffer));
    // The loop must store the length afresh before every call.
    SetStringLength(buffer, -1);
    if (self.nextLineLength != self.lastLineLength) *self.lineLength = *self.nextLineLength++;
  }
};

std::string Describe(std::size_t chunk, const std::string &expected, const std::string &actual) {
  const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return "chunk " + std::to_string(chunk) + " (" + std::to_string(expected.size()) + " bytes expected, " +
         std::to_string(actual.size()) + " got) first differs at byte " + std::to_string(e - expected.begin());
}

}  // namespace

std::size_t OutputRoom(std::int32_t startPending) {
  return static_cast<std::size_t>(std::max(kFlushThreshold + 3, startPending + 2));
}

Transcript RunScenario(ByteLoopRoutine routine, const std::uint8_t *data, const LoopScenario &scenario, char *text) {
  std::int32_t lineLength = scenario.lineLength;
  Recorder recorder{{}, &lineLength, scenario.lineLengthAtFlush.begin(), scenario.lineLengthAtFlush.end()};
  FakeHostString buffer;
  buffer.words[1] = reinterpret_cast<std::intptr_t>(text - 1);
  for (std::int32_t i = 0; i < scenario.startPending; ++i) text[i] = static_cast<char>('A' + i % 26);

  PassOutput out{buffer.handle(), text,        scenario.startPending, 0, Sink{&Recorder::Receive, &recorder},
                 &lineLength,     scenario.startCrc};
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
    return std::to_string(expected.chunks.size()) + " sink calls expected, " + std::to_string(actual.chunks.size()) +
           " made";
  }
  if (expected.pending != actual.pending) return "pending text: " + Describe(common, expected.pending, actual.pending);
  if (expected.lineCount != actual.lineCount) {
    return "line count " + std::to_string(expected.lineCount) + " expected, " + std::to_string(actual.lineCount) +
           " left";
  }
  if (expected.crc != actual.crc) return "a different CRC";
  return {};
}

}  // namespace yenc::test
