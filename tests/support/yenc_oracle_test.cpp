// The oracle against values worked out apart from it (zlib's CRC, blocks
// written by hand from the format's rules), and its decode against its own
// blocks: every other test's expected text comes from it.
#include "support/yenc_oracle.h"

#include <gtest/gtest.h>

#include <ostream>

namespace yenc::test {
namespace {

// Empty input gives 0 because the initial ones and the final complement cancel out. The last check
// needs the leading zeros kept in the text.
TEST(OracleCrc32, GivesZlibsValues) {
  EXPECT_EQ(ModelCrc32(""), 0u);
  EXPECT_EQ(ModelCrc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(CrcText(std::string_view("\xD6\xE0\x13")), "ac8522a2");
  EXPECT_EQ(CrcText(0x0000ABCDu), "0000abcd");
}

// With line length 3, "=@=J" reaches column 4 before its break, and "=}" with 0x8B (the "a")
// reaches exactly 3. The literal is split after \x13 because the "a" would otherwise be read as
// another hexadecimal digit.
TEST(OracleBlocks, FollowTheFormatByHand) {
  // 0xD6, 0xE0 and 0x13 plus 42 are NUL, LF and "=": each escaped.
  EXPECT_EQ(WholeBlock("a b.bin",
                       std::string_view("\xD6\xE0\x13"
                                        "a",
                                        4),
                       3),
            "=ybegin line=3 size=4 name=a b.bin\r\n=@=J\r\n=}\x8B\r\n=yend size=4 crc32=" +
                CrcText(std::string_view("\xD6\xE0\x13"
                                         "a",
                                         4)) +
                " \r\n");
  // Part 3 holds only the fifth byte, so begin and end are both 5 and its size is 1, while
  // "=ybegin" keeps the full size of 5.
  EXPECT_EQ(PartBlock("p", "abcde", 2, 3),
            "=ybegin part=3 line=128 size=5 name=p\r\n=ypart begin=5 end=5\r\n\x8F\r\n=yend size=1 part=3 pcrc32=" +
                CrcText(std::string_view("e")) + " \r\n");
}

// As 131 is odd, each round of 256 passes through every byte value once, and each later round is
// shifted up by one. The 768 bytes are the most that a case's `dataSize` can ask for.
std::string AllBytes() {
  std::string bytes;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>((b * 131 + round) % 256);
  }
  return bytes;
}

struct RoundTrip {
  const char *label;
  BlockFields fields;
  std::size_t dataSize;
};

// GoogleTest finds this by its name and argument types, and prints the label in place of the
// struct's raw bytes.
void PrintTo(const RoundTrip &c, std::ostream *out) { *out << c.label; }

class OracleDecode : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(OracleDecode, GivesBackTheBytesAndFieldsOfItsBlocks) {
  const RoundTrip &c = GetParam();
  const std::string data = AllBytes().substr(0, c.dataSize);
  const auto block = DecodeBlock(ModelBlockText(c.fields, data));
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->data, data);
  EXPECT_EQ(block->begin.at("line"), std::to_string(c.fields.lineLength));
  EXPECT_EQ(block->begin.at("size"), std::to_string(c.fields.sourceSize));
  EXPECT_EQ(block->begin.at("name"), c.fields.name);
  const bool part = c.fields.partNumber > 0;
  EXPECT_EQ(block->part.empty(), !part);
  EXPECT_EQ(block->end.at(part ? "pcrc32" : "crc32"), CrcText(data));
  if (part) {
    EXPECT_EQ(block->begin.at("part"), std::to_string(c.fields.partNumber));
    EXPECT_EQ(block->part.at("begin"), std::to_string(c.fields.partOffset + 1));
    EXPECT_EQ(block->end.at("size"), std::to_string(c.fields.partLength));
  }
}

// Line length 1 breaks after every encoded byte. The last case passes 500 bytes under fields that
// say 768: the size keyword must keep 768 while the data and the CRC cover the 500.
INSTANTIATE_TEST_SUITE_P(Blocks, OracleDecode,
                         ::testing::Values(RoundTrip{"empty", {128, 0, "e.bin"}, 0},
                                           RoundTrip{"every_byte_line_1", {1, 768, "one"}, 768},
                                           RoundTrip{"every_byte_line_128", {128, 768, "a name with spaces"}, 768},
                                           RoundTrip{"part", {7, 1000, "p.bin", 2, 300, 300}, 300},
                                           RoundTrip{"short_of_its_fields", {128, 768, "s.bin"}, 500}),
                         [](const auto &param) { return std::string(param.param.label); });

// Each refusal spoils one thing in a block that is otherwise accepted; in the last, "=" ends the
// data line with nothing left to escape.
TEST(OracleDecode, RefusesWhatIsNoSingleBlock) {
  const std::string good = WholeBlock("x", "abc");
  EXPECT_TRUE(DecodeBlock(good).has_value());
  EXPECT_FALSE(DecodeBlock("").has_value());
  EXPECT_FALSE(DecodeBlock(good.substr(good.find("\r\n") + 2)).has_value()) << "no =ybegin line";
  EXPECT_FALSE(DecodeBlock(good.substr(0, good.find("=yend"))).has_value()) << "no =yend line";
  EXPECT_FALSE(DecodeBlock(good + good).has_value()) << "a second block";
  EXPECT_FALSE(DecodeBlock("=ybegin line=128 size=1 name=x\r\nab=\r\n=yend size=1 crc32=0 \r\n").has_value());
}

// 0x8B less 42 is "a"; "}" less 64 and then 42 is 0x13. The false crc32=0 does not matter, since
// decoding checks no CRC.
TEST(OracleDecode, TakesLinesEndedByLineFeedsAlone) {
  const auto block = DecodeBlock("=ybegin line=128 size=2 name=x\n\x8B=}\n=yend size=2 crc32=0\n");
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->data, "a\x13");
}

}  // namespace
}  // namespace yenc::test
