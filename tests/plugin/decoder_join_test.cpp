// Joins through the loaded plugin: a repost is joined once and noted, a part
// of the same range with other bytes is refused; a refused part leaves none
// of its bytes in the file joined; a join only verifying
// writes nothing; a join abandoned (by a new one, by the object's end, or
// left unfinished) removes its destination; calls out of turn are refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "contract/yenc_decoder.h"
#include "plugin_fixture.h"

namespace yenc::plugin_test {
namespace {

class DecoderJoinTest : public PluginTest {
 protected:
  void SetUp() override { Start(); }

  // The parts of `bytes` encoded by the plugin under the name set.bin, as files `stem`1, `stem`2, ...
  std::vector<std::filesystem::path> Parts(const std::string &bytes, std::int32_t partSize, const std::string &stem) {
    const auto source = folder().Write(stem + ".src/set.bin", bytes);
    auto encoder = NewEncoder();
    auto item = host().NewFolderItem(source);
    EXPECT_TRUE(encoder.BeginMultiPart(item.Object(), partSize));
    std::vector<std::filesystem::path> files;
    while (!encoder.PartsDone()) {
      files.push_back(folder() / (stem + std::to_string(files.size() + 1)));
      auto destination = host().NewFolderItem(files.back());
      EXPECT_TRUE(encoder.EncodePartToFile(destination.Object()));
    }
    encoder.EndMultiPart();
    return files;
  }

  bool Join(emulated_host::YEncDecoderObject &decoder, const std::filesystem::path &part) {
    auto item = host().NewFolderItem(part);
    return decoder.JoinPart(item.Object());
  }

