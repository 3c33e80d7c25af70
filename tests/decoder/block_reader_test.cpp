// The block reader on text in memory: what it accepts, in pieces of every
// size; what it refuses, each with its own code; and that neither a long line
// nor a huge declared size makes it hold more than its fixed buffers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "decoder/block_reader.h"
#include "support/yenc_oracle.h"

namespace yenc {
namespace {

// What one run of the reader leaves behind. The code is the first refusal, or else what Finish
// answered; the other fields are filled after a refusal too, so a test can look at both.
struct Outcome {
  std::int32_t code;
  std::string bytes;
  BlockHeader header;
  bool crcMatched;
  std::uint64_t longestLine;
};

// Accepts any header unseen, so no refusal in these tests comes from the callback. ReadText asks
// the reader for the header afterwards.
std::int32_t TakeHeader(void *, const BlockHeader &) { return kResultOk; }

// The context is the outcome's string. Appending joins the decoded runs in the order they arrive,
// and true reports them as taken.
bool TakeBytes(void *context, const std::uint8_t *bytes, std::size_t count) {
  static_cast<std::string *>(context)->append(reinterpret_cast<const char *>(bytes), count);
  return true;
}

// Feeds the text in pieces of `piece` bytes, each copied into a buffer with
// the slack the reader decodes over.
Outcome ReadText(const std::string &text, std::size_t piece, bool raw = false) {
  Outcome outcome{};
  // The reader keeps a pointer to outcome.bytes, so the outcome is declared first and outlives it.
  BlockReader reader(raw, BlockEvents{TakeHeader, TakeBytes, &outcome.bytes});
  std::vector<std::uint8_t> buffer(piece + kDecodeSlack);
  std::int32_t code = kResultOk;
  // Stops at the first refusal or once the block has ended, so text behind the block may never be
  // handed over. Empty text goes straight to Finish.
  for (std::size_t at = 0; at < text.size() && code == kResultOk && !reader.Ended(); at += piece) {
    const std::size_t length = std::min(piece, text.size() - at);
    // The same buffer is overwritten each round, so an escape, line end or keyword cut by a
    // piece's edge survives only if the reader itself remembers it.
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(at + length),
              buffer.begin());
    code = reader.Read(buffer.data(), length);
  }
  // Only Finish can tell that the text stopped early, since Read cannot know that no piece
  // follows. An earlier refusal is kept, not replaced by Finish's answer.
  outcome.code = code == kResultOk ? reader.Finish() : code;
  outcome.header = reader.Header();
  outcome.crcMatched = reader.CrcMatched();
  outcome.longestLine = reader.LongestLine();
  return outcome;
}

// yEnc adds 42 to a byte, so 0xD6 becomes NUL, 0x13 '=', 0x04 '.', 0xE0 line feed, 0xE3 carriage
// return and 0xDF tab: the values that need care in a line. The literal is split after \xD6 and
// \x13 because the letters that follow are hex digits and would join the escape.
const std::string kSource =
    "\xD6"
    "abc\x13"
    "defgh\x04ijklmn\xE0opq\xE3rst\xDF"
    "\x00\xFF  end";

// The line length is below the size of kSource, so its data spans lines. BadCases searches for
// "line=16" and "name=a.bin": change either here and there together.
std::string WholeBlock(std::string_view source, std::int32_t lineLength = 16) {
  return test::WholeBlock("a.bin", source, lineLength);
}

// Removes only line ends, because a carriage return among the encoded data is written as an escape
// pair.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The first name labels the test, while name_field is the file name expected from the header. That
// one is a view, so it has to point at a literal.
struct GoodCase {
  const char *name;
  std::string text;
  std::string bytes;
  bool raw;
  std::string_view name_field;
  std::int32_t part;
  // Counted from 1 with the end included: a whole block of 3 bytes is 1 to 3, an empty one 1 to 0.
  std::int64_t begin, end;
};

// GoogleTest finds this by argument lookup and prints the label instead of the binary text.
void PrintTo(const GoodCase &tested, std::ostream *out) { *out << tested.name; }

std::vector<GoodCase> GoodCases() {
  // Offset 10 and 12 bytes are positions 11 to 22 counted from 1, the range the =ypart line
  // declares.
  const std::string partBytes = kSource.substr(10, 12);
  // The blanks around the name are dropped and the two inside it stay. The part's own checksum is
  // pcrc32; the made-up crc32 beside it must not get the part refused.
  const std::string part = "=ybegin part=2 total=3 line=128 size=" + std::to_string(kSource.size()) +
                           " name= spaced  name \r\n=ypart begin=11 end=22\r\n" + test::ModelDataLines(partBytes, 128) +
                           "=yend size=12 part=2 crc32=0000abcd pcrc32=" + test::CrcText(partBytes) + "\r\n";
  // Some cases turn on a detail. "=ybeginning" must not pass for =ybegin. In "=\xCB" the escape
  // takes off 64 and then 42, giving 'a'. Raw text loses one dot from a line that starts with two,
  // so "..." and ".." give 3 bytes, while saved text keeps both dots of "..".
  return {
      {"Whole", WholeBlock(kSource), kSource, false, "a.bin", 0, 1, static_cast<std::int64_t>(kSource.size())},
      {"BareLineFeeds", WithoutCarriageReturns(WholeBlock(kSource)), kSource, false, "a.bin", 0, 1,
       static_cast<std::int64_t>(kSource.size())},
      {"HeadersAndTrailingText",
       "Subject: a (1/1)\r\n=yen\r\n=ybeginning\r\n\r\n" + WholeBlock(kSource) +
           "=ybegin line=1 size=1 name=b\r\n-- \r\n",
       kSource, false, "a.bin", 0, 1, static_cast<std::int64_t>(kSource.size())},
      {"Part", part, partBytes, false, "spaced  name", 2, 11, 22},
      {"Empty", "=ybegin line=128 size=0 name=e\r\n=yend size=0 crc32=00000000\r\n", "", false, "e", 0, 1, 0},
      {"ShortCrcAndNoLastLineEnd",
       "=ybegin line=128 size=3 name=c\r\n" + test::ModelDataLines("abc", 128) + "=yend crc32=352441c2 size=3", "abc",
       false, "c", 0, 1, 3},
      {"EscapesBeforeAnyByte", "=ybegin line=128 size=3 name=c\r\n=\xCB=\xCC\x8D\r\n=yend size=3 crc32=352441c2\r\n",
       "abc", false, "c", 0, 1, 3},
      {"NegativeLineLength", test::WholeBlock("a.bin", kSource, -3), kSource, false, "a.bin", 0, 1,
       static_cast<std::int64_t>(kSource.size())},
      {"SavedDoubledDot", "=ybegin line=128 size=2 name=d\r\n..\r\n=yend size=2\r\n", "\x04\x04", false, "d", 0, 1, 2},
      {"RawDoubledDot", "=ybegin line=128 size=3 name=d\r\n...\r\n..\r\n=yend size=3\r\n", "\x04\x04\x04", true, "d", 0,
       1, 3},
  };
}

class GoodTextTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodTextTest, DecodesInPiecesOfAnySize) {
  // Pieces of 1 cut through each escape and line end; 8192 is more than any of these texts, so one
  // Read gets the whole.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, std::size_t{8192}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const Outcome outcome = ReadText(GetParam().text, piece, GetParam().raw);
    // A failure here leaves the whole test, so the larger piece sizes are not tried.
    ASSERT_EQ(outcome.code, kResultOk);
    EXPECT_EQ(outcome.bytes, GetParam().bytes);
    EXPECT_EQ(outcome.header.begin.name, GetParam().name_field);
    EXPECT_EQ(outcome.header.begin.part, GetParam().part);
    EXPECT_EQ(outcome.header.part.begin, GetParam().begin);
    EXPECT_EQ(outcome.header.part.end, GetParam().end);
  }
}

