// The YEncEncoder wrapper against a stand-in class linked into the test and
// handed to the loader as its REALPluginMain: every method must reach its
// routine with the object and the arguments in order, and every property
// its place in the instance data.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_encoder_object.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each method keeps what it was called with and leaves a LastError of its own.
struct StandInData {
  // This field and the next are reached by the host through the offsets in the properties table;
  // the others are seen only by the test through DataOf.
  std::int32_t lineLength;
  std::int32_t lastError;
  void *first;
  void *second;
  // Also keeps the part number given to SeekPart.
  std::int32_t partSize;
};

// Static because it is needed long after registration: DataOf reads word 4 on every call to find
// the instance data inside an object.
std::intptr_t definition[21];

StandInData &DataOf(void *object) {
  return *reinterpret_cast<StandInData *>(static_cast<char *>(object) + definition[4]);
}

// Gives LineLength a value that zeroed memory would not have, so reading 128 through the wrapper
// proves that the constructor ran.
void Construct(void *object) { DataOf(object).lineLength = 128; }

// The whole record is replaced, with only the line length carried over, so arguments left by an
// earlier call cannot satisfy a later check. Each routine stores its own negative LastError, which
// tells the test which one was reached, and the results vary between 1 and 0.
std::uint8_t EncodeToFile(void *object, void *source, void *destination) {
  DataOf(object) = {DataOf(object).lineLength, -1, source, destination, 0};
  return 1;
}
std::uint8_t EncodeToStream(void *object, void *source, void *stream) {
  DataOf(object) = {DataOf(object).lineLength, -2, source, stream, 0};
  return 0;
}
std::uint8_t BeginMultiPart(void *object, void *source, std::int32_t partSize) {
  DataOf(object) = {DataOf(object).lineLength, -3, source, nullptr, partSize};
  return 1;
}
void EndMultiPart(void *object) { DataOf(object).lastError = -4; }
std::uint8_t EncodePartToFile(void *object, void *destination) {
  DataOf(object) = {DataOf(object).lineLength, -5, nullptr, destination, 0};
  return 0;
}
std::uint8_t EncodePartToStream(void *object, void *stream) {
  DataOf(object) = {DataOf(object).lineLength, -6, nullptr, stream, 0};
  return 1;
}
// Not a Boolean, which the wrapper reports.
std::uint8_t PartsDone(void *) { return 2; }
std::uint8_t SeekPart(void *object, std::int32_t number) {
  DataOf(object) = {DataOf(object).lineLength, -7, nullptr, nullptr, number};
  return 1;
}

// Lets pointers to text, tables and routines be stored in the word arrays that describe the class.
template <typename Pointer>
std::intptr_t Word(Pointer pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}

// Ten words for each property, with the name in the second, the type in the third and the data
// offset in the seventh. The rows also differ in the sixth word: -1 for LineLength, which can be
// set, and 0 for LastError, which the test finds cannot.
const std::intptr_t properties[20] = {
    0, Word("LastError"),  Word("Integer"), 0, -1, 0,  offsetof(StandInData, lastError),  0, 0, 0,
    0, Word("LineLength"), Word("Integer"), 0, -1, -1, offsetof(StandInData, lineLength), 0, 0, 0,
};

// Four words for each method: the routine first and its declaration third. The table is not const
// because the last test swaps one declaration for a while.
std::intptr_t methods[32] = {
    Word(&EncodeToFile),
    0,
    Word("EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean"),
    0,
    Word(&EncodeToStream),
    0,
    Word("EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean"),
    0,
    Word(&BeginMultiPart),
    0,
    Word("BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean"),
    0,
    Word(&EndMultiPart),
    0,
    Word("EndMultiPart()"),
    0,
    Word(&EncodePartToFile),
    0,
    Word("EncodePartToFile(destination as FolderItem) as Boolean"),
    0,
    Word(&EncodePartToStream),
    0,
    Word("EncodePartToStream(destination as IBinaryStreamWriter) as Boolean"),
    0,
    Word(&PartsDone),
    0,
    Word("PartsDone() as Boolean"),
    0,
    Word(&SeekPart),
    0,
    Word("SeekPart(number as Integer) as Boolean"),
    0,
};