  // Starts a join into `destination` whose first part, the text `damaged`, is refused on its CRC.
  void BeginWithRefusedPart(emulated_host::YEncDecoderObject &decoder, void *destination, const std::string &damaged) {
    auto damagedItem = host().NewFolderItem(folder().Write("damaged", damaged));
    ASSERT_TRUE(decoder.BeginJoin(destination));
    EXPECT_FALSE(decoder.JoinPart(damagedItem.Object()));
    EXPECT_EQ(decoder.LastError(), kResultCrcMismatch);
  }
};

std::string Bytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST_F(DecoderJoinTest, ARepostIsJoinedOnceAndOtherBytesOfItsRangeAreRefused) {
  std::filesystem::create_directory(folder() / "a.src");
  std::filesystem::create_directory(folder() / "b.src");
  const std::string bytes = Bytes(30000, 1);
  const auto parts = Parts(bytes, 10000, "a");
  const auto others = Parts(Bytes(30000, 2), 10000, "b");
  const auto decoded = folder() / "set.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  ASSERT_TRUE(decoder.BeginJoin(destination.Object()));
  ASSERT_TRUE(Join(decoder, parts[1]));
  EXPECT_TRUE(Join(decoder, parts[1]));
  EXPECT_EQ(decoder.LastError(), kResultPartRepeated);
  EXPECT_FALSE(Join(decoder, others[1]));
  EXPECT_EQ(decoder.LastError(), kResultPartOverlaps);
  ASSERT_TRUE(Join(decoder, parts[2]));
  ASSERT_TRUE(Join(decoder, parts[0]));
  EXPECT_TRUE(decoder.JoinComplete());
  ASSERT_TRUE(decoder.EndJoin());
  EXPECT_TRUE(test::ReadWholeFile(decoded) == bytes);
}

// A part refused gives the set nothing: not its name, not its size.
TEST_F(DecoderJoinTest, ARefusedFirstPartDoesNotNameTheSet) {
  std::filesystem::create_directory(folder() / "a.src");
  const std::string bytes = Bytes(5000, 5);
  const auto parts = Parts(bytes, 2000, "a");
  std::string damaged = test::ReadWholeFile(parts[0]);
  damaged.replace(damaged.find("size=5000"), 9, "size=9000");
  damaged[damaged.find('\n', damaged.find("=ypart")) + 10] ^= 1;
  const auto decoded = folder() / "set.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  ASSERT_NO_FATAL_FAILURE(BeginWithRefusedPart(decoder, destination.Object(), damaged));
  for (const auto &part : parts) ASSERT_TRUE(Join(decoder, part)) << decoder.LastError();
  ASSERT_TRUE(decoder.EndJoin());
  EXPECT_TRUE(test::ReadWholeFile(decoded) == bytes);
}

// A part of a larger set refused on its CRC, after its bytes went into the
// file: beyond the set's end they are cut away, within it the set's own
// parts write over them. The set comes whole or in parts.
TEST_F(DecoderJoinTest, ARefusedPartLeavesNoByteInTheJoinedFile) {
  std::filesystem::create_directory(folder() / "large.src");
  std::filesystem::create_directory(folder() / "small.src");
  const auto large = Parts(Bytes(30000, 6), 3000, "large");
  const std::string bytes = Bytes(5000, 7);
  const auto small = Parts(bytes, 2000, "small");
  auto encoder = NewEncoder();
  auto smallSource = host().NewFolderItem(folder() / "small.src/set.bin");
  auto wholeItem = host().NewFolderItem(folder() / "whole.yenc");
  ASSERT_TRUE(encoder.EncodeToFile(smallSource.Object(), wholeItem.Object()));
  const struct {
    const char *label;
    std::size_t refused;  // of the larger set's parts, each of 3000 bytes
    bool whole;
  } cases[] = {
      {"a late part, past the set's end", 9, true},
      {"a part across the set's end", 1, false},
      {"a part within the set", 0, false},
      {"a part within the set, then the whole set", 0, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    std::string damaged = test::ReadWholeFile(large[c.refused]);
    const std::size_t digit = damaged.find("pcrc32=") + 7;
    damaged[digit] = damaged[digit] == '0' ? '1' : '0';
    const auto decoded = folder() / "set.bin";
    auto destination = host().NewFolderItem(decoded);
    auto decoder = NewDecoder();
    ASSERT_NO_FATAL_FAILURE(BeginWithRefusedPart(decoder, destination.Object(), damaged));
    if (c.whole) {
      ASSERT_TRUE(decoder.JoinPart(wholeItem.Object())) << decoder.LastError();
    } else {
      for (const auto &part : small) ASSERT_TRUE(Join(decoder, part)) << decoder.LastError();
    }
    EXPECT_TRUE(decoder.EndJoin());
    EXPECT_EQ(decoder.LastError(), kResultOk);
    EXPECT_TRUE(test::ReadWholeFile(decoded) == bytes);
    std::filesystem::remove(decoded);
  }
}

TEST_F(DecoderJoinTest, AJoinThatOnlyVerifiesWritesNothing) {
  std::filesystem::create_directory(folder() / "a.src");
  const auto parts = Parts(Bytes(5000, 3), 2000, "a");
  const auto before = std::distance(std::filesystem::directory_iterator(folder().path()), {});
  auto decoder = NewDecoder();
  ASSERT_TRUE(decoder.BeginVerifyJoin());
  for (const auto &part : parts) ASSERT_TRUE(Join(decoder, part));
  ASSERT_TRUE(decoder.EndJoin());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder().path()), {}), before);
}

// The destination goes with the join: when it is ended unfinished, when a
// new join starts, and when the object goes in the middle of one.
TEST_F(DecoderJoinTest, AnUnfinishedJoinRemovesItsDestination) {
  std::filesystem::create_directory(folder() / "a.src");
  const auto parts = Parts(Bytes(5000, 4), 2000, "a");
  const auto first = folder() / "first.bin";
  const auto second = folder() / "second.bin";
  const auto third = folder() / "third.bin";
  {
    auto decoder = NewDecoder();
    auto firstItem = host().NewFolderItem(first);
    ASSERT_TRUE(decoder.BeginJoin(firstItem.Object()));
    ASSERT_TRUE(Join(decoder, parts[0]));
    EXPECT_TRUE(std::filesystem::exists(first)) << "a join writes into its destination";
    EXPECT_FALSE(decoder.EndJoin());
    EXPECT_EQ(decoder.LastError(), kResultJoinIncomplete);
    EXPECT_FALSE(std::filesystem::exists(first));

    auto secondItem = host().NewFolderItem(second);
    auto thirdItem = host().NewFolderItem(third);
    ASSERT_TRUE(decoder.BeginJoin(secondItem.Object()));
    ASSERT_TRUE(Join(decoder, parts[1]));
    ASSERT_TRUE(decoder.BeginJoin(thirdItem.Object()));
    EXPECT_FALSE(std::filesystem::exists(second));
    ASSERT_TRUE(Join(decoder, parts[2]));
    decoder.Release();
  }
  EXPECT_FALSE(std::filesystem::exists(third));
}

