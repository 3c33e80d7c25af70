// The class as scripts see it, through the records of the loaded plugin: a
// new object, the methods' own argument checks in their order, the stream
// calls, and the two properties.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>

#include "encoder/encoder_data.h"
#include "plugin_fixture.h"
#include "support/yenc_oracle.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::YEncEncoderObject;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ClassTest : public PluginTest {
 protected:
  // Starts the default host with nothing withheld; cases that need a missing entry use
  // RefusalTest, which calls Start itself.
  void SetUp() override { Start(); }
};

TEST_F(ClassTest, NewObject) {
  auto encoder = NewEncoder();
  auto stream = host().NewStreamWriter();
  EXPECT_EQ(encoder.LineLength(), 128);
  EXPECT_EQ(encoder.LastError(), 0);
  // With no job begun there is nothing pending, so PartsDone is true, while an attempt to encode a
  // part is refused before it writes anything.
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_FALSE(encoder.EncodePartToStream(stream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultRefused);
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty());
}

TEST_F(ClassTest, WholeFileOfThreeBytes) {
  auto source = host().NewFolderItem(folder().Write("abc.bin", "abc"));
  const auto written = folder() / "abc.yenc";
  auto destination = host().NewFolderItem(written);
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.EncodeToFile(source.Object(), destination.Object()));
  EXPECT_EQ(encoder.LastError(), kResultOk);
  // yEnc adds 42 to a byte: 'a' is 0x61, and 0x61 + 0x2A = 0x8B, so abc becomes 8B 8C 8D. The size
  // in both lines counts source bytes, not encoded ones. The space between the CRC and the line
  // end is part of the expected text.
  EXPECT_EQ(test::ReadWholeFile(written),
            "=ybegin line=128 size=3 name=abc.bin\r\n\x8B\x8C\x8D\r\n=yend size=3 crc32=352441c2 \r\n");
}

// What a refusal case hands the method.
struct Arguments {
  void *source;    // a file of 25 bytes
  void *existing;  // a destination that exists already
  void *fresh;     // a destination that does not exist yet
  void *stream;
  void *plain;  // an object without the IBinaryStreamWriter interface
};

struct RefusalCase {
  const char *name;
  // Entry points the host is started without, handed to Start as they are.
  std::vector<std::string_view> withheld;
  bool partsPending;  // BeginMultiPart(source, 10) first
  // The call under test. It picks what it needs from Arguments, so one test body serves methods
  // with different parameters.
  std::function<bool(YEncEncoderObject &, const Arguments &)> call;
  std::int32_t code;
  bool streamHeld;  // object and stream locked and unlocked once: the refusal came from the job
};

void PrintTo(const RefusalCase &refusal, std::ostream *out) { *out << refusal.name; }

