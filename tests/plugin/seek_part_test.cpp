// SeekPart through the loaded plugin: any part, encoded on its own or out of
// order, is exactly the text that the job encoding every part in order gives
// for it, also beyond 4 GiB; numbers outside the job are refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contract/yenc_encoder.h"
#include "kernel32/kernel32.h"
#include "plugin_fixture.h"
#include "support/noise_bytes.h"
#include "support/yenc_oracle.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::YEncEncoderObject;
using ::testing::IsEmpty;

// Longer than the blocks the Linux layer reads ahead, so that a seek finds
// bytes read ahead to drop: five parts, the last one shorter.
constexpr std::size_t kSourceSize = 700'000;
constexpr std::int32_t kPartSize = 150'000;
constexpr std::int32_t kParts = 5;

enum class Destination { kFile, kStream };

class SeekPartTest : public PluginTest, public ::testing::WithParamInterface<Destination> {
 protected:
  void SetUp() override {
    Start();
    source_.emplace(host().NewFolderItem(folder().Write("src.bin", test::NoiseBytes(kSourceSize))));
  }

  void TearDown() override {
    source_.reset();
    PluginTest::TearDown();
  }

  void *Source() const { return source_->Object(); }

  // The next part, to a new file or stream, and its text.
  std::string EncodePart(YEncEncoderObject &encoder) {
    ++serial_;
    if (GetParam() == Destination::kFile) {
      const auto written = folder() / ("part" + std::to_string(serial_) + ".yenc");
      auto destination = host().NewFolderItem(written);
      EXPECT_TRUE(encoder.EncodePartToFile(destination.Object()));
      return test::ReadWholeFile(written);
    }
    auto stream = host().NewStreamWriter();
    EXPECT_TRUE(encoder.EncodePartToStream(stream.Object()));
    return stream->Data();
  }

  // Every part, encoded in order by one job.
  std::vector<std::string> SequentialParts() {
    auto encoder = NewEncoder();
    EXPECT_TRUE(encoder.BeginMultiPart(Source(), kPartSize));
    std::vector<std::string> parts;
    while (!encoder.PartsDone()) parts.push_back(EncodePart(encoder));
    encoder.EndMultiPart();
    EXPECT_EQ(parts.size(), std::size_t{kParts});
    return parts;
  }

 private:
  std::optional<emulated_host::Reference<emulated_host::FolderItem>> source_;
  int serial_ = 0;
};

TEST_P(SeekPartTest, FirstMiddleAndLastPartAloneAreThoseOfTheJob) {
  const std::vector<std::string> sequential = SequentialParts();
  for (const std::int32_t number : {1, 3, kParts}) {
    SCOPED_TRACE("part " + std::to_string(number));
    auto encoder = NewEncoder();
    ASSERT_TRUE(encoder.BeginMultiPart(Source(), kPartSize));
    ASSERT_TRUE(encoder.SeekPart(number));
    EXPECT_EQ(encoder.LastError(), kResultOk);
    EXPECT_FALSE(encoder.PartsDone());
    EXPECT_TRUE(EncodePart(encoder) == sequential[static_cast<std::size_t>(number - 1)]);
    EXPECT_EQ(encoder.LastError(), kResultOk);
    EXPECT_EQ(encoder.PartsDone(), number == kParts);
    encoder.EndMultiPart();
  }
}

// After a seek the parts after the one chosen follow; a seek back makes the
// parts already encoded pending again.
TEST_P(SeekPartTest, PartsInAnyOrderAreThoseOfTheJob) {
  const std::vector<std::string> sequential = SequentialParts();
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(Source(), kPartSize));
  const auto expect = [&](std::int32_t number) {
    SCOPED_TRACE("part " + std::to_string(number));
    EXPECT_TRUE(EncodePart(encoder) == sequential[static_cast<std::size_t>(number - 1)]);
  };
  expect(1);
  expect(2);
  ASSERT_TRUE(encoder.SeekPart(4));
  expect(4);
  expect(5);
  EXPECT_TRUE(encoder.PartsDone());
  ASSERT_TRUE(encoder.SeekPart(2));
  EXPECT_FALSE(encoder.PartsDone());
  expect(2);
  ASSERT_TRUE(encoder.SeekPart(2));
  expect(2);
  expect(3);
  ASSERT_TRUE(encoder.SeekPart(1));
  for (std::int32_t number = 1; number <= kParts; ++number) expect(number);
  EXPECT_TRUE(encoder.PartsDone());
  encoder.EndMultiPart();
}

INSTANTIATE_TEST_SUITE_P(Destinations, SeekPartTest, ::testing::Values(Destination::kFile, Destination::kStream),
                         [](const auto &tested) { return tested.param == Destination::kFile ? "File" : "Stream"; });

class SeekPartRefusals : public PluginTest {
 protected:
  void SetUp() override { Start(); }
};

// Each refusal leaves the job as it was: the part that was next still is.
TEST_F(SeekPartRefusals, NumbersOutsideTheJobLeaveItAsItWas) {
  const std::string bytes = SourceBytes(25);
  auto source = host().NewFolderItem(folder().Write("src.bin", bytes));
  auto encoder = NewEncoder();
  EXPECT_FALSE(encoder.SeekPart(1));
  EXPECT_EQ(encoder.LastError(), kResultRefused);

  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), 10));
  for (const std::int32_t number : {0, -1, 4, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(number);
    EXPECT_FALSE(encoder.SeekPart(number));
    EXPECT_EQ(encoder.LastError(), kResultRefused);
    EXPECT_FALSE(encoder.PartsDone());
  }
  auto stream = host().NewStreamWriter();
  ASSERT_TRUE(encoder.EncodePartToStream(stream.Object()));
  EXPECT_EQ(stream->Data(), test::PartBlock("src.bin", bytes, 10, 1));

  // Ended early, the job has no source to read.
  encoder.EndMultiPart();
  EXPECT_FALSE(encoder.SeekPart(1));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_FALSE(encoder.PartsDone());
}