TEST_F(DecoderJoinTest, CallsOutOfTurnAreRefused) {
  auto decoder = NewDecoder();
  EXPECT_FALSE(decoder.JoinComplete());
  EXPECT_FALSE(decoder.EndJoin());
  EXPECT_EQ(decoder.LastError(), kResultRefused);
  auto source = host().NewFolderItem(folder().Write("a.yenc", "=ybegin line=1 size=0 name=a\r\n=yend size=0\r\n"));
  EXPECT_FALSE(decoder.JoinPart(source.Object()));
  EXPECT_EQ(decoder.LastError(), kResultRefused);

  EXPECT_FALSE(decoder.BeginJoin(nullptr));
  EXPECT_EQ(decoder.LastError(), kResultDestinationNil);
  EXPECT_FALSE(decoder.DecodeToFile(source.Object(), nullptr));
  EXPECT_EQ(decoder.LastError(), kResultDestinationNil);
  // An existing destination is refused and left as it was.
  EXPECT_FALSE(decoder.BeginJoin(source.Object()));
  EXPECT_EQ(decoder.LastError(), kResultDestinationExists);
  EXPECT_FALSE(decoder.DecodeToFile(source.Object(), source.Object()));
  EXPECT_EQ(decoder.LastError(), kResultDestinationExists);
  EXPECT_EQ(test::ReadWholeFile(folder() / "a.yenc"), "=ybegin line=1 size=0 name=a\r\n=yend size=0\r\n");

  auto missing = host().NewFolderItem(folder() / "missing.yenc");
  auto destination = host().NewFolderItem(folder() / "out.bin");
  EXPECT_FALSE(decoder.DecodeToFile(nullptr, destination.Object()));
  EXPECT_EQ(decoder.LastError(), kResultSourceNil);
  EXPECT_FALSE(decoder.DecodeToFile(missing.Object(), destination.Object()));
  EXPECT_EQ(decoder.LastError(), kResultOpenFailed);
  EXPECT_FALSE(std::filesystem::exists(folder() / "out.bin"));

  // An empty block decodes into an empty file.
  EXPECT_TRUE(decoder.DecodeToFile(source.Object(), destination.Object()));
  EXPECT_EQ(test::ReadWholeFile(folder() / "out.bin"), "");
  EXPECT_FALSE(decoder.CrcMatched()) << "the trailer has no CRC";
}

TEST_F(DecoderJoinTest, NoMorePartsThanTheTotalDeclares) {
  auto part = [&](int number) {
    const std::string text = "=ybegin part=" + std::to_string(number) + " total=2 line=128 size=3 name=t\r\n" +
                             "=ypart begin=" + std::to_string(number) + " end=" + std::to_string(number) + "\r\n" +
                             "\x8B\r\n=yend size=1 part=" + std::to_string(number) + "\r\n";
    return folder().Write("t" + std::to_string(number), text);
  };
  auto decoder = NewDecoder();
  ASSERT_TRUE(decoder.BeginVerifyJoin());
  EXPECT_TRUE(Join(decoder, part(1)));
  EXPECT_TRUE(Join(decoder, part(2)));
  EXPECT_EQ(decoder.DeclaredTotal(), 2);
  EXPECT_FALSE(Join(decoder, part(3)));
  EXPECT_EQ(decoder.LastError(), kResultTooManyParts);
  EXPECT_FALSE(decoder.EndJoin());
}

}  // namespace
}  // namespace yenc::plugin_test
