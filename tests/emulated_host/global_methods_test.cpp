// Format, Hex, Right and Lowercase as the host renders them, both renderings
// of Format(0) and of a negative Hex, and the trace of the calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Copies the text out before releasing the result. Each call makes four host calls (build the
// pattern, Format, two unlocks), and the trace test below counts on that order.
std::string Formatted(double number) {
  const HostString pattern = routines::REALBuildString("#", 1);
  const HostString result = routines::Format(number, pattern);
  routines::REALUnlockString(pattern);
  std::string text = Text(result);
  routines::REALUnlockString(result);
  return text;
}

std::string Hexed(std::int32_t value) {
  const HostString result = routines::Hex(value);
  std::string text = Text(result);
  routines::REALUnlockString(result);
  return text;
}

using GlobalMethodsTest = HostTest;

TEST_F(GlobalMethodsTest, FormatGivesPlainDecimalDigits) {
  const struct {
    double number;
    const char *text;
  } cases[] = {
      {0, "0"},
      {25, "25"},
      {128, "128"},
      {1000000, "1000000"},
      {-1003, "-1003"},
      {-1, "-1"},
      {INT_MAX, "2147483647"},
      {INT_MIN, "-2147483648"},
      {4294967295.0, "4294967295"},
  };
  // Numbers travel as double, so 4294967295, which is above INT_MAX, must still come out whole,
  // with no exponent or separators.
  for (const auto &c : cases) EXPECT_EQ(Formatted(c.number), c.text) << c.number;
}

// Digits are upper case without leading zeros, and a negative value shows its 32-bit two's
// complement pattern, so -1 gives FFFFFFFF. The host of this fixture uses the default HexNegative
// option.
TEST_F(GlobalMethodsTest, HexGivesTheDigitsOfTheBitPattern) {
  const struct {
    std::int32_t value;
    const char *text;
  } cases[] = {
      {0, "0"},
      {10, "A"},
      {255, "FF"},
      {0xABCD, "ABCD"},
      {0x7FFFFFFF, "7FFFFFFF"},
      {-1, "FFFFFFFF"},
      {INT_MIN, "80000000"},
      {static_cast<std::int32_t>(0xCBF43926u), "CBF43926"},
  };
  for (const auto &c : cases) EXPECT_EQ(Hexed(c.value), c.text) << c.value;
}

// A count beyond the length gives the whole text, and a zero or negative count gives an empty one.
// With "00000000ABCD" and 8, the first four of twelve bytes are dropped, which leaves a hex number
// padded to eight digits.
TEST_F(GlobalMethodsTest, RightGivesTheLastBytes) {
  const struct {
    const char *text;
    std::int32_t count;
    const char *right;
  } cases[] = {
      {"00000000ABCD", 8, "0000ABCD"},
      {"abc", 8, "abc"},
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {"abc", -2, ""},
      {"", 8, ""},
  };
  for (const auto &c : cases) {
    const HostString text = routines::REALBuildString(c.text, static_cast<std::int32_t>(std::strlen(c.text)));
    EXPECT_EQ(Taken(routines::Right(text, c.count)), c.right) << c.text << ", " << c.count;
    routines::REALUnlockString(text);
  }
}

// The length 13 counts bytes: eleven ASCII characters plus the two UTF-8 bytes of one capital
// letter with a diaeresis, which must come through unchanged.
TEST_F(GlobalMethodsTest, LowercaseLowersAsciiLettersOnly) {
  const HostString text = routines::REALBuildString("0000ABCD-xY\xC3\x84", 13);
  EXPECT_EQ(Taken(routines::Lowercase(text)), "0000abcd-xy\xC3\x84");
  routines::REALUnlockString(text);
}

TEST_F(GlobalMethodsTest, TraceShowsTheCallsInOrder) {
  // Tracing has to be on before the first call, since the expected list starts with Hex.
  host_.SetTracing(true);
  const HostString hex = routines::Hex(0xABCD);
  const HostString zeros = routines::REALBuildString("00000000", 8);
  const HostString joined = routines::RuntimeAddString(zeros, hex);
  const HostString right = routines::Right(joined, 8);
  const HostString lower = routines::Lowercase(right);
  // The order of this list is the order of the five unlock entries expected in the trace.
  for (HostString s : {hex, zeros, joined, right, lower}) routines::REALUnlockString(s);
  // Adds the last four entries of the trace, from building "#" to releasing "25".
  EXPECT_EQ(Formatted(25), "25");
  EXPECT_THAT(host_.Trace(),
              ElementsAre("Hex(43981)", "REALBuildString(\"00000000\",8)", "RuntimeAddString(\"00000000\",\"ABCD\")",
                          "Right(\"00000000ABCD\",8)", "Lowercase(\"0000ABCD\")", "REALUnlockString(\"ABCD\")",
                          "REALUnlockString(\"00000000\")", "REALUnlockString(\"00000000ABCD\")",
                          "REALUnlockString(\"0000ABCD\")", "REALUnlockString(\"0000abcd\")",
                          "REALBuildString(\"#\",1)", "Format(25,\"#\")", "REALUnlockString(\"#\")",
                          "REALUnlockString(\"25\")"));
}

class ZeroAsNoDigitTest : public HostTest {
 protected:
  // The options must go through the base constructor, because HostTest builds its Host there,
  // before any test body runs.
  ZeroAsNoDigitTest() : HostTest({.formatZero = FormatZero::kEmpty}) {}
};

TEST_F(ZeroAsNoDigitTest, FormatOfZeroIsEmptyAndOthersUnchanged) {
  EXPECT_EQ(Formatted(0), "");
  // Negative zero compares equal to zero, so it must be treated as zero and not come out as "-0"
  // or "0".
  EXPECT_EQ(Formatted(-0.0), "");
  EXPECT_EQ(Formatted(10), "10");
  EXPECT_EQ(Formatted(-5), "-5");
}

class SignedHexTest : public HostTest {
 protected:
  SignedHexTest() : HostTest({.hexNegative = HexNegative::kMinusSign}) {}
};

TEST_F(SignedHexTest, NegativeValuesGetAMinusSign) {
  // The sign is followed by the digits of the magnitude, not of the bit pattern: -255 gives "-FF",
  // not "FFFFFF01".
  EXPECT_EQ(Hexed(-1), "-1");
  EXPECT_EQ(Hexed(-255), "-FF");
  // The magnitude of INT_MIN is 2147483648, one more than a 32-bit signed integer holds, so it
  // cannot be had by negating the value in that type.
  EXPECT_EQ(Hexed(INT_MIN), "-80000000");
  EXPECT_EQ(Hexed(255), "FF");
}

TEST(FormatPatternTest, PatternOtherThanHashIsReported) {
  // A plain Host instead of the fixture, whose TearDown would fail on the problem this test
  // provokes.
  Host host;
  const HostString pattern = routines::REALBuildString("#,##0", 5);
  // What Format returns for such a pattern is left unchecked; it is released so that no leaked
  // string joins the one expected problem.
  routines::REALUnlockString(routines::Format(1234, pattern));
  routines::REALUnlockString(pattern);
  EXPECT_THAT(host.Problems(), ElementsAre(HasSubstr("renders only \"#\"")));
}

}  // namespace
}  // namespace emulated_host::testing