// The rows fix the order of the checks. EncodeToFile looks at the destination first, nil and then
// existing, and at the source last: a nil source with an existing destination gives
// kResultDestinationExists, with a new one kResultSourceNil. Without fileExistsGetter a nil
// destination keeps its own code, but a new one is refused even before the nil source is noticed.
// EncodePartToFile checks its destination before asking for a job. The stream methods turn down a
// nil stream or one without the interface before locking it; a nil source or missing job is found
// with the stream held.
const RefusalCase kRefusals[] = {
    {"EncodeToFileNilNil",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &) { return e.EncodeToFile(nullptr, nullptr); },
     kResultDestinationNil,
     false},
    {"EncodeToFileNilSourceExistingDestination",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToFile(nullptr, a.existing); },
     kResultDestinationExists,
     false},
    {"EncodeToFileNilSourceNewDestination",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToFile(nullptr, a.fresh); },
     kResultSourceNil,
     false},
    {"EncodeToFileExistingDestination",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToFile(a.source, a.existing); },
     kResultDestinationExists,
     false},
    {"EncodeToFileNilDestinationWithoutExistsGetter",
     {"fileExistsGetter"},
     false,
     [](YEncEncoderObject &e, const Arguments &) { return e.EncodeToFile(nullptr, nullptr); },
     kResultDestinationNil,
     false},
    {"EncodeToFileNilSourceWithoutExistsGetter",
     {"fileExistsGetter"},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToFile(nullptr, a.fresh); },
     kResultRefused,
     false},
    {"EncodeToFileWithoutExistsGetter",
     {"fileExistsGetter"},
     true,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToFile(a.source, a.existing); },
     kResultRefused,
     false},
    {"EncodePartToFileNil",
     {},
     true,
     [](YEncEncoderObject &e, const Arguments &) { return e.EncodePartToFile(nullptr); },
     kResultDestinationNil,
     false},
    {"EncodePartToFileExistingWithoutJob",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToFile(a.existing); },
     kResultDestinationExists,
     false},
    {"EncodePartToFileExistingWithJob",
     {},
     true,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToFile(a.existing); },
     kResultDestinationExists,
     false},
    {"EncodePartToFileNewWithoutJob",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToFile(a.fresh); },
     kResultRefused,
     false},
    {"EncodePartToFileWithoutExistsGetter",
     {"fileExistsGetter"},
     true,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToFile(a.fresh); },
     kResultRefused,
     false},
    {"EncodeToStreamNil",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToStream(a.source, nullptr); },
     kResultStreamNil,
     false},
    {"EncodeToStreamNilSource",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToStream(nullptr, a.stream); },
     kResultSourceNil,
     true},
    {"EncodeToStreamWithoutInterface",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToStream(a.source, a.plain); },
     kResultStreamNil,
     false},
    {"EncodeToStreamWithoutGetInterfaceRoutine",
     {"GetInterfaceRoutine"},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodeToStream(a.source, a.stream); },
     kResultStreamNil,
     false},
    {"EncodePartToStreamNilWithoutJob",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &) { return e.EncodePartToStream(nullptr); },
     kResultStreamNil,
     false},
    {"EncodePartToStreamNilWithJob",
     {},
     true,
     [](YEncEncoderObject &e, const Arguments &) { return e.EncodePartToStream(nullptr); },
     kResultStreamNil,
     false},
    {"EncodePartToStreamWithoutInterface",
     {},
     true,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToStream(a.plain); },
     kResultStreamNil,
     false},
    {"EncodePartToStreamWithoutGetInterfaceRoutine",
     {"GetInterfaceRoutine"},
     true,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToStream(a.stream); },
     kResultStreamNil,
     false},
    {"EncodePartToStreamWithoutJob",
     {},
     false,
     [](YEncEncoderObject &e, const Arguments &a) { return e.EncodePartToStream(a.stream); },
     kResultRefused,
     true},
};

