// REALConvertString to UTF-16LE: surrogate pairs, the terminating zero unit,
// the length word in bytes, and bytes that are not UTF-8 as lone surrogates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::uint32_t kUtf16 = 0x100;

using ConvertStringTest = HostTest;

TEST_F(ConvertStringTest, GivesUtf16LeWithAZeroUnitAfterIt) {
  // "a", U+00E9, U+20AC, U+1F600 (a surrogate pair).
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const HostString text = routines::REALBuildString(utf8.data(), static_cast<std::int32_t>(utf8.size()));
  const HostString wide = routines::REALConvertString(text, kUtf16);
  ASSERT_NE(wide, nullptr);
  const std::string expected("a\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10);
  EXPECT_EQ(TextOf(wide), expected);
  EXPECT_EQ(StringWords(wide)[3], 10);
  const char *after = TextOf(wide).data() + 10;
  EXPECT_EQ(after[0], '\0');
  EXPECT_EQ(after[1], '\0');
  routines::REALUnlockString(wide);
  routines::REALUnlockString(text);
}

TEST_F(ConvertStringTest, EmptyTextGivesJustTheTerminator) {
  const HostString wide = routines::REALConvertString(nullptr, kUtf16);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(StringWords(wide)[3], 0);
  EXPECT_EQ(TextOf(wide).data()[0], '\0');
  EXPECT_EQ(TextOf(wide).data()[1], '\0');
  routines::REALUnlockString(wide);
}

// Each byte that does not begin a well-formed sequence becomes U+DC00 + the
// byte, and reading goes on at the byte after it.
TEST_F(ConvertStringTest, BytesThatAreNotUtf8BecomeLoneSurrogates) {
  struct Case {
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {"\xC3", u"\xDCC3"},                                // a sequence cut short at the end
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // overlong
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // a surrogate in UTF-8
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
      {"a\x80", u"a\xDC80"},                              // a lone continuation byte
      {"caf\xE9.bin", u"caf\xDCE9.bin"},                  // Latin-1
      {"\xE2\x82x\xC3\xA9", u"\xDCE2\xDC82x\u00E9"},      // cut short before a good one
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
  };
  for (const Case &c : cases) {
    const HostString text = routines::REALBuildString(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
    const HostString wide = routines::REALConvertString(text, kUtf16);
    ASSERT_NE(wide, nullptr);
    std::string expected;
    for (const char16_t unit : c.units) {
      expected.push_back(static_cast<char>(unit & 0xFF));
      expected.push_back(static_cast<char>(unit >> 8));
    }
    EXPECT_EQ(TextOf(wide), expected) << c.bytes;
    routines::REALUnlockString(wide);
    routines::REALUnlockString(text);
  }
}

TEST(ConvertEncodingTest, OtherEncodingsAreRefusedAndReported) {
  Host host;
  const HostString text = routines::REALBuildString("a", 1);
  EXPECT_EQ(routines::REALConvertString(text, 0x600), nullptr);
  routines::REALUnlockString(text);
  EXPECT_THAT(host.Problems(), ElementsAre(HasSubstr("converts only to UTF-16")));
}

}  // namespace
}  // namespace emulated_host::testing
