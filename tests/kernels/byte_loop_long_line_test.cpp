// One line longer than 2 GiB, as a source of 2^31 + 100 bytes gives with
// LineLength INT32_MAX: the reads of a zero buffer are streamed through the
// portable loop and every fast one, and the text each flushes is summed up
// rather than kept.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "kernels/byte_loop.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32.h"
#include "test_data.h"

namespace yenc::test {
namespace {

constexpr std::size_t kRead = 8192;
constexpr std::uint64_t kSourceSize = (std::uint64_t{1} << 31) + 100;
// The source byte at INT32_MAX - 1 is escaped: its pair takes the line count
// from INT32_MAX - 1 past INT32_MAX.
constexpr std::uint64_t kEscapeAt = INT32_MAX - 1;
constexpr std::size_t kTailLength = 128;

struct StreamSummary {
  std::uint64_t length = 0;
  std::uint32_t textCrc = 0;
  // The last characters of the text, the pending ones included.
  std::string tail;
  std::int64_t lineCount = 0;
  std::uint32_t crc = 0;

  bool operator==(const StreamSummary &) const = default;

  void Add(const char *text, std::size_t count) {
    length += count;
    textCrc = Crc32Update(textCrc, text, static_cast<std::uint32_t>(count));
    tail.append(text + (count > kTailLength ? count - kTailLength : 0), text + count);
    if (tail.size() > kTailLength) tail.erase(0, tail.size() - kTailLength);
  }

  static void Flushed(void *context, const char *text, std::int32_t length) {
    static_cast<StreamSummary *>(context)->Add(text, static_cast<std::size_t>(length));
  }
};

StreamSummary Stream(ByteLoopRoutine routine) {
  const std::vector<std::uint8_t> zeros(kRead);
  std::vector<std::uint8_t> escape(kRead);
  escape[kEscapeAt % kRead] = kEscapedSources[0];
  std::vector<char> text(kFlushThreshold + 3);
  const std::int32_t lineLength = INT32_MAX;
  StreamSummary summary;
  ByteLoopOutput out{text.data(), 0, 0, &lineLength, 0, {&StreamSummary::Flushed, &summary}};
  for (std::uint64_t at = 0; at < kSourceSize; at += kRead) {
    const auto read = static_cast<std::size_t>(std::min<std::uint64_t>(kRead, kSourceSize - at));
    routine(out, (at / kRead == kEscapeAt / kRead ? escape : zeros).data(), read);
  }
  summary.Add(text.data(), static_cast<std::size_t>(out.pending));
  summary.lineCount = out.lineCount;
  summary.crc = out.crc;
  return summary;
}

TEST(ByteLoopKernels, BreakALineOfMoreThanTwoGibibytesAlike) {
  const StreamSummary expected = Stream(&ByteLoopPortable);
  // Zeros encode to "*"; the escaped byte is "=@", after which the line ends
  // and the last 101 bytes begin the next.
  EXPECT_EQ(expected.length, kSourceSize + 1 + 2);
  EXPECT_EQ(expected.tail, std::string(23, '*') + "=@\r\n" + std::string(101, '*'));
  EXPECT_EQ(expected.lineCount, 101);
  const auto kernels = AvailableByteLoops();
  for (auto kernel = kernels.begin(); kernel != kernels.end() - 1; ++kernel) {
    EXPECT_TRUE(Stream(kernel->routine) == expected) << kernel->name;
  }
}

}  // namespace
}  // namespace yenc::test
