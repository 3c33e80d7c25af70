/*
 * Checks the text of the yEnc begin, part and end lines, and the host calls made to build them.
 * Small helpers give each writer a buffer of its declared bound and turn the returned count into a
 * string, so the tests compare whole lines. The same lines are expected from hosts that render
 * zero or negative hex differently, and from a host that offers neither number method.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "encoder/yenc_format.h"
#include "support/hosted_test.h"

namespace yenc::test {
namespace {

using ::testing::ElementsAre;

// The returned count alone sets the string's length, so the buffer needs no terminator.
std::string EndLine(std::int64_t size, std::uint32_t crc, std::int64_t part) {
  char line[kEndLineBound];
  return {line, static_cast<std::size_t>(WriteEndLine(size, crc, part, line))};
}

// A name has no fixed limit, so its length is added to the bound for the other fields. The writer
// runs while the resize argument is evaluated, when the string still has its full size; the resize
// then trims it to the count.
std::string BeginLine(std::int64_t part, std::int32_t lineLength, std::int64_t size, HostString name) {
  std::string line(static_cast<std::size_t>(kBeginLineFixedBound + StringLength(name)), '\0');
  line.resize(static_cast<std::size_t>(WriteBeginLine(part, lineLength, size, name, line.data())));
  return line;
}

std::string PartLine(std::int64_t begin, std::int64_t end) {
  char line[kPartLineBound];
  return {line, static_cast<std::size_t>(WritePartLine(begin, end, line))};
}

struct HostVariant {
  const char *label;
  emulated_host::FormatZero zero;
  emulated_host::HexNegative hex;
};

// Every line is the same text whatever the host renders for 0 and for a
// negative Hex: where the host's text cannot stand, the library writes it.
class LineBuilders : public HostedTest, public ::testing::WithParamInterface<HostVariant> {
 protected:
  // Takes both renderings from the parameter, so each expected line is checked against every
  // variant.
  emulated_host::HostOptions Options() const override {
    emulated_host::HostOptions options;
    options.formatZero = GetParam().zero;
    options.hexNegative = GetParam().hex;
    return options;
  }
};

// A part of zero or below leaves out the part field and selects "crc32"; a positive one adds it
// and selects "pcrc32". The sizes above 2,147,483,647 would not survive 32-bit signed arithmetic.
// The CRCs cbf43926 and ffffffff have their top bit set, so they are negative as a signed Integer
// and exercise the host's negative hex.
TEST_P(LineBuilders, WriteTheExactLines) {
  // The length counts bytes, not characters: the accented letter takes two, which makes nine.
  const HostString name = BuildString("a b\xC3\xA9.bin", 9);
  EXPECT_EQ(BeginLine(0, 128, 3, name), "=ybegin line=128 size=3 name=a b\xC3\xA9.bin\r\n");
  EXPECT_EQ(BeginLine(3, -5, 0, name), "=ybegin part=3 line=-5 size=0 name=a b\xC3\xA9.bin\r\n");
  EXPECT_EQ(BeginLine(-1, 0, 3'000'000'000, nullptr), "=ybegin line=0 size=3000000000 name=\r\n");
  EXPECT_EQ(PartLine(21, 25), "=ypart begin=21 end=25\r\n");
  EXPECT_EQ(PartLine(2'147'483'649, 4'294'967'296), "=ypart begin=2147483649 end=4294967296\r\n");
  EXPECT_EQ(EndLine(3, 0x352441c2u, 0), "=yend size=3 crc32=352441c2 \r\n");
  EXPECT_EQ(EndLine(500, 0xABCDu, 3), "=yend size=500 part=3 pcrc32=0000abcd \r\n");
  EXPECT_EQ(EndLine(0, 0, 0), "=yend size=0 crc32=00000000 \r\n");
  EXPECT_EQ(EndLine(9, 0xCBF43926u, -2), "=yend size=9 crc32=cbf43926 \r\n");
  EXPECT_EQ(EndLine(9, 0xFFFFFFFFu, 1), "=yend size=9 part=1 pcrc32=ffffffff \r\n");
  UnlockString(name);
}

// The second and third variants each change one rendering from the first, so a failure points to
// the rendering responsible.
INSTANTIATE_TEST_SUITE_P(Hosts, LineBuilders,
                         ::testing::Values(HostVariant{"ZeroAsDigit", emulated_host::FormatZero::kDigit,
                                                       emulated_host::HexNegative::kBitPattern},
                                           HostVariant{"ZeroAsNothing", emulated_host::FormatZero::kEmpty,
                                                       emulated_host::HexNegative::kBitPattern},
                                           HostVariant{"HexWithMinusSign", emulated_host::FormatZero::kDigit,
                                                       emulated_host::HexNegative::kMinusSign}),
                         [](const auto &param) { return std::string(param.param.label); });

class LineBuilderCalls : public HostedTest {};

// The host calls of a line come in the order of its fields, each number text
// released before the next piece; the CRC's strings in the order H, Z, J, R.
TEST_F(LineBuilderCalls, FollowTheFieldOrder) {
  // A positive part makes this call use both number formatting and hex, so neither lookup shows up
  // in the trace started afterwards.
  EndLine(1, 1, 1);  // loads the global methods
  host().SetTracing(true);
  EXPECT_EQ(EndLine(500, 0xABCDu, 3), "=yend size=500 part=3 pcrc32=0000abcd \r\n");
  // The CRC 0xABCD reaches Hex as 43981. Eight zeros are put before "ABCD" and the last eight
  // characters kept, giving "0000ABCD", which is then lowercased.
  EXPECT_THAT(host().Trace(),
              ElementsAre(R"(REALBuildString("#",1))", R"(Format(500,"#"))", R"(REALUnlockString("#"))",
                          R"(REALUnlockString("500"))", R"(REALBuildString("#",1))", R"(Format(3,"#"))",
                          R"(REALUnlockString("#"))", R"(REALUnlockString("3"))", "Hex(43981)",
                          R"(REALBuildString("00000000",8))", R"(RuntimeAddString("00000000","ABCD"))",
                          R"(Right("00000000ABCD",8))", R"(Lowercase("0000ABCD"))", R"(REALUnlockString("ABCD"))",
                          R"(REALUnlockString("00000000"))", R"(REALUnlockString("00000000ABCD"))",
                          R"(REALUnlockString("0000ABCD"))", R"(REALUnlockString("0000abcd"))"));
}

// Without the global methods the library writes every number and CRC itself.
TEST_F(LineBuilderCalls, HostWithoutGlobalMethodsStillGetsFullLines) {
  for (const char *declaration :
       {"Format(number as Double,format as String) as String", "Hex(value as Integer) as String"}) {
    // Both methods are withheld before the startup entries are resolved and before a line is
    // built, so the writers meet a host that lacks them.
    host().Withhold(declaration);
  }
  KeepResolver(emulated_host::Resolve);
  ASSERT_TRUE(ResolveStartupEntries());
  // A size of zero and a CRC with leading zeros are the values where plain number text would most
  // easily differ from the host route.
  EXPECT_EQ(BeginLine(2, 128, 0, nullptr), "=ybegin part=2 line=128 size=0 name=\r\n");
  EXPECT_EQ(EndLine(10, 0x0000abcdu, 2), "=yend size=10 part=2 pcrc32=0000abcd \r\n");
}

}  // namespace
}  // namespace yenc::test
