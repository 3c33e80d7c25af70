// Calls into an object from inside the Write of its own stream job, which a
// script's IBinaryStreamWriter may make: each is refused with -10100 and
// changes nothing (EndMultiPart does nothing, PartsDone only reports), and
// the running call finishes with its own block and result. An object whose
// last reference the script drops there lives until the call returns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "emulated_host/handle_count.h"
#include "encoder/encoder_data.h"
#include "plugin_fixture.h"
#include "support/yenc_oracle.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::YEncEncoderObject;
using ::testing::IsEmpty;

// Text of several chunks, in parts of 10,000: 25,600 bytes in three parts.
constexpr std::size_t kSourceSize = 25'600;
constexpr std::int32_t kPartSize = 10'000;

// What the nested call is handed besides the object.
struct Others {
  void *source;  // another file, B
  void *fresh;   // a destination that does not exist yet
  void *stream;  // another stream
};

// One call made inside a Write: its answer, and LastError before and after.
struct Answer {
  bool result;
  std::int32_t before;
  std::int32_t after;
};

struct NestedCase {
  const char *label;
  bool inPart;  // inside part 1 of 3; otherwise inside EncodeToStream
  std::function<bool(YEncEncoderObject &, const Others &)> call;
  bool reports;  // PartsDone or EndMultiPart: answers without LastError; otherwise refused
  bool answer;   // what a reporting call answers
};

void PrintTo(const NestedCase &nested, std::ostream *out) { *out << nested.label; }

const NestedCase kNested[] = {
    {"BeginMultiPartInsideWholeJob", false,
     [](YEncEncoderObject &e, const Others &o) { return e.BeginMultiPart(o.source, 1000); }, false, false},
    {"EncodeToStreamInsideWholeJob", false,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodeToStream(o.source, o.stream); }, false, false},
    {"EncodeToFileInsideWholeJob", false,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodeToFile(o.source, o.fresh); }, false, false},
    {"EncodePartToStreamInsideWholeJob", false,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodePartToStream(o.stream); }, false, false},
    {"PartsDoneInsideWholeJob", false, [](YEncEncoderObject &e, const Others &) { return e.PartsDone(); }, true, true},
    {"EndMultiPartInsidePart", true,
     [](YEncEncoderObject &e, const Others &) {
       e.EndMultiPart();
       return false;
     },
     true, false},
    {"BeginMultiPartInsidePart", true,
     [](YEncEncoderObject &e, const Others &o) { return e.BeginMultiPart(o.source, 1000); }, false, false},
    {"EncodeToStreamInsidePart", true,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodeToStream(o.source, o.stream); }, false, false},
    {"EncodeToFileInsidePart", true,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodeToFile(o.source, o.fresh); }, false, false},
    {"EncodePartToStreamInsidePart", true,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodePartToStream(o.stream); }, false, false},
    {"EncodePartToFileInsidePart", true,
     [](YEncEncoderObject &e, const Others &o) { return e.EncodePartToFile(o.fresh); }, false, false},
    {"PartsDoneInsidePart", true, [](YEncEncoderObject &e, const Others &) { return e.PartsDone(); }, true, false},
};

class ReentrantCallTest : public PluginTest {
 protected:
  void SetUp() override {
    Start();
    bytes_ = SourceBytes(kSourceSize);
    source_ = folder().Write("a.bin", bytes_);
  }

  std::string bytes_;
  std::filesystem::path source_;
};

class NestedCallTest : public ReentrantCallTest, public ::testing::WithParamInterface<NestedCase> {};

