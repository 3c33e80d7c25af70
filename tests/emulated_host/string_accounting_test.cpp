// Host strings: their records as the plugin reads them, and the accounting
// that finds every string released twice, released unknown, used after its
// release, stretched past its room, or never released.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using StringsTest = HostTest;

// Word 1 points one byte before the text and word 3 holds the length. It is the text, not the
// start of the buffer, that must lie on a multiple of 16, and a zero byte must follow it although
// the length leaves that out.
TEST_F(StringsTest, RecordCarriesTextAfterBufferStartAndLengthInWordFour) {
  const HostString s = routines::REALBuildString("abc", 3);
  const std::intptr_t *words = StringWords(s);
  const char *text = reinterpret_cast<const char *>(words[1]) + 1;
  EXPECT_EQ(std::string(text, 3), "abc");
  EXPECT_EQ(words[3], 3);
  EXPECT_EQ(text[3], '\0');
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text) % 16, 0u);
  routines::REALUnlockString(s);
}

// A null pointer with a length asks for a buffer to fill later; it has the full length from the
// start and reads as zeros.
TEST_F(StringsTest, NullBytesGiveZeroedRoomOfTheLength) {
  const HostString s = routines::REALBuildString(nullptr, 8292);
  EXPECT_EQ(TextOf(s), std::string(8292, '\0'));
  routines::REALUnlockString(s);
}

// A null operand counts as empty text, so the result is the other string. The operands stay owned
// by the caller and are released separately.
TEST_F(StringsTest, AddStringJoinsFirstThenSecond) {
  const HostString first = routines::REALBuildString("0000", 4);
  const HostString second = routines::REALBuildString("ABCD", 4);
  EXPECT_EQ(Taken(routines::RuntimeAddString(first, second)), "0000ABCD");
  EXPECT_EQ(Taken(routines::RuntimeAddString(nullptr, second)), "ABCD");
  routines::REALUnlockString(first);
  routines::REALUnlockString(second);
}

// The buffer was built with 6 bytes, but after its length word is set to 2 the join sees only
// "ab", giving "ab!". Shortening within the room is allowed and the release accepts it.
TEST_F(StringsTest, ShortenedLengthWordIsWhatRoutinesRead) {
  const HostString buffer = routines::REALBuildString("abcdef", 6);
  StringWords(buffer)[3] = 2;
  const HostString other = routines::REALBuildString("!", 1);
  EXPECT_EQ(Taken(routines::RuntimeAddString(buffer, other)), "ab!");
  routines::REALUnlockString(buffer);
  routines::REALUnlockString(other);
}

TEST_F(StringsTest, ReleasingNullIsHarmless) { routines::REALUnlockString(nullptr); }

// Eight threads of 500 rounds with two strings each put 8000 strings through the accounting. Each
// round releases a before b, so a joined string may not depend on its operands.
TEST_F(StringsTest, ManyThreadsBuildAndReleaseAtOnce) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) {
        const HostString a = routines::REALBuildString("x", 1);
        const HostString b = routines::RuntimeAddString(a, a);
        routines::REALUnlockString(a);
        routines::REALUnlockString(b);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
}

// Each case breaks one rule on purpose and looks for its report.
class StringViolationsTest : public ::testing::Test {
 protected:
  // Each test gets a fresh host, so string numbers start at 1 and the list of problems holds only
  // what the test caused.
  Host host_;
};

TEST_F(StringViolationsTest, DoubleReleaseIsReportedOnce) {
  const HostString s = routines::REALBuildString("abc", 3);
  routines::REALUnlockString(s);
  routines::REALUnlockString(s);
  EXPECT_THAT(host_.Problems(), ElementsAre("REALUnlockString: string #1 \"abc\" was already released"));
}

// The array has enough words to pass for a record, but its address was never handed out, and that
// is what the host goes by.
TEST_F(StringViolationsTest, ReleaseOfUnknownAddressIsReported) {
  std::intptr_t fake[4] = {};
  routines::REALUnlockString(reinterpret_cast<HostString>(fake));
  EXPECT_THAT(host_.Problems(), ElementsAre(HasSubstr("is not a string the host handed out")));
}

// Strings built from bytes are shown by their text, those built from null by their size. The
// leftovers are worked out at each call: once both are released, the same question gives an empty
// list.
TEST_F(StringViolationsTest, LeftoverStringsAreListedInOrder) {
  const HostString a = routines::REALBuildString("first", 5);
  const HostString b = routines::REALBuildString(nullptr, 100);
  EXPECT_THAT(host_.Problems(),
              ElementsAre("string #1 \"first\" was never released", "string #2 <100 bytes> was never released"));
  routines::REALUnlockString(a);
  routines::REALUnlockString(b);
  EXPECT_THAT(host_.Problems(), IsEmpty());
}

// The join still returns a string of its own, which is empty and has to be released like any
// other. Only the use of the dead operand is reported.
TEST_F(StringViolationsTest, StringUsedAfterReleaseIsReportedAndReadsEmpty) {
  const HostString gone = routines::REALBuildString("gone", 4);
  routines::REALUnlockString(gone);
  const HostString joined = routines::RuntimeAddString(gone, nullptr);
  EXPECT_EQ(TextOf(joined), "");
  routines::REALUnlockString(joined);
  EXPECT_THAT(host_.Problems(), ElementsAre("RuntimeAddString was given string #1 \"gone\" after its release"));
}

// The bad length is found at the release, and the string still counts as released: there is no
// second report that it was left over.
TEST_F(StringViolationsTest, LengthWordBeyondRoomIsReported) {
  const HostString s = routines::REALBuildString("ab", 2);
  StringWords(s)[3] = 3;
  routines::REALUnlockString(s);
  EXPECT_THAT(host_.Problems(),
              ElementsAre("REALUnlockString: string #1 has the length word 3, outside its room of 2 bytes"));
}

TEST_F(StringViolationsTest, NegativeLengthIsRefused) {
  EXPECT_EQ(routines::REALBuildString("x", -1), nullptr);
  EXPECT_THAT(host_.Problems(), ElementsAre(HasSubstr("negative length")));
}

}  // namespace
}  // namespace emulated_host::testing
