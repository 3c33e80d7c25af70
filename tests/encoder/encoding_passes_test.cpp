/*
 * Runs the whole-file pass and the part pass over a source file on disk and compares the yEnc text
 * handed to a recording sink with literal text or with a model of the data lines. A test opens a
 * source, sets the line length or part size in the shared record, runs the pass, then looks at the
 * sink's chunks and the report. Chunk boundaries are checked as well as the joined text, because
 * the flush can fall between a data byte and its line break. For the large sources the trailer is
 * taken from the output itself, so exact checksums are compared only for the short ones.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "encoder/encoding_passes.h"
#include "pass_fixture.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

// The fixed seed makes every run see the same bytes, so a failure can be repeated. The cast keeps
// the low eight bits of each number, so critical bytes that need an escape turn up among the rest.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto &c : bytes) c = static_cast<char>(random());
  return bytes;
}

struct WholeFileCase {
  const char *label;
  // Built from a literal up to its first NUL, so a source byte of zero would cut the case short.
  std::string source;
  std::int32_t lineLength;
  // Holds the CR LF that ends the last data line, but neither control line.
  std::string dataLines;
  std::string crcText;
};

// By its label: GoogleTest would otherwise print the bytes of the struct, padding included.
void PrintTo(const WholeFileCase &c, std::ostream *out) { *out << c.label; }

class WholeFileExamples : public PassTest, public ::testing::WithParamInterface<WholeFileCase> {};

// These sources stay far below the flush size, so the begin line and all data leave in one call
// and the trailer in a second.
TEST_P(WholeFileExamples, GiveExactTextInTwoSinkCalls) {
  const WholeFileCase &c = GetParam();
  OpenSource(c.source, "abc.bin");
  data.LineLength = c.lineLength;
  const PassReport report = EncodeWholeFile(data, sink.sink());
  ASSERT_TRUE(report.made);

  // The line length is printed as stored, so the negative case expects "line=-7" although its data
  // breaks after every byte.
  const std::string begin =
      "=ybegin line=" + std::to_string(c.lineLength) + " size=" + std::to_string(c.source.size()) + " name=abc.bin\r\n";
  const std::string end = "=yend size=" + std::to_string(c.source.size()) + " crc32=" + c.crcText + " \r\n";
  EXPECT_THAT(sink.chunks(), ElementsAre(begin + c.dataLines, end));
  EXPECT_FALSE(report.lacksData);
  EXPECT_EQ(report.bytesRead, static_cast<std::int64_t>(c.source.size()));
}

// A byte is encoded by adding 42 modulo 256: 'a' is 0x61 and gives 0x8B. NUL, tab, LF, CR, '=' and
// '.' are escaped as '=' plus the value raised by 64, so 0x13 gives 0x3D and then "=}". With
// length 4, three bytes and a pair make a line of five, since a pair is not split. The "abc\x13"
// literal is closed before "a" because 'a' would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Examples, WholeFileExamples,
    ::testing::Values(WholeFileCase{"abc", "abc", 128, "\x8B\x8C\x8D\r\n", "352441c2"},
                      WholeFileCase{"escapes", "\xD6\xDF\xE0\xE3\x13\x04", 128, "=@=I=J=M=}=n\r\n", "65591c53"},
                      WholeFileCase{"pair_passes_line_length",
                                    "abc\x13"
                                    "a",
                                    4, "\x8B\x8C\x8D=}\r\n\x8B\r\n", "e294f34d"},
                      WholeFileCase{"no_second_line_break", "abc", 3, "\x8B\x8C\x8D\r\n", "352441c2"},
                      WholeFileCase{"line_length_zero", "ab", 0, "\x8B\r\n\x8C\r\n", "9e83486d"},
                      WholeFileCase{"line_length_negative", "ab", -7, "\x8B\r\n\x8C\r\n", "9e83486d"},
                      WholeFileCase{"space_unescaped", "\xF6", 128, " \r\n", "86dcb8a4"}),
    [](const auto &param) { return std::string(param.param.label); });

// No data means no data line and no stray CR LF: the begin line goes out alone, and the CRC of
// nothing is zero. Reading no bytes from a source of size 0 does not count as lacking data.
TEST_F(PassTest, EmptySourceGivesBeginLineThenEndLineAfterOneRead) {
  OpenSource("", "empty");
  Reads();
  RecordReads();
  const PassReport report = EncodeWholeFile(data, sink.sink());
  ASSERT_TRUE(report.made);
  EXPECT_THAT(Reads().requests, ElementsAre(8192u));
  EXPECT_THAT(sink.chunks(), ElementsAre("=ybegin line=128 size=0 name=empty\r\n", "=yend size=0 crc32=00000000 \r\n"));
  EXPECT_FALSE(report.lacksData);
}

// A full block cannot show that the source has ended, so the pass must ask once more and get
// nothing.
TEST_F(PassTest, FullBlockIsFollowedByAnEmptyRead) {
  OpenSource(std::string(8192, 'x'));
  RecordReads();
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  EXPECT_THAT(Reads().requests, ElementsAre(8192u, 8192u));
}

// Chunks of 8,192 to 8,195 bytes, then the rest of the data, then the trailer
// alone; joined, the same text as the model.
TEST_F(PassTest, LargeSourceReachesSinkInChunksOfTheFlushSize) {
  const std::string source = RandomBytes(100'000, 1);
  OpenSource(source, "big.bin");
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  const auto &chunks = sink.chunks();
  ASSERT_GT(chunks.size(), 3u);
  // The upper bound comes from 8,191 pending bytes, which do not flush: a CR LF makes 8,193 and an
  // escape pair 8,195. The last two chunks are left out because the remaining data and the trailer
  // may be shorter.
  for (std::size_t i = 0; i + 2 < chunks.size(); ++i) {
    EXPECT_GE(chunks[i].size(), 8192u);
    EXPECT_LE(chunks[i].size(), 8195u);
  }
  EXPECT_EQ(chunks.back().rfind("=yend size=100000 crc32=", 0), 0u);
  const std::string begin = "=ybegin line=128 size=100000 name=big.bin\r\n";
  EXPECT_EQ(sink.text(), begin + ModelDataLines(source, 128) + chunks.back());
}

// The flush comes at exactly 8,192 pending bytes, before the line-break
// test: a data line that ends at byte 8,192 has its CR LF open the next chunk.
TEST_F(PassTest, FlushComesAtExactly8192PendingBeforeTheLineBreak) {
  const std::string begin = "=ybegin line=8149 size=20000 name=src.bin\r\n";
  const std::string source(20'000, 'a');
  OpenSource(source);
  // The begin line takes 43 bytes, so a line length of 8,149 ends the first data line at exactly
  // 8,192. Each 'a' encodes to one byte, which keeps that sum exact. The assertion below ties the
  // result to the number already written into the begin line.
  data.LineLength = static_cast<std::int32_t>(8192 - begin.size());
  ASSERT_EQ(data.LineLength, 8149);
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  const auto &chunks = sink.chunks();
  ASSERT_GE(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 8192u);
  EXPECT_EQ(chunks[1].substr(0, 3), "\r\n\x8B");
  EXPECT_EQ(sink.text(), begin + ModelDataLines(source, 8149) + chunks.back());
}

// An escape pair that takes the pending count from 8,191 to 8,193 is never split.
TEST_F(PassTest, EscapePairAtTheFlushStaysInOneChunk) {
  const std::string begin = "=ybegin line=2147483647 size=9000 name=src.bin\r\n";
  std::string source(9000, 'a');
  // The begin line takes 48 bytes, so index 8,143 is the byte met with 8,191 bytes pending. The
  // huge line length keeps line breaks out of the count.
  source[8191 - begin.size()] = '\x13';  // encodes as "=}"
  OpenSource(source);
  data.LineLength = INT32_MAX;
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  const auto &chunks = sink.chunks();
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 8193u);
  EXPECT_EQ(chunks[0].substr(8191), "=}");
  EXPECT_EQ(sink.text(), begin + ModelDataLines(source, INT32_MAX) + chunks.back());
}

// The file sink overwrites the length word with the count written; the pass
// stores it afresh before every call, so the text stays the same.
TEST_F(PassTest, SinkThatOverwritesTheLengthWordChangesNothing) {
  const std::string source = RandomBytes(30'000, 2);
  OpenSource(source);
  // Three is shorter than any chunk here, so a length word carried over from one call to the next
  // would cut the text.
  sink.during_call = [](HostString buffer, std::size_t) { SetStringLength(buffer, 3); };
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  EXPECT_EQ(sink.text(),
            "=ybegin line=128 size=30000 name=src.bin\r\n" + ModelDataLines(source, 128) + sink.chunks().back());
}

// LineLength is read at every line-break test: a sink that changes it during
// the first flush changes every line after it.
TEST_F(PassTest, LineLengthChangedByTheSinkTakesEffectFromTheNextByte) {
  const std::string source = RandomBytes(30'000, 2);
  OpenSource(source);
  sink.during_call = [&](HostString, std::size_t call) {
    if (call == 0) data.LineLength = 61;
  };
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  const std::string begin = "=ybegin line=128 size=30000 name=src.bin\r\n";
  const std::string whole128 = begin + ModelDataLines(source, 128);
  // The first chunk was built before the sink changed the length, so it must still be a prefix of
  // the 128 layout.
  ASSERT_EQ(whole128.compare(0, sink.chunks()[0].size(), sink.chunks()[0]), 0);

  std::string rest = sink.text().substr(sink.chunks()[0].size());
  rest.resize(rest.size() - sink.chunks().back().size());
  std::vector<std::size_t> lineSizes;
  // Splitting at CR LF is sound because encoded CR and LF bytes are escaped and cannot occur
  // inside a data line.
  for (std::size_t at = 0, next; (next = rest.find("\r\n", at)) != std::string::npos; at = next + 2) {
    lineSizes.push_back(next - at);
  }
  ASSERT_GT(lineSizes.size(), 100u);
  // The first piece continues a line begun under the old length and the last may be cut short by
  // the end of data, so both are skipped. The others hold 61 bytes, or 62 when an escape pair
  // starts at the 61st.
  for (std::size_t i = 1; i + 1 < lineSizes.size(); ++i) {
    ASSERT_TRUE(lineSizes[i] == 61 || lineSizes[i] == 62) << "line " << i << " has " << lineSizes[i];
  }
}

TEST_F(PassTest, NameOfTwentyThousandBytesIsCopiedWhole) {
  const std::string name(20'000, 'n');
  const std::string source = RandomBytes(20'000, 3);
  OpenSource(source, name);
  ASSERT_TRUE(EncodeWholeFile(data, sink.sink()).made);
  const std::string begin = "=ybegin line=128 size=20000 name=" + name + "\r\n";
  // The control lines alone pass the flush size: the first byte flushes them.
  EXPECT_GE(sink.chunks()[0].size(), begin.size() + 1);
  // The one byte of slack covers a first source byte that encodes to an escape pair.
  EXPECT_LE(sink.chunks()[0].size(), begin.size() + 2);
  EXPECT_EQ(sink.text(), begin + ModelDataLines(source, 128) + sink.chunks().back());
}

// The begin line gives the size of the whole file, 25, while the trailer gives that of the part.
// Ranges count from 1 and include their end, so offset 20 with length 5 reads "begin=21 end=25".
TEST_F(PassTest, ThreePartsOfTwentyFiveBytes) {
  const std::string source = "abcdefghijklmnopqrstuvwxy";
  OpenSource(source, "p.bin");
  SetUpParts(10);
  struct Expected {
    const char *part;
    const char *range;
    std::size_t offset, length;
  };
  const Expected parts[] = {{"1", "begin=1 end=10", 0, 10},
                            {"2", "begin=11 end=20", 10, 10},
                            {"3", "begin=21 end=25", 20, 5}};
  for (const Expected &part : parts) {
    RecordingSink one;
    RecordReads();
    const PassReport report = EncodeNextPart(data, one.sink());
    ASSERT_TRUE(report.made);
    EXPECT_EQ(report.bytesRead, static_cast<std::int64_t>(part.length));
    // What the part's job records of it.
    data.PartsEncoded++;
    // The pass leaves this progress to its caller; without these updates the next call would not
    // move on to the following part.
    data.SourcePosition += report.bytesRead;
    data.NextPartOffset += 10;
    ASSERT_THAT(one.chunks(), SizeIs(2));
    EXPECT_EQ(one.chunks()[0], std::string("=ybegin part=") + part.part + " line=128 size=25 name=p.bin\r\n=ypart " +
                                   part.range + "\r\n" + ModelDataLines(source.substr(part.offset, part.length), 128));
    EXPECT_THAT(one.chunks()[1],
                ::testing::StartsWith("=yend size=" + std::to_string(part.length) + " part=" + part.part + " pcrc32="));
    // The last part also asks for 10 bytes, though just 5 remain.
    EXPECT_THAT(Reads().requests, ElementsAre(10u));
  }
}

struct ReadRequestCase {
  std::int32_t partSize;
  std::vector<std::uint32_t> requests;
};

class PartReadRequests : public PassTest, public ::testing::WithParamInterface<ReadRequestCase> {};

// A request is the smaller of 8,192 and what the part still needs. After a full block the pass
// asks again even when nothing is left, so 8,292 gives 8,192 and 100, while 8,192 gives 8,192 and
// 0.
TEST_P(PartReadRequests, FollowThePartSize) {
  OpenSource(RandomBytes(40'000, 4));
  SetUpParts(GetParam().partSize);
  RecordReads();
  const PassReport report = EncodeNextPart(data, sink.sink());
  ASSERT_TRUE(report.made);
  EXPECT_EQ(Reads().requests, GetParam().requests);
  EXPECT_FALSE(report.lacksData);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartReadRequests,
                         ::testing::Values(ReadRequestCase{100, {100}}, ReadRequestCase{8292, {8192, 100}},
                                           ReadRequestCase{8192, {8192, 0}}, ReadRequestCase{16384, {8192, 8192, 0}}));

// The failure index counts from zero, so the first block of 8,192 bytes arrives and the second
// read fails. The part is still closed, its trailer keeping the planned 20,000, and the shortfall
// shows only in the report.
TEST_F(PassTest, FailedReadInTheMiddleOfAPartStillEndsItWithItsFullLength) {
  const std::string source = RandomBytes(50'000, 5);
  OpenSource(source);
  SetUpParts(20'000);
  RecordReads();
  Reads().fail_at = 1;
  const PassReport report = EncodeNextPart(data, sink.sink());
  ASSERT_TRUE(report.made);
  EXPECT_TRUE(report.lacksData);
  EXPECT_EQ(report.bytesRead, 8192);
  const std::string begin = "=ybegin part=1 line=128 size=50000 name=src.bin\r\n=ypart begin=1 end=20000\r\n";
  EXPECT_EQ(sink.text().substr(0, sink.text().size() - sink.chunks().back().size()),
            begin + ModelDataLines(source.substr(0, 8192), 128));
  EXPECT_THAT(sink.chunks().back(), ::testing::StartsWith("=yend size=20000 part=1 pcrc32="));
}

}  // namespace
}  // namespace yenc::test
