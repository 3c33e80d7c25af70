// Multipart jobs through the loaded plugin: parts to files and to streams,
// PartsDone along the way, a part that cannot be written, a failed start, a
// job of one part, and an object that goes in the middle of a job.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <system_error>

#include "emulated_host/handle_count.h"
#include "encoder/encoder_data.h"
#include "plugin_fixture.h"
#include "support/yenc_oracle.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::YEncEncoderObject;
using ::testing::IsEmpty;

// 25 bytes, escapes among them: three parts of 10, 10 and 5.
const std::string kSource =
    "\xD6"
    "abc\x13"
    "defgh\x04ijklmn\xE0opq\xE3rst\xDF";
// Against kSource this cuts at offsets 10 and 20, so a job has three parts; part 2 starts at
// offset 10 and its fields read begin=11 end=20.
constexpr std::int32_t kPartSize = 10;

enum class Destination { kFile, kStream };

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Destination; a failing case then shows a word instead of raw bytes.
void PrintTo(Destination destination, std::ostream *out) {
  *out << (destination == Destination::kFile ? "file" : "stream");
}

// Runs each TEST_P once per Destination. The parameter is read only in the two helpers, so the
// test bodies stay the same for files and streams.
class MultiPartTest : public PluginTest, public ::testing::WithParamInterface<Destination> {
 protected:
  // Must come before any use of host(), which dereferences an optional that only Start fills.
  void SetUp() override { Start(); }

  // Encodes the next part to a new file or stream and gives its text; the
  // stream must be held around the part's writes.
  std::string EncodePart(YEncEncoderObject &encoder, int number) {
    if (GetParam() == Destination::kFile) {
      // The number in the name gives each part its own file, so no part overwrites an earlier one.
      const auto written = folder() / ("part" + std::to_string(number) + ".yenc");
      auto destination = host().NewFolderItem(written);
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a method returning
      // a string cannot do.
      EXPECT_TRUE(encoder.EncodePartToFile(destination.Object()));
      return test::ReadWholeFile(written);
    }
    auto stream = host().NewStreamWriter();
    // Drops the calls of earlier parts. ExpectStreamHeldAroundWrites wants exactly one lock and
    // one unlock of each object, so a trace kept from part 1 would make part 2 fail.
    host().ClearTrace();
    EXPECT_TRUE(encoder.EncodePartToStream(stream.Object()));
    ExpectStreamHeldAroundWrites(host().Trace());
    return stream->Data();
  }

  // A further part call after the last: refused, with nothing made or written.
  void ExpectNoFurtherPart(YEncEncoderObject &encoder) {
    if (GetParam() == Destination::kFile) {
      // Parts 1 to 3 have taken the other names, so a file here could only come from the refused
      // call.
      const auto unwritten = folder() / "part4.yenc";
      auto destination = host().NewFolderItem(unwritten);
      EXPECT_FALSE(encoder.EncodePartToFile(destination.Object()));
      EXPECT_FALSE(std::filesystem::exists(unwritten));
    } else {
      auto stream = host().NewStreamWriter();
      EXPECT_FALSE(encoder.EncodePartToStream(stream.Object()));
      EXPECT_THAT(stream->ChunkSizes(), IsEmpty());
    }
    EXPECT_EQ(encoder.LastError(), kResultRefused);
  }
};

// Each part is compared with a block built from the source alone, and the refusal is checked both
// before and after EndMultiPart.
TEST_P(MultiPartTest, ThreePartsThenNoMore) {
  auto source = host().NewFolderItem(folder().Write("src.bin", kSource));
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
  EXPECT_EQ(encoder.LastError(), kResultOk);
  EXPECT_FALSE(encoder.PartsDone());
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE("part " + std::to_string(number));
    EXPECT_EQ(EncodePart(encoder, number),
              test::PartBlock("src.bin", kSource, kPartSize, static_cast<std::size_t>(number)));
    EXPECT_EQ(encoder.LastError(), kResultOk);
    // Turns true with the third part itself; no extra call is needed to find the end.
    EXPECT_EQ(encoder.PartsDone(), number == 3);
  }
  ExpectNoFurtherPart(encoder);
  encoder.EndMultiPart();
  EXPECT_TRUE(encoder.PartsDone());
  ExpectNoFurtherPart(encoder);
}