// The call is made at every Write, the last (the "=yend" line, after the
// last read) among them.
TEST_P(NestedCallTest, IsRefusedOrOnlyReportsAndTheRunningCallFinishes) {
  const NestedCase &nested = GetParam();
  auto source = host().NewFolderItem(source_);
  auto other = host().NewFolderItem(folder().Write("b.bin", "another source"));
  const auto freshPath = folder() / "fresh.yenc";
  auto fresh = host().NewFolderItem(freshPath);
  auto otherStream = host().NewStreamWriter();
  auto encoder = NewEncoder();
  const Others others{other.Object(), fresh.Object(), otherStream.Object()};

  std::string text;
  std::vector<Answer> answers;
  auto stream = host().NewStreamWriter([&](std::string_view chunk) {
    text += chunk;
    const std::int32_t before = encoder.LastError();
    const bool result = nested.call(encoder, others);
    answers.push_back({result, before, encoder.LastError()});
  });
  if (nested.inPart) {
    ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
  }
  host().ClearTrace();

  const bool result = nested.inPart ? encoder.EncodePartToStream(stream.Object())
                                    : encoder.EncodeToStream(source.Object(), stream.Object());
  EXPECT_TRUE(result);
  EXPECT_EQ(encoder.LastError(), kResultOk);
  EXPECT_EQ(text, nested.inPart ? test::PartBlock("a.bin", bytes_, kPartSize, 1) : test::WholeBlock("a.bin", bytes_));
  ASSERT_GE(answers.size(), 3u);
  for (const Answer &answer : answers) {
    if (nested.reports) {
      EXPECT_EQ(answer.result, nested.answer);
      EXPECT_EQ(answer.after, answer.before) << "a report changed LastError";
    } else {
      EXPECT_FALSE(answer.result);
      EXPECT_EQ(answer.after, kResultRefused);
    }
  }
  // Nothing of the nested calls reached the host: one name and one path, A's, in a whole job.
  const auto trace = host().Trace();
  ExpectStreamHeldAroundWrites(trace);
  EXPECT_EQ(Calls(trace, "REALGetPropValueString("), nested.inPart ? 0u : 1u);
  EXPECT_EQ(Calls(trace, "REALpathFromFolderItem("), nested.inPart ? 0u : 1u);
  EXPECT_EQ(Calls(trace, "fileExistsGetter("), 0u);
  EXPECT_THAT(otherStream->ChunkSizes(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(freshPath));

  // The job goes on as if nothing had been called: the other parts follow, or none is pending.
  if (nested.inPart) {
    for (std::size_t number = 2; number <= 3; ++number) {
      EXPECT_FALSE(encoder.PartsDone());
      auto next = host().NewStreamWriter();
      EXPECT_TRUE(encoder.EncodePartToStream(next.Object()));
      EXPECT_EQ(encoder.LastError(), kResultOk);
      EXPECT_EQ(next->Data(), test::PartBlock("a.bin", bytes_, kPartSize, number));
    }
    encoder.EndMultiPart();
  }
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_FALSE(encoder.EncodePartToStream(otherStream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
}

INSTANTIATE_TEST_SUITE_P(Calls, NestedCallTest, ::testing::ValuesIn(kNested),
                         [](const auto &tested) { return std::string(tested.param.label); });

class DestroyedInWriteTest : public ReentrantCallTest, public ::testing::WithParamInterface<bool> {};

// The script drops its only reference to the object at the first Write: the
// call still ends its block, and the object goes (its source closed, its
// name released) only once the call lets go of it.
TEST_P(DestroyedInWriteTest, ObjectLivesUntilTheCallReturns) {
  const bool inPart = GetParam();
  auto source = host().NewFolderItem(source_);
  const std::size_t handles = emulated_host::OpenHandleCount();
  auto encoder = NewEncoder();
  std::string text;
  auto stream = host().NewStreamWriter([&](std::string_view chunk) {
    if (text.empty()) encoder.Release();
    text += chunk;
  });
  if (inPart) {
    ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), kPartSize));
  }
  host().ClearTrace();

  EXPECT_TRUE(inPart ? encoder.EncodePartToStream(stream.Object())
                     : encoder.EncodeToStream(source.Object(), stream.Object()));
  EXPECT_EQ(text, inPart ? test::PartBlock("a.bin", bytes_, kPartSize, 1) : test::WholeBlock("a.bin", bytes_));
  const auto trace = host().Trace();
  ExpectStreamHeldAroundWrites(trace);
  EXPECT_TRUE(trace.back().starts_with("REALUnlockString(")) << "the name is released last, by the destructor";
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "the destructor closed the source";
  source.Release();
  stream.Release();
  EXPECT_EQ(host().ProblemReport(), "");
}

INSTANTIATE_TEST_SUITE_P(Jobs, DestroyedInWriteTest, ::testing::Bool(),
                         [](const auto &tested) { return tested.param ? "Part" : "WholeFile"; });

}  // namespace
}  // namespace yenc::plugin_test
