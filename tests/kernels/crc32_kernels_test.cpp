// Every CRC-32 variant against the portable reference and the standard check value.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "guarded_memory.h"
#include "kernel_printing.h"
#include "kernels/crc32.h"
#include "kernels/crc32_kernels.h"

namespace yenc::test {
namespace {

class Crc32KernelTest : public testing::TestWithParam<Crc32Kernel> {};

TEST_P(Crc32KernelTest, GivesTheCheckValueWholeAndSplit) {
  constexpr std::string_view kDigits = "123456789";
  const Crc32Routine crc = GetParam().routine;
  // The published CRC-32 check value for these nine digits; feeding four and then five must give
  // the same, since the result of one call is the running value of the next.
  EXPECT_EQ(crc(0, kDigits.data(), 9), 0xCBF43926u);
  EXPECT_EQ(crc(crc(0, kDigits.data(), 4), kDigits.data() + 4, 5), 0xCBF43926u);
}

TEST_P(Crc32KernelTest, NoDataGivesZero) {
  // A null pointer resets the CRC to zero whatever the length, while an empty block at a real
  // address keeps the running value.
  EXPECT_EQ(GetParam().routine(0x12345678u, nullptr, 100), 0u);
  EXPECT_EQ(GetParam().routine(0x12345678u, "x", 0), 0x12345678u);
}

// Every length up to a few folding blocks, and random longer ones, at every
// alignment, from random running values, whole and split in two; the data
// ends at a guard page.
TEST_P(Crc32KernelTest, MatchesReferenceOnLengthsAlignmentsAndSplits) {
  const Crc32Routine crc = GetParam().routine;
  std::mt19937 random(11);
  constexpr std::uint32_t kLongest = 70000;
  GuardedMemory memory(kLongest + 16);
  // End(0) is the first byte of the guard page, so it serves only as a bound and is never
  // dereferenced.
  std::uint8_t *const end = memory.End(0);
  for (std::uint8_t *p = memory.End(kLongest + 16); p != end; ++p) *p = static_cast<std::uint8_t>(random());

  const auto check = [&](std::uint32_t length, std::uint32_t misalignment) {
    // Misalignment moves the data down from the guard: at 0 the last byte touches the guard page,
    // at 15 there are 15 bytes between. The 16 extra bytes of memory leave room for this at the
    // longest length.
    const std::uint8_t *start = end - length - misalignment;
    const auto running = static_cast<std::uint32_t>(random());
    const std::uint32_t expected = Crc32UpdatePortable(running, start, length);
    ASSERT_EQ(crc(running, start, length), expected) << length << " bytes, " << misalignment << " off the guard";
    // The split lies in 0 to length - 1, so the second part is empty only when the whole is, and
    // the first may be empty. Length 0 is set apart because the remainder by zero is undefined.
    const auto split = length == 0 ? 0u : static_cast<std::uint32_t>(random() % length);
    ASSERT_EQ(crc(crc(running, start, split), start + split, length - split), expected)
        << length << " bytes split at " << split;
  };
  for (std::uint32_t length = 0; length <= 300; ++length) {
    for (std::uint32_t misalignment = 0; misalignment < 16; ++misalignment) check(length, misalignment);
  }
  for (int round = 0; round < 200; ++round) {
    check(static_cast<std::uint32_t>(random() % kLongest), static_cast<std::uint32_t>(random() % 16));
  }
  // The random lengths stop at 69,999, so the longest one has to be asked for by name.
  check(8192, 0);
  check(kLongest, 0);
}

// The last entry of the list is left out. Both calls must give iterators into the same storage, or
// the range would not be valid.
INSTANTIATE_TEST_SUITE_P(Kernels, Crc32KernelTest,
                         testing::ValuesIn(AvailableCrc32s().begin(), AvailableCrc32s().end() - 1),
                         [](const auto &kernel) { return TestNameOf(kernel.param); });

}  // namespace
}  // namespace yenc::test