class RefusalTest : public PluginTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal leaves its code and touches nothing: no file is read, opened or
// created, no host routine is handed a nil object, no Write is called, and a
// pending part stays pending.
TEST_P(RefusalTest, LeavesItsCodeAndTouchesNothing) {
  const RefusalCase &refusal = GetParam();
  Start({}, refusal.withheld);
  const auto existingPath = folder().Write("existing.yenc", "kept");
  const auto freshPath = folder() / "fresh.yenc";
  auto source = host().NewFolderItem(folder().Write("src.bin", SourceBytes(25)));
  auto existing = host().NewFolderItem(existingPath);
  auto fresh = host().NewFolderItem(freshPath);
  auto stream = host().NewStreamWriter();
  auto plain = host().NewPlainObject();
  auto encoder = NewEncoder();
  if (refusal.partsPending) {
    // 25 bytes at 10 per part make three parts, 10, 10 and 5, so the refused call has a pending
    // part to leave alone. This runs before ClearTrace so that what BeginMultiPart asks of the
    // host does not count against the call under test.
    ASSERT_TRUE(encoder.BeginMultiPart(source.Object(), 10));
  }
  host().ClearTrace();

  // The braces fill Arguments by position: source, existing, fresh, stream, plain. Being pointers
  // of one type, two swapped entries would still compile.
  EXPECT_FALSE(
      refusal.call(encoder, {source.Object(), existing.Object(), fresh.Object(), stream.Object(), plain.Object()}));
  EXPECT_EQ(encoder.LastError(), refusal.code);
  const auto trace = host().Trace();
  EXPECT_EQ(Calls(trace, "REALGetPropValueString("), 0u) << "the source was looked at";
  EXPECT_EQ(Calls(trace, "REALpathFromFolderItem("), 0u) << "a file was opened";
  EXPECT_EQ(Calls(trace, "Write("), 0u);
  // No traced call may have nil as its first argument. Each also accepts an empty trace, which a
  // refusal before any traced call leaves.
  EXPECT_THAT(trace, Each(Not(HasSubstr("(nil"))));
  // Where the job itself refuses, the stream was already locked, so the trace must show it
  // released again. In the other rows the refusal comes before locking.
  if (refusal.streamHeld) {
    ExpectHeldForTheJob(trace);
  } else {
    EXPECT_EQ(Calls(trace, "REALLockObject("), 0u);
    EXPECT_EQ(Calls(trace, "REALUnlockObject("), 0u);
  }
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(freshPath));
  EXPECT_EQ(test::ReadWholeFile(existingPath), "kept");
  // PartsDone must still be the opposite of partsPending: false where a job was begun, true where
  // none was.
  EXPECT_EQ(encoder.PartsDone(), !refusal.partsPending);
}

INSTANTIATE_TEST_SUITE_P(ArgumentChecks, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto &tested) { return std::string(tested.param.name); });

TEST_F(ClassTest, SourceThatDoesNotExistIsRefusedBeforeAnyDestinationIsMade) {
  const auto freshPath = folder() / "fresh.yenc";
  auto missing = host().NewFolderItem(folder() / "missing.bin");
  auto fresh = host().NewFolderItem(freshPath);
  auto stream = host().NewStreamWriter();
  auto encoder = NewEncoder();

  EXPECT_FALSE(encoder.EncodeToFile(missing.Object(), fresh.Object()));
  EXPECT_EQ(encoder.LastError(), kResultOpenFailed);
  // The source is opened before the destination is created, so a missing source leaves no empty
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(freshPath));

  // Drops the calls of EncodeToFile, so that ExpectHeldForTheJob sees just the stream call.
  host().ClearTrace();
  EXPECT_FALSE(encoder.EncodeToStream(missing.Object(), stream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultOpenFailed);
  ExpectHeldForTheJob(host().Trace());
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty());

  EXPECT_FALSE(encoder.BeginMultiPart(missing.Object(), 10));
  EXPECT_EQ(encoder.LastError(), kResultOpenFailed);
  // A BeginMultiPart that fails leaves nothing pending, as on a new object.
  EXPECT_TRUE(encoder.PartsDone());
}

TEST_F(ClassTest, DestinationThatCannotBeCreatedFailsTheWholeFileJob) {
  auto source = host().NewFolderItem(folder().Write("src.bin", SourceBytes(25)));
  // The parent folder is missing, so the file cannot be created. The code differs from the
  // kResultOpenFailed of a missing source, and the last check shows that the plugin does not make
  // the folder.
  auto destination = host().NewFolderItem(folder() / "no-such-folder" / "src.yenc");
  auto encoder = NewEncoder();
  EXPECT_FALSE(encoder.EncodeToFile(source.Object(), destination.Object()));
  EXPECT_EQ(encoder.LastError(), kResultDestinationNotWritten);
  EXPECT_FALSE(std::filesystem::exists(folder() / "no-such-folder"));
}

class StreamCallTest : public PluginTest, public ::testing::WithParamInterface<std::size_t> {};