void StandInMain(Resolver resolver) {
  // Word 3 gives the size of the instance data and word 5 the constructor. The numbers 2 and 8
  // after the table pointers are their row counts and must change with them. The ten words not
  // listed are zero.
  const std::intptr_t words[21] = {8, Word("YEncEncoder"), 0, sizeof(StandInData), 0, Word(&Construct),
                                   0, Word(properties),    2, Word(methods),       8};
  std::memcpy(definition, words, sizeof words);
  reinterpret_cast<void (*)(std::intptr_t *)>(resolver("PluginRegisterClass"))(definition);
}

TEST(YEncEncoderObjectTest, EveryCallReachesItsRoutineWithItsArguments) {
  Host host;
  {
    LoadedPlugin plugin(host, &StandInMain);
    auto source = host.NewFolderItem("/nowhere/source.bin");
    auto stream = host.NewStreamWriter();
    YEncEncoderObject encoder(host, plugin.Class("YEncEncoder"));
    // Looks straight into the instance, so the arguments are checked without going through the
    // wrapper under test.
    const StandInData &data = DataOf(encoder.Object());

    EXPECT_EQ(encoder.LineLength(), 128);
    EXPECT_EQ(encoder.LastError(), 0);
    EXPECT_TRUE(encoder.SetLineLength(-7));
    EXPECT_EQ(data.lineLength, -7);
    // LastError has no setter on the wrapper's path, so the attempt goes by name through the
    // instance and must be refused.
    EXPECT_FALSE(encoder.AsInstance().Set("LastError", 5));

    EXPECT_TRUE(encoder.EncodeToFile(source.Object(), nullptr));
    EXPECT_EQ(encoder.LastError(), -1);
    EXPECT_EQ(data.first, source.Object());
    EXPECT_EQ(data.second, nullptr);

    EXPECT_FALSE(encoder.EncodeToStream(nullptr, stream.Object()));
    EXPECT_EQ(encoder.LastError(), -2);
    EXPECT_EQ(data.second, stream.Object());

    EXPECT_TRUE(encoder.BeginMultiPart(source.Object(), 5000));
    EXPECT_EQ(encoder.LastError(), -3);
    EXPECT_EQ(data.first, source.Object());
    EXPECT_EQ(data.partSize, 5000);

    encoder.EndMultiPart();
    EXPECT_EQ(encoder.LastError(), -4);
    EXPECT_FALSE(encoder.EncodePartToFile(source.Object()));
    EXPECT_EQ(encoder.LastError(), -5);
    EXPECT_EQ(data.second, source.Object());
    EXPECT_TRUE(encoder.EncodePartToStream(stream.Object()));
    EXPECT_EQ(encoder.LastError(), -6);
    EXPECT_EQ(data.second, stream.Object());
    EXPECT_TRUE(encoder.SeekPart(17));
    EXPECT_EQ(encoder.LastError(), -7);
    EXPECT_EQ(data.partSize, 17);
    // Read while the three objects are still alive, so their references are listed. That nothing
    // else is listed shows that none of the calls above broke a rule.
    EXPECT_THAT(host.Problems(),
                ElementsAre("FolderItem#1 (/nowhere/source.bin) still has 1 reference",
                            "StreamWriter#2 still has 1 reference", "YEncEncoder#3 still has 1 reference"));

    EXPECT_TRUE(encoder.PartsDone());
  }
  EXPECT_THAT(host.Problems(), ElementsAre("PartsDone returned 2, which is no Boolean (0 or 1)"));
}

// Row 3 is EndMultiPart and word 2 of a row its declaration, so index 14 is changed. The routine
// stays the same; only the added result type makes the class unacceptable.
TEST(YEncEncoderObjectTest, ClassDeclaringAMethodOtherwiseIsRefusedBeforeAnyObject) {
  Host host;
  const std::intptr_t *original = methods + 3 * 4 + 2;
  const std::intptr_t kept = *original;
  methods[3 * 4 + 2] = Word("EndMultiPart() as Boolean");
  {
    LoadedPlugin plugin(host, &StandInMain);
    EXPECT_THROW(YEncEncoderObject(host, plugin.Class("YEncEncoder")), std::invalid_argument);
  }
  // The table is shared by the tests of this program, so the kept declaration must go back before
  // another one registers the class.
  methods[3 * 4 + 2] = kept;
  // An object made before the refusal would show up here as a leftover reference.
  EXPECT_THAT(host.Problems(), IsEmpty());
}

}  // namespace
}  // namespace emulated_host::testing