// GoogleTest takes only letters, digits and underscores in these names, and they must be unique in
// the suite.
INSTANTIATE_TEST_SUITE_P(Inputs, GoodTextTest, ::testing::ValuesIn(GoodCases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

TEST(BlockReaderTest, CrcMatchedOnlyWhenTheTrailerHasOne) {
  EXPECT_TRUE(ReadText(WholeBlock(kSource), 100).crcMatched);
  // False here means that there was nothing to compare. A checksum that differs is refused with
  // kResultCrcMismatch instead.
  EXPECT_FALSE(ReadText("=ybegin line=128 size=1 name=c\r\n\x8B\r\n=yend size=1\r\n", 100).crcMatched);
}

struct BadCase {
  const char *name;
  std::string text;
  std::int32_t code;
};

void PrintTo(const BadCase &tested, std::ostream *out) { *out << tested.name; }

// Changes the first match only. Without a match the text comes back intact, so a case built on a
// stale pattern shows up as a good block that was not refused.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Mostly one good block with a single spot changed, so that one rule alone is broken.
std::vector<BadCase> BadCases() {
  const std::string good = WholeBlock(kSource);
  const std::string size = std::to_string(kSource.size());
  // "\x8B\x8C" is "ab" encoded. Making it "\x8B\x8D" keeps the size, which leaves only the
  // checksum to object. The two range cases stop after =ypart, so the refusal has to come from
  // that line and not from missing data.
  return {
      {"NoBegin", "Subject: nothing\r\n=ybegi line=1\r\n", kResultNoBegin},
      {"NoLine", Replaced(good, "line=16 ", ""), kResultFieldMissing},
      {"NoSize", Replaced(good, "size=" + size + " name", "name"), kResultFieldMissing},
      {"NoName", Replaced(good, " name=a.bin", ""), kResultFieldMissing},
      {"EmptyName", Replaced(good, "name=a.bin", "name=  "), kResultFieldMissing},
      {"LineNotANumber", Replaced(good, "line=16", "line=1x"), kResultFieldNotNumber},
      {"LineOnlyASign", Replaced(good, "line=16", "line=-"), kResultFieldNotNumber},
      {"SizeNegative", Replaced(good, "size=" + size + " name", "size=-3 name"), kResultFieldNotNumber},
      {"SizeBeyond64Bits", Replaced(good, "size=" + size + " name", "size=99999999999999999999 name"),
       kResultFieldNotNumber},
      {"PartWithoutRange", "=ybegin part=1 line=128 size=3 name=c\r\n\x8B\x8C\x8D\r\n=yend size=3\r\n",
       kResultFieldMissing},
      {"RangeBeyondSize", "=ybegin part=1 line=128 size=3 name=c\r\n=ypart begin=2 end=4\r\n", kResultPartOutsideSize},
      {"RangeFromZero", "=ybegin part=1 line=128 size=3 name=c\r\n=ypart begin=0 end=2\r\n", kResultPartOutsideSize},
      {"LoneEscape", "=ybegin line=128 size=3 name=c\r\n\x8B\x8C=\r\n\x8D\r\n=yend size=3\r\n", kResultLoneEscape},
      {"FewerBytes", Replaced(good, "\x8B\x8C", "\x8B"), kResultSizeMismatch},
      {"MoreBytes", Replaced(good, "\x8B\x8C", "\x8B\x8C\x8C"), kResultSizeMismatch},
      {"TrailerSizeDiffers", Replaced(good, "=yend size=" + size, "=yend size=9"), kResultSizeMismatch},
      {"TrailerWithoutSize", Replaced(good, "=yend size=" + size, "=yend"), kResultFieldMissing},
      {"FlippedByte", Replaced(good, "\x8B\x8C", "\x8B\x8D"), kResultCrcMismatch},
      {"WrongCrc", Replaced(good, "crc32=" + test::CrcText(kSource), "crc32=" + test::CrcText("other")),
       kResultCrcMismatch},
      {"CrcOfNineDigits", Replaced(good, "crc32=" + test::CrcText(kSource), "crc32=0" + test::CrcText(kSource)),
       kResultCrcNotHex},
      {"CrcNotHex", Replaced(good, "crc32=" + test::CrcText(kSource), "crc32=12g4"), kResultCrcNotHex},
      {"EmptyCrc", Replaced(good, "crc32=" + test::CrcText(kSource), "crc32="), kResultCrcNotHex},
      {"NoEnd", Replaced(good, "=yend", "=yenx"), kResultNoEnd},
      {"TextEndsInData", good.substr(0, good.find("=yend")), kResultNoEnd},
      {"AnotherBeginInData", Replaced(good, "=yend", "=ybegin line=1 size=1 name=x\r\n=yend"), kResultNoEnd},
      {"TrailerOfAnotherPart",
       "=ybegin part=2 line=128 size=3 name=c\r\n=ypart begin=1 end=3\r\n\x8B\x8C\x8D\r\n=yend size=3 part=3\r\n",
       kResultTrailerMismatch},
      {"ControlLineTooLong", "=ybegin line=128 size=3 name=" + std::string(kMaxControlLine, 'n') + "\r\n",
       kResultControlLineTooLong},
  };
}

class BadTextTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTextTest, RefusedWithItsCode) {
  for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{8192}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    // The code may not depend on where the pieces are cut. EXPECT lets the remaining sizes run
    // after a failure.
    EXPECT_EQ(ReadText(GetParam().text, piece).code, GetParam().code);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, BadTextTest, ::testing::ValuesIn(BadCases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

TEST(BlockReaderTest, NoMoreBytesThanTheSizeReachTheOutput) {
  // One extra 'b' makes the data a byte longer than declared.
  const Outcome outcome = ReadText(Replaced(WholeBlock(kSource), "\x8B\x8C", "\x8B\x8C\x8C"), 8192);
  EXPECT_EQ(outcome.code, kResultSizeMismatch);
  EXPECT_LE(outcome.bytes.size(), kSource.size());
}

TEST(BlockReaderTest, ALongestControlLineIsRead) {
  // The bound counts the line end: a name that fills it exactly passes.
  const std::string fixed = "=ybegin line=128 size=0 name=";
  // The 2 is for the carriage return and line feed: fixed part, name and line end add up to
  // exactly kMaxControlLine.
  const std::string name(kMaxControlLine - fixed.size() - 2, 'n');
  const Outcome outcome = ReadText(fixed + name + "\r\n=yend size=0\r\n", 1000);
  EXPECT_EQ(outcome.code, kResultOk);
  EXPECT_EQ(outcome.header.begin.name.size(), name.size());
}

// A data line of 16 MiB goes through in pieces; a size of 2^62 is only a
// number to compare with: the block ends short of it and is refused.
TEST(BlockReaderTest, LongLinesAndHugeSizesHoldNothing) {
  const std::string bytes(16 * 1024 * 1024, 'x');
  // A line length of 2^30 is far above 16 MiB, so the data is never broken. 'x' encodes to 0xA2,
  // which needs no escape, so the line is as long as the source.
  const Outcome longLine = ReadText(WholeBlock(bytes, 1 << 30), 8192);
  EXPECT_EQ(longLine.code, kResultOk);
  EXPECT_EQ(longLine.longestLine, bytes.size());
  // Compared inside EXPECT_TRUE, so a failure does not print two strings of 16 MiB.
  EXPECT_TRUE(longLine.bytes == bytes);

  // " name" ties the change to the =ybegin line; the trailer still says 3.
  const Outcome huge = ReadText(Replaced(WholeBlock("abc"), "size=3 name", "size=4611686018427387904 name"), 8192);
  EXPECT_EQ(huge.code, kResultSizeMismatch);
  EXPECT_EQ(huge.header.begin.size, std::int64_t{1} << 62);
}

}  // namespace
}  // namespace yenc