// Sizes: an empty source, a short one, and one whose text spans several chunks.
TEST_P(StreamCallTest, HoldsTheStreamAroundItsWritesWhichCarryWhatAFileGets) {
  Start();
  const std::string bytes = SourceBytes(GetParam());
  const auto written = folder() / "src.yenc";
  auto source = host().NewFolderItem(folder().Write("src.bin", bytes));
  auto destination = host().NewFolderItem(written);
  auto stream = host().NewStreamWriter();
  auto encoder = NewEncoder();

  ASSERT_TRUE(encoder.EncodeToFile(source.Object(), destination.Object()));
  EXPECT_EQ(encoder.LastError(), kResultOk);
  const std::string fileText = test::ReadWholeFile(written);
  // The file text is checked against the oracle first, since it then serves as the reference for
  // the stream.
  EXPECT_EQ(fileText, test::WholeBlock("src.bin", bytes));

  host().ClearTrace();
  ASSERT_TRUE(encoder.EncodeToStream(source.Object(), stream.Object()));
  EXPECT_EQ(encoder.LastError(), kResultOk);
  EXPECT_EQ(stream->Data(), fileText);
  ExpectStreamHeldAroundWrites(host().Trace());
  // One traced Write per chunk received. How many chunks a longer source takes is left open; for
  // an empty one the number is fixed below.
  EXPECT_EQ(Calls(host().Trace(), "Write("), stream->ChunkSizes().size());
  if (bytes.empty()) {
    EXPECT_EQ(stream->ChunkSizes().size(), 2u) << "the =ybegin line, then the =yend line";
  }
}

INSTANTIATE_TEST_SUITE_P(SourceSizes, StreamCallTest, ::testing::Values(0, 25, 40000),
                         [](const auto &tested) { return "Bytes" + std::to_string(tested.param); });

class LineLengthTest : public PluginTest, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(LineLengthTest, AnyIntegerIsKeptAndUsed) {
  Start();
  const std::int32_t lineLength = GetParam();
  auto source = host().NewFolderItem(folder().Write("src.bin", SourceBytes(25)));
  auto stream = host().NewStreamWriter();
  auto encoder = NewEncoder();
  ASSERT_TRUE(encoder.SetLineLength(lineLength));
  EXPECT_EQ(encoder.LineLength(), lineLength);
  ASSERT_TRUE(encoder.EncodeToStream(source.Object(), stream.Object()));
  // The oracle gets the same line length, 0 and negative values included, so this compares how the
  // value is used and not just that it was stored.
  EXPECT_EQ(stream->Data(), test::WholeBlock("src.bin", SourceBytes(25), lineLength));
  // Read again after the job, because the plugin must not write a corrected value back into the
  // property.
  EXPECT_EQ(encoder.LineLength(), lineLength);
}

INSTANTIATE_TEST_SUITE_P(Values, LineLengthTest,
                         ::testing::Values(0, -1, 1, 7, std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min()),
                         [](const auto &tested) {
                           // Test names cannot hold a minus sign, so -1 becomes Minus1. Widening
                           // first matters for the minimum: negating -2147483648 overflows 32
                           // bits, while 64 bits hold 2147483648.
                           const std::int32_t value = tested.param;
                           return value < 0 ? "Minus" + std::to_string(-static_cast<std::int64_t>(value))
                                            : std::to_string(value);
                         });

TEST_F(ClassTest, LastErrorCannotBeSetAndOnlyTheEncodingMethodsChangeIt) {
  auto encoder = NewEncoder();
  // Leaves a failure code behind, so that a Set that took effect or an EndMultiPart that replaced
  // the code would show.
  EXPECT_FALSE(encoder.EncodeToFile(nullptr, nullptr));
  // Set reports false: the LastError record carries 0 as its write routine, which RecordsTest
  // checks word by word.
  EXPECT_FALSE(encoder.AsInstance().Set("LastError", 0));
  EXPECT_EQ(encoder.LastError(), kResultDestinationNil);
  // No job is open, so ending one is harmless: nothing becomes pending and the earlier code stays.
  encoder.EndMultiPart();
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_EQ(encoder.LastError(), kResultDestinationNil);
}

}  // namespace
}  // namespace yenc::plugin_test
