// Every fast byte loop against the portable reference, and that reference
// against a plain model of the contract: the same flushes with the same
// bytes, the same text left pending, the same line count.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_loop_model.h"
#include "byte_loop_transcript.h"
#include "guarded_memory.h"
#include "kernel_printing.h"
#include "kernels/byte_loop_kernels.h"
#include "support/yenc_oracle.h"
#include "test_data.h"

namespace yenc::test {
namespace {

// Sizes the input buffer, so no case may use more data than this.
constexpr std::size_t kMaxData = 40000;
// Sizes the output buffer; a scenario starting with more pending text would overrun the room
// reserved.
constexpr std::int32_t kMaxStartPending = 12000;

// The portable loop is checked against the model, every other against it.
ByteLoopRoutine ReferenceOf(const ByteLoopKernel &kernel) {
  // Keeps the portable loop from being compared with itself, which would pass whatever it did.
  return kernel.routine == &ByteLoopPortable ? &ByteLoopModel : &ByteLoopPortable;
}

// Runs each available loop and its reference over the same input, and compares what the two
// transcripts hold.
class ByteLoopKernelTest : public testing::TestWithParam<ByteLoopKernel> {
 protected:
  // Input that ends at a guard page, and output room that does: the room the
  // passes guarantee, not a byte more.
  std::string CompareWithReference(const std::vector<std::uint8_t> &data, const LoopScenario &scenario) {
    std::uint8_t *placed = input_.End(data.size());
    // An empty vector may give a null pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!data.empty()) std::memcpy(placed, data.data(), data.size());
    // Both runs write into this one buffer. That works because a transcript keeps its chunks as
    // strings of its own, so the second run cannot alter the first one's result.
    char *text = reinterpret_cast<char *>(output_.End(OutputRoom(scenario.startPending)));
    const Transcript expected = RunScenario(ReferenceOf(GetParam()), placed, scenario, text);
    // Checks the reference against a CRC taken directly from the data, so two loops that agree on
    // a wrong CRC do not pass.
    if (expected.crc != CrcAfterReads(scenario.startCrc, data.data(), data.size())) {
      return "the reference's CRC is not that of the data";
    }
    const Transcript actual = RunScenario(GetParam().routine, placed, scenario, text);
    return FirstDifference(expected, actual);
  }

  // GoogleTest builds a new fixture for each test, so the fixed seed gives every loop the same
  // data and makes a failure repeatable.
  std::mt19937 random_{7};

