// Sources that change or fail under a job, where nothing keeps other writers
// out (on Windows the share mode does): a file that grows or shrinks while a
// stream job reads it, and one whose size cannot be read because fstat(2)
// fails below the Linux layer. A block never carries a byte past what its
// fields name; one that carries fewer says so with LastError 1; a source of
// unknown size is refused before anything is written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "encoder/encoder_data.h"
#include "plugin_fixture.h"
#include "support/fstat_fault.h"
#include "support/yenc_oracle.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::YEncEncoderObject;
using ::testing::IsEmpty;

struct ChangeCase {
  const char *label;
  std::size_t sizeBefore;  // when the job takes the size
  std::size_t sizeAfter;   // from the job's first Write on, after its first read of 8,192 bytes
  std::int32_t partSize;   // 0 for a whole-file job
};

void PrintTo(const ChangeCase &change, std::ostream *out) { *out << change.label; }

class ChangingSourceTest : public PluginTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    Start();
    source_ = folder().Write("src.bin", SourceBytes(GetParam().sizeBefore));
  }

  // A stream whose first Write of the test resizes the source: another
  // program truncating or appending to it while the job reads.
  emulated_host::Reference<emulated_host::StreamWriter> ChangingStream(std::string &text) {
    return host().NewStreamWriter([this, &text](std::string_view chunk) {
      text += chunk;
      if (changed_) return;
      changed_ = true;
      const std::size_t after = GetParam().sizeAfter;
      if (after < GetParam().sizeBefore) {
        std::filesystem::resize_file(source_, after);
      } else {
        std::ofstream(source_, std::ios::binary | std::ios::app) << SourceBytes(after).substr(GetParam().sizeBefore);
      }
    });
  }

  // The bytes of the block that begins at `begin` and names `length`: what
  // the file still held there.
  static std::string Carried(std::size_t begin, std::size_t length) {
    const std::size_t held = std::min(GetParam().sizeBefore, GetParam().sizeAfter);
    return SourceBytes(held).substr(std::min(begin, held), length);
  }

  std::filesystem::path source_;
  bool changed_ = false;
};

TEST_P(ChangingSourceTest, BlocksCarryNoMoreThanTheirFieldsAndTellWhenTheyCarryLess) {
  const ChangeCase &change = GetParam();
  auto source = host().NewFolderItem(source_);
  auto encoder = NewEncoder();
  if (change.partSize == 0) {
    std::string text;
    auto stream = ChangingStream(text);
    ASSERT_TRUE(encoder.EncodeToStream(source.Object(), stream.Object()));
    const std::string data = Carried(0, change.sizeBefore);
    EXPECT_EQ(encoder.LastError(), data.size() < change.sizeBefore ? kResultLastReadFailed : kResultOk);
    EXPECT_EQ(text, test::ModelBlockText({128, static_cast<std::int64_t>(change.sizeBefore), "src.bin"}, data));
    return;
  }
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), change.partSize));
  const auto partSize = static_cast<std::size_t>(change.partSize);
  for (std::size_t number = 1, begin = 0; begin < change.sizeBefore; ++number, begin += partSize) {
    SCOPED_TRACE("part " + std::to_string(number));
    ASSERT_FALSE(encoder.PartsDone());
    const std::size_t length = std::min(partSize, change.sizeBefore - begin);
    std::string text;
    auto stream = ChangingStream(text);
    ASSERT_TRUE(encoder.EncodePartToStream(stream.Object()));
    const std::string data = Carried(begin, length);
    EXPECT_EQ(encoder.LastError(), data.size() < length ? kResultLastReadFailed : kResultOk);
    EXPECT_EQ(text, test::ModelBlockText({128, static_cast<std::int64_t>(change.sizeBefore), "src.bin",
                                          static_cast<std::int64_t>(number), static_cast<std::int64_t>(begin),
                                          static_cast<std::int64_t>(length)},
                                         data));
  }
  EXPECT_TRUE(encoder.PartsDone());
  encoder.EndMultiPart();
}

// Whole: 40,000 bytes grown to 70,000, or 1,000,000 shrunk to 600,000. Parts
// of 400,000 of 1,000,000 bytes: shrunk to 600,000 during the first part, the
// second part finds 200,000 bytes and the third none. Parts of 10,000 of
// 25,600 bytes grown to 40,000: the last part still carries 5,600. By the
// job's first Write the Linux layer may have read its whole ring of 4 blocks
// of 128 KiB; a file shrinks past them, so that the job meets the change
// where the file no longer has bytes.
INSTANTIATE_TEST_SUITE_P(Changes, ChangingSourceTest,
                         ::testing::Values(ChangeCase{"WholeGrows", 40'000, 70'000, 0},
                                           ChangeCase{"WholeShrinks", 1'000'000, 600'000, 0},
                                           ChangeCase{"PartsGrow", 25'600, 40'000, 10'000},
                                           ChangeCase{"PartsShrink", 1'000'000, 600'000, 400'000}),
                         [](const auto &tested) { return std::string(tested.param.label); });

class UnknownSizeTest : public PluginTest {
 protected:
  void SetUp() override { Start(); }
};

// Before, INVALID_FILE_SIZE was taken for the size: blocks said
// size=4294967295, and a multipart job gave parts without end. Each job's
// open checks the file with fstat, which passes; its size query then fails.
TEST_F(UnknownSizeTest, SourceIsRefusedBeforeAnythingIsWritten) {
  auto source = host().NewFolderItem(folder().Write("src.bin", SourceBytes(25'000)));
  const auto written = folder() / "src.yenc";
  auto destination = host().NewFolderItem(written);
  auto stream = host().NewStreamWriter();
  auto encoder = NewEncoder();
  const std::function<bool()> jobs[] = {
      [&] { return encoder.EncodeToFile(source.Object(), destination.Object()); },
      [&] { return encoder.EncodeToStream(source.Object(), stream.Object()); },
      [&] { return encoder.BeginMultiPart(source.Object(), 10'000); },
  };
  for (const auto &job : jobs) {
    const test::FstatFault fault("src.bin", 1);
    EXPECT_FALSE(job());
    EXPECT_EQ(encoder.LastError(), kResultOpenFailed);
    EXPECT_EQ(fault.Failures(), 1) << "the size query met the fault";
  }
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_FALSE(encoder.EncodePartToStream(stream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_FALSE(encoder.EncodePartToFile(destination.Object()));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_FALSE(std::filesystem::exists(written));
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty());
}

}  // namespace
}  // namespace yenc::plugin_test
