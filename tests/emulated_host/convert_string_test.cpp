// REALConvertString to UTF-16LE: surrogate pairs, the terminating zero unit,
// the length word in bytes, and no answer for text that is not UTF-8.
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

TEST_F(ConvertStringTest, MalformedUtf8HasNoUtf16Form) {
  for (const std::string bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
    const HostString text = routines::REALBuildString(bad.data(), static_cast<std::int32_t>(bad.size()));
    EXPECT_EQ(routines::REALConvertString(text, kUtf16), nullptr);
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