// The one part of a job of one part, a whole block, can be chosen as well;
// once it is written the source is closed and nothing more can be.
TEST_F(SeekPartRefusals, JobOfOnePartHasOnlyItsWholeBlock) {
  const std::string seven = SourceBytes(7);
  auto source = host().NewFolderItem(folder().Write("seven.bin", seven));
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), 10));
  EXPECT_FALSE(encoder.SeekPart(2));
  ASSERT_TRUE(encoder.SeekPart(1));
  auto stream = host().NewStreamWriter();
  ASSERT_TRUE(encoder.EncodePartToStream(stream.Object()));
  EXPECT_EQ(stream->Data(), test::WholeBlock("seven.bin", seven));
  EXPECT_FALSE(encoder.SeekPart(1));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_TRUE(encoder.PartsDone());
}

// A sparse source of more than 4 GiB, with bytes of their own around the
// 4 GiB mark and at its start: the part across the mark and the last part,
// chosen alone, are those that a job reading on from a part below it gives,
// and those that the oracle makes of the bytes there.
class SeekPartBeyond4GiB : public PluginTest {
 protected:
  static constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
  static constexpr std::int64_t kSize = k4GiB + 250'000;
  static constexpr std::int32_t kBigPartSize = 100'000;
  static constexpr std::int64_t kBytesFrom = k4GiB - 200'000;  // the bytes of their own, to the end
  static constexpr std::int32_t kAcrossTheMark = static_cast<std::int32_t>(k4GiB / kBigPartSize) + 1;
  static constexpr std::int32_t kLast = static_cast<std::int32_t>((kSize + kBigPartSize - 1) / kBigPartSize);

  void SetUp() override {
    Start();
    path_ = folder() / "big.bin";
    tail_ = test::NoiseBytes(static_cast<std::size_t>(kSize - kBytesFrom), 2);
    folder().Write("big.bin", test::NoiseBytes(300'000, 3));
    std::filesystem::resize_file(path_, static_cast<std::uintmax_t>(kSize));
    WriteAt(kBytesFrom, tail_);
  }

  void TearDown() override {
    std::filesystem::remove(path_);
    PluginTest::TearDown();
  }

  // Through the system's own KERNEL32, which the plugin does not share.
  void WriteAt(std::int64_t offset, std::string_view bytes) const {
    const k32::Routines &system = k32::SystemRoutines();
    const k32::HANDLE file = system.CreateFileA(path_.string().c_str(), k32::kGenericWrite, 0, nullptr,
                                                k32::kOpenExisting, k32::kFileAttributeNormal, nullptr);
    ASSERT_NE(file, k32::InvalidHandle());
    auto high = static_cast<k32::LONG>(offset >> 32);
    system.SetFilePointer(file, static_cast<k32::LONG>(static_cast<std::uint32_t>(offset)), &high, k32::kFileBegin);
    k32::DWORD written = 0;
    EXPECT_NE(system.WriteFile(file, bytes.data(), static_cast<k32::DWORD>(bytes.size()), &written, nullptr), 0);
    EXPECT_EQ(written, bytes.size());
    system.CloseHandle(file);
  }

  std::string ModelPart(std::int32_t number) const {
    const std::int64_t offset = std::int64_t{number - 1} * kBigPartSize;
    const std::int64_t length = std::min<std::int64_t>(kBigPartSize, kSize - offset);
    const std::string data =
        tail_.substr(static_cast<std::size_t>(offset - kBytesFrom), static_cast<std::size_t>(length));
    return test::ModelBlockText({128, kSize, "big.bin", number, offset, length}, data);
  }

  std::string EncodePart(YEncEncoderObject &encoder) {
    auto stream = host().NewStreamWriter();
    EXPECT_TRUE(encoder.EncodePartToStream(stream.Object()));
    EXPECT_EQ(encoder.LastError(), kResultOk);
    return stream->Data();
  }

  std::filesystem::path path_;
  std::string tail_;
};

TEST_F(SeekPartBeyond4GiB, PartsAcrossAndAboveTheMarkAreThoseOfTheJob) {
  static_assert(std::int64_t{kAcrossTheMark} * kBigPartSize > k4GiB && kAcrossTheMark - 2 > kBytesFrom / kBigPartSize);
  auto source = host().NewFolderItem(path_);
  std::vector<std::string> readOn;
  {
    auto encoder = NewEncoder();
    ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kBigPartSize));
    ASSERT_TRUE(encoder.SeekPart(kAcrossTheMark - 1));
    while (!encoder.PartsDone()) readOn.push_back(EncodePart(encoder));
    encoder.EndMultiPart();
  }
  ASSERT_EQ(readOn.size(), std::size_t{kLast - kAcrossTheMark + 2});
  for (std::int32_t number = kAcrossTheMark - 1; number <= kLast; ++number) {
    EXPECT_TRUE(readOn[static_cast<std::size_t>(number - kAcrossTheMark + 1)] == ModelPart(number)) << number;
  }

  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kBigPartSize));
  for (const std::int32_t number : {kLast, kAcrossTheMark, kAcrossTheMark + 1}) {
    SCOPED_TRACE("part " + std::to_string(number));
    ASSERT_TRUE(encoder.SeekPart(number));
    EXPECT_TRUE(EncodePart(encoder) == readOn[static_cast<std::size_t>(number - kAcrossTheMark + 1)]);
  }
  encoder.EndMultiPart();
}

}  // namespace
}  // namespace yenc::plugin_test
