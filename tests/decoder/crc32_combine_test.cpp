// The CRC of two runs joined, from theirs, against the CRC of the joined bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "decoder/crc32_combine.h"
#include "support/yenc_oracle.h"

namespace yenc {
namespace {

std::uint32_t CrcOf(const std::string &bytes) { return test::ModelCrc32(bytes); }

TEST(Crc32CombineTest, EqualsTheCrcOfTheJoinedBytes) {
  std::mt19937 random(5);
  std::string bytes(70000, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random());
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{999}, std::size_t{65536},
                                bytes.size() - 1, bytes.size()}) {
    const std::string first = bytes.substr(0, cut);
    const std::string second = bytes.substr(cut);
    EXPECT_EQ(Crc32Combine(CrcOf(first), CrcOf(second), static_cast<std::int64_t>(second.size())), CrcOf(bytes))
        << "cut at " << cut;
  }
}

}  // namespace
}  // namespace yenc