 private:
  GuardedMemory input_{kMaxData};
  GuardedMemory output_{OutputRoom(kMaxStartPending)};
};

// A named scenario. lineLengthAtFlush lists the line lengths that take effect as flushes happen;
// when it is empty, the length stays as it started.
struct EdgeCase {
  const char *what;
  std::int32_t lineLength;
  std::int32_t startPending;
  Bytes bytes;
  std::size_t size;
  std::size_t largestRead;
  std::vector<std::int32_t> lineLengthAtFlush;
  std::int64_t startLineCount = 0;
};

// In the row for a pair across INT32_MAX every byte becomes two characters. From INT32_MAX - 5001,
// 2500 pairs bring the count to INT32_MAX - 1, and the next pair takes it to INT32_MAX + 1, which
// a 32-bit count could not hold.
const EdgeCase kEdgeCases[] = {
    {"lines of 1", 1, 0, Bytes::kRandom, 20000, 8192, {}},
    {"lines of 2", 2, 0, Bytes::kHalfEscapes, 20000, 8192, {}},
    {"lines of 127", 127, 0, Bytes::kRandom, 30000, 8192, {}},
    {"lines of 128", 128, 0, Bytes::kRandom, 30000, 8192, {}},
    {"lines of 129", 129, 0, Bytes::kRandom, 30000, 8192, {}},
    {"lines of 997", 997, 0, Bytes::kRandom, 30000, 8192, {}},
    {"lines one vector long", 32, 0, Bytes::kRandom, 20000, 8192, {}},
    {"lines a byte past a vector", 17, 0, Bytes::kHalfEscapes, 20000, 8192, {}},
    {"lines of 0", 0, 0, Bytes::kRandom, 20000, 8192, {}},
    {"negative lines", -5, 0, Bytes::kRandom, 20000, 8192, {}},
    {"the least line length", INT32_MIN, 0, Bytes::kHalfEscapes, 5000, 8192, {}},
    {"one endless line", INT32_MAX, 0, Bytes::kRandom, 40000, 8192, {}},
    {"no escapes", 128, 0, Bytes::kNoEscapes, 30000, 8192, {}},
    {"zeros", 128, 0, Bytes::kZeros, 30000, 8192, {}},
    {"all escapes", 128, 0, Bytes::kAllEscapes, 30000, 8192, {}},
    {"all escapes, odd lines", 129, 0, Bytes::kAllEscapes, 30000, 8192, {}},
    {"half escapes", 997, 0, Bytes::kHalfEscapes, 30000, 8192, {}},
    {"plain runs between random ones", 128, 0, Bytes::kRuns, 40000, 8192, {}},
    {"control lines just short of a flush", 128, 8191, Bytes::kRandom, 20000, 8192, {}},
    {"control lines where vectors stop", 128, 8150, Bytes::kAllEscapes, 20000, 8192, {}},
    {"control lines of exactly a flush", 128, 8192, Bytes::kRandom, 20000, 8192, {}},
    {"control lines longer than a flush", 128, 8193, Bytes::kAllEscapes, 20000, 8192, {}},
    {"control lines far longer than a flush", 997, kMaxStartPending, Bytes::kRandom, 20000, 8192, {}},
    {"reads of one byte", 31, 0, Bytes::kHalfEscapes, 3000, 1, {}},
    {"short reads", 64, 0, Bytes::kRandom, 20000, 40, {}},
    {"a flush changes LineLength", 997, 0, Bytes::kRandom, 40000, 8192, {1, 128, 0, INT32_MAX, 33}},
    {"a flush shortens a line in progress", INT32_MAX, 0, Bytes::kNoEscapes, 40000, 8192, {5, -1, 200}},
    {"no data", 128, 100, Bytes::kRandom, 0, 8192, {}},
    // A line of more than 2 GiB: a pair takes the count past INT32_MAX.
    {"a pair across INT32_MAX", INT32_MAX, 0, Bytes::kAllEscapes, 20000, 8192, {}, INT32_MAX - 5001},
    {"escapes about INT32_MAX", INT32_MAX, 0, Bytes::kHalfEscapes, 20000, 8192, {}, INT32_MAX - 3000},
};

TEST_P(ByteLoopKernelTest, MatchesReferenceOnEdgeCases) {
  for (const EdgeCase &edge : kEdgeCases) {
    // The rows share one generator, so adding or moving a row changes the data of those after it.
    const auto data = MakeBytes(edge.bytes, edge.size, random_);
    const LoopScenario scenario{edge.lineLength,
                                edge.startPending,
                                RandomReads(edge.size, edge.largestRead, random_),
                                edge.lineLengthAtFlush,
                                0,
                                edge.startLineCount};
    // Not fatal, so one failing row does not hide the others.
    EXPECT_EQ(CompareWithReference(data, scenario), "") << edge.what;
  }
}

// Random lengths, line lengths, control lines, splits and flush behaviour.
TEST_P(ByteLoopKernelTest, MatchesReferenceOnRandomScenarios) {
  // Values at and around 16, 32, 64 and 128, along with zero, a negative and the greatest length.
  // The index below is taken modulo 19, the number of entries, and has to change with the list.
  constexpr std::int32_t kLineLengths[] = {1,  2,  3,   15,  16,  17,  31, 32, 33,       63,
                                           64, 65, 127, 128, 129, 997, 0,  -1, INT32_MAX};
  const auto anyLineLength = [&] {
    // One draw in four gives any length from 1 to 300, the others one from the list.
    return random_() % 4 == 0 ? static_cast<std::int32_t>(1 + random_() % 300) : kLineLengths[random_() % 19];
  };
  for (int round = 0; round < 300; ++round) {
    // The modulus must match the number of byte kinds.
    const auto bytes = static_cast<Bytes>(random_() % 6);
    // From 0 to kMaxData - 1, so empty input occurs and the buffer is large enough.
    const std::size_t size = random_() % kMaxData;
    LoopScenario scenario;
    scenario.lineLength = anyLineLength();
    // Starts with nothing pending, anywhere below the threshold, within the last 100 positions
    // before it, or from the threshold up to kMaxStartPending - 1.
    switch (random_() % 4) {
      case 0: scenario.startPending = 0; break;
      case 1: scenario.startPending = static_cast<std::int32_t>(random_() % kFlushThreshold); break;
      case 2: scenario.startPending = kFlushThreshold - 1 - static_cast<std::int32_t>(random_() % 100); break;
      default:
        scenario.startPending =
            kFlushThreshold + static_cast<std::int32_t>(random_() % (kMaxStartPending - kFlushThreshold));
        break;
    }
    // Half of the rounds allow reads of up to 8192 bytes; the others cap them at a figure between
    // 1 and 200, which splits the data far more often.
    scenario.reads = RandomReads(size, random_() % 2 == 0 ? 8192 : 1 + random_() % 200, random_);
    if (random_() % 4 == 0) {
      for (int i = 0; i < 3; ++i) scenario.lineLengthAtFlush.push_back(anyLineLength());
    }
    scenario.startCrc = static_cast<std::uint32_t>(random_());
    const auto data = MakeBytes(bytes, size, random_);
    // Fatal, so the first failing round is the one reported, with the figures needed to recognise
    // it.
    ASSERT_EQ(CompareWithReference(data, scenario), "")
        << "round " << round << ", " << size << " bytes of kind " << static_cast<int>(bytes) << ", LineLength "
        << scenario.lineLength << ", start pending " << scenario.startPending;
  }
}

// The portable loop's text, read after read and flush after flush, is the
// data lines of the tests' oracle of yEnc text.
TEST(PortableByteLoop, WritesTheOraclesDataLines) {
  std::mt19937 random(13);
  const struct {
    Bytes bytes;
    std::int32_t lineLength;
  } kCases[] = {{Bytes::kRandom, 128}, {Bytes::kAllEscapes, 129}, {Bytes::kHalfEscapes, 1},
                {Bytes::kRuns, 997},   {Bytes::kZeros, 0},        {Bytes::kHalfEscapes, INT32_MAX}};
  for (const auto &c : kCases) {
    const auto data = MakeBytes(c.bytes, 30000, random);
    const LoopScenario scenario{c.lineLength, 0, RandomReads(data.size(), 8192, random), {}};
    // Room for a start with nothing pending, as in each of these cases.
    std::vector<char> text(OutputRoom(0));
    const Transcript transcript = RunScenario(&ByteLoopPortable, data.data(), scenario, text.data());
    std::string all;
    for (const std::string &chunk : transcript.chunks) all += chunk;
    all += transcript.pending;
    // The loop ends a line only once it is full, while the oracle also ends the last, partial one.
    // With 30000 escaped bytes and a length of 129, a line fills at 65 pairs; 461 lines leave 35
    // pairs, so the count is 70 and the break is added here.
    if (transcript.lineCount > 0) all += "\r\n";
    EXPECT_EQ(all, ModelDataLines({reinterpret_cast<const char *>(data.data()), data.size()}, c.lineLength))
        << "LineLength " << c.lineLength;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ByteLoopKernelTest,
                         testing::ValuesIn(AvailableByteLoops().begin(), AvailableByteLoops().end()),
                         [](const auto &kernel) { return TestNameOf(kernel.param); });
// GoogleTest otherwise reports a failure for a parameterized suite that ends up with no
// parameters, as an empty list of loops would leave it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ByteLoopKernelTest);

}  // namespace
}  // namespace yenc::test
