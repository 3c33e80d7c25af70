/*
 * Pins the portable CRC-32 to values from outside this code, so that it can serve as the reference
 * for other tests. It checks the standard digits, the null and empty inputs and, when the build
 * has zlib, random data against zlib's own function. The dispatching entry point gets a few of the
 * same checks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "kernels/crc32.h"

#if YENC_TEST_WITH_ZLIB
#include <zlib.h>
#endif

namespace yenc {
namespace {

constexpr std::string_view kDigits = "123456789";

TEST(Crc32, StandardCheckValueWholeAndSplit) {
  EXPECT_EQ(Crc32UpdatePortable(0, kDigits.data(), 9), 0xCBF43926u);
  EXPECT_EQ(Crc32UpdatePortable(Crc32UpdatePortable(0, kDigits.data(), 4), kDigits.data() + 4, 5), 0xCBF43926u);
  EXPECT_EQ(Crc32Update(0, kDigits.data(), 9), 0xCBF43926u);
}

TEST(Crc32, NoDataGivesZeroWhateverTheRunningValue) {
  EXPECT_EQ(Crc32UpdatePortable(0x12345678u, nullptr, 0), 0u);
  // The length is not looked at when the pointer is null: 100 bytes of nothing still give zero.
  // The last line of this test shows that an empty block at a real address behaves differently.
  EXPECT_EQ(Crc32UpdatePortable(0x12345678u, nullptr, 100), 0u);
  EXPECT_EQ(Crc32Update(0xFFFFFFFFu, nullptr, 5), 0u);
  EXPECT_EQ(Crc32UpdatePortable(0x12345678u, kDigits.data(), 0), 0x12345678u);
}

#if YENC_TEST_WITH_ZLIB
// zlib's crc32 is the reference: every length around the eight-byte steps,
// every alignment, fed whole and in two pieces.
TEST(Crc32, MatchesZlibOnRandomLengthsAlignmentsAndSplits) {
  // A fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(4096 + 16);
  for (auto &byte : data) byte = static_cast<std::uint8_t>(random());
  for (std::uint32_t length = 0; length < 300; ++length) {
    for (std::uint32_t offset = 0; offset < 8; ++offset) {
      const std::uint8_t *start = data.data() + offset;
      const auto expected = static_cast<std::uint32_t>(::crc32(0, start, length));
      ASSERT_EQ(Crc32UpdatePortable(0, start, length), expected) << length << " at " << offset;
      // Lengths 0 to 2 split into an empty first part and the rest, and 299 splits into 99 and
      // 200, so both parts meet many different remainders of eight.
      const std::uint32_t split = length / 3;
      ASSERT_EQ(Crc32UpdatePortable(Crc32UpdatePortable(0, start, split), start + split, length - split), expected);
    }
  }
  const auto whole = static_cast<std::uint32_t>(::crc32(0, data.data(), 4096));
  EXPECT_EQ(Crc32Update(0, data.data(), 4096), whole);
}
#endif

}  // namespace
}  // namespace yenc