// Seven bytes fit into one part of 10, so the expected text is a WholeBlock: no part number, no
// =ypart line, and crc32 in place of pcrc32.
TEST_P(MultiPartTest, JobOfOnePartIsAWholeFileBlock) {
  const std::string seven = kSource.substr(0, 7);
  auto source = host().NewFolderItem(folder().Write("seven.bin", seven));
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
  EXPECT_FALSE(encoder.PartsDone());
  EXPECT_EQ(EncodePart(encoder, 1), test::WholeBlock("seven.bin", seven));
  EXPECT_TRUE(encoder.PartsDone());
  encoder.EndMultiPart();
  EXPECT_TRUE(encoder.PartsDone());
}

// The lambda supplies the suffix of each test name; GoogleTest requires these to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Destinations, MultiPartTest, ::testing::Values(Destination::kFile, Destination::kStream),
                         [](const auto &tested) { return tested.param == Destination::kFile ? "File" : "Stream"; });

// For tests that pick their own destinations and so need no parameter.
class PartJobTest : public PluginTest {
 protected:
  void SetUp() override { Start(); }
};

// The failed write comes first, then the same job writes to a good destination. Getting part 1
// there, not part 2, shows that the failure used up no part.
TEST_F(PartJobTest, PartThatCannotBeWrittenStaysPending) {
  auto source = host().NewFolderItem(folder().Write("src.bin", kSource));
  auto unwritable = host().NewFolderItem(folder() / "no-such-folder" / "part1.yenc");
  const auto written = folder() / "part1.yenc";
  auto destination = host().NewFolderItem(written);
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));

  EXPECT_FALSE(encoder.EncodePartToFile(unwritable.Object()));
  EXPECT_EQ(encoder.LastError(), kResultDestinationNotWritten);
  EXPECT_FALSE(encoder.PartsDone());
  // The missing folder must not be created on the way to the failure.
  EXPECT_FALSE(std::filesystem::exists(folder() / "no-such-folder"));

  // Fatal, because the next line reads the file this call writes.
  ASSERT_TRUE(encoder.EncodePartToFile(destination.Object()));
  EXPECT_EQ(test::ReadWholeFile(written), test::PartBlock("src.bin", kSource, kPartSize, 1));

  // Ended early, two parts still pending: EndMultiPart does not change PartsDone.
  encoder.EndMultiPart();
  EXPECT_FALSE(encoder.PartsDone());
  EXPECT_EQ(encoder.LastError(), kResultOk);
}

// The second BeginMultiPart fails while three parts of the first job are pending. PartsDone then
// being true, and the next part being refused, shows that the earlier job was dropped and not
// resumed.
TEST_F(PartJobTest, FailedBeginMultiPartLeavesNoJob) {
  auto source = host().NewFolderItem(folder().Write("src.bin", kSource));
  auto stream = host().NewStreamWriter();
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
  EXPECT_FALSE(encoder.BeginMultiPart(nullptr, kPartSize));
  EXPECT_EQ(encoder.LastError(), kResultSourceNil);
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_FALSE(encoder.EncodePartToStream(stream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty());
}

TEST_F(PartJobTest, ObjectThatGoesMidJobClosesItsSourceAndReleasesItsName) {
  const auto sourcePath = folder().Write("src.bin", kSource);
  auto source = host().NewFolderItem(sourcePath);
  auto stream = host().NewStreamWriter();
  // Counted before the encoder exists, so the source that BeginMultiPart opens is not part of the
  // baseline.
  const std::size_t handles = emulated_host::OpenHandleCount();
  {
    // The inner scope destroys the encoder with two parts pending and no EndMultiPart, so cleanup
    // rests on its release alone.
    auto encoder = NewEncoder();
    ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
    ASSERT_TRUE(encoder.EncodePartToStream(stream.Object()));
  }
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles);
  std::error_code error;
  // The error_code overload reports a failed removal as a test failure instead of throwing. On
  // Windows a source left open without delete sharing makes it fail.
  EXPECT_TRUE(std::filesystem::remove(sourcePath, error)) << "the source is still open: " << error.message();
  // Released by hand, since their destructors would run only after the report below is read.
  source.Release();
  stream.Release();
  EXPECT_EQ(host().ProblemReport(), "");
}

}  // namespace
}  // namespace yenc::plugin_test
