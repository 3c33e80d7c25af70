// The encoder's text decoded back through the decoder, both loaded from the
// plugin's file: whole files of many sizes and line lengths into new files,
// and their parts joined in any order, byte for byte the sources, with what
// each block declared readable afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "contract/yenc_decoder.h"
#include "plugin_fixture.h"

namespace yenc::plugin_test {
namespace {

struct RoundTripCase {
  const char *name;
  std::size_t size;
  std::int32_t lineLength;
  std::int32_t partSize;  // 0: a whole file
};

void PrintTo(const RoundTripCase &tested, std::ostream *out) { *out << tested.name; }

// Seeded bytes; every value among them, the escaped ones included.
std::string SourceBytes(std::size_t size) {
  std::mt19937 random(static_cast<std::uint32_t>(size));
  std::string bytes(size, '\0');
  for (char &byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

class DecoderRoundTripTest : public PluginTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  void SetUp() override { Start(); }

  // Encodes the source into one file per part (one file for a whole one) and gives their names.
  std::vector<std::filesystem::path> Encode(const std::filesystem::path &source) {
    auto encoder = NewEncoder();
    EXPECT_TRUE(encoder.SetLineLength(GetParam().lineLength));
    auto item = host().NewFolderItem(source);
    std::vector<std::filesystem::path> files;
    if (GetParam().partSize == 0) {
      files.push_back(folder() / "whole.yenc");
      auto destination = host().NewFolderItem(files.back());
      EXPECT_TRUE(encoder.EncodeToFile(item.Object(), destination.Object()));
      return files;
    }
    EXPECT_TRUE(encoder.BeginMultiPart(item.Object(), GetParam().partSize));
    while (!encoder.PartsDone()) {
      files.push_back(folder() / ("part" + std::to_string(files.size() + 1) + ".yenc"));
      auto destination = host().NewFolderItem(files.back());
      EXPECT_TRUE(encoder.EncodePartToFile(destination.Object()));
    }
    encoder.EndMultiPart();
    return files;
  }
};

TEST_P(DecoderRoundTripTest, DecodesBackToTheSource) {
  const std::string bytes = SourceBytes(GetParam().size);
  const auto source = folder().Write("source file.bin", bytes);
  std::vector<std::filesystem::path> files = Encode(source);
  const auto decoded = folder() / "decoded.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  if (files.size() == 1) {
    auto item = host().NewFolderItem(files[0]);
    ASSERT_TRUE(decoder.DecodeToFile(item.Object(), destination.Object())) << decoder.LastError();
    EXPECT_EQ(decoder.DeclaredPart(), 0);
  } else {
    // In an order of their own: each part lands at its range.
    std::shuffle(files.begin(), files.end(), std::mt19937(7));
    ASSERT_TRUE(decoder.BeginJoin(destination.Object()));
    for (const auto &file : files) {
      EXPECT_FALSE(decoder.JoinComplete());
      auto item = host().NewFolderItem(file);
      ASSERT_TRUE(decoder.JoinPart(item.Object())) << file << ": " << decoder.LastError();
      EXPECT_EQ(decoder.LastError(), kResultOk);
      EXPECT_GT(decoder.DeclaredPart(), 0);
    }
    EXPECT_TRUE(decoder.JoinComplete());
    ASSERT_TRUE(decoder.EndJoin()) << decoder.LastError();
  }
  EXPECT_EQ(decoder.LastError(), kResultOk);
  EXPECT_TRUE(decoder.CrcMatched());
  EXPECT_EQ(decoder.DeclaredName(), "source file.bin");
  EXPECT_EQ(decoder.DeclaredSize(), static_cast<double>(bytes.size()));
  // A line of LineLength characters, or one more when an escape ends it; one
  // character a line for a LineLength below 1. The last block read is the whole file, or a part.
  const double longest = std::max(1, GetParam().lineLength);
  if (!bytes.empty() && GetParam().partSize == 0) {
    EXPECT_GE(decoder.LongestLine(), std::min<double>(longest, static_cast<double>(bytes.size())));
  }
  EXPECT_LE(decoder.LongestLine(), longest + 1);
  EXPECT_TRUE(test::ReadWholeFile(decoded) == bytes) << "the decoded file differs from the source";
}

INSTANTIATE_TEST_SUITE_P(
    EncoderSets, DecoderRoundTripTest,
    ::testing::Values(RoundTripCase{"Empty", 0, 128, 0}, RoundTripCase{"OneByte", 1, 128, 0},
                      RoundTripCase{"BlockMinusOne", 8191, 128, 0}, RoundTripCase{"Block", 8192, 128, 0},
                      RoundTripCase{"BlockPlusOne", 8193, 128, 0}, RoundTripCase{"LineLengthOne", 3000, 1, 0},
                      RoundTripCase{"LineLengthZero", 700, 0, 0}, RoundTripCase{"LineLengthNegative", 300, -5, 0},
                      RoundTripCase{"LongLines", 100000, 9000, 0},
                      RoundTripCase{"Large", 3 * 1024 * 1024 + 12345, 128, 0},
                      RoundTripCase{"ThreeParts", 25000, 128, 10000}, RoundTripCase{"PartsOfABlock", 40000, 64, 8192},
                      RoundTripCase{"ManyTinyParts", 3000, 16, 7},
                      RoundTripCase{"LargeParts", 3 * 1024 * 1024 + 12345, 128, 700 * 1024}),
    [](const auto &tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace yenc::plugin_test
