// IBinaryStreamWriter objects: the Write routine served through
// GetInterfaceRoutine, the chunks it receives, and forwarding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using WriteRoutine = void (*)(void *stream, HostString data);

// The defaults name the one pair that is served, so each refusal below changes a single argument.
// A null answer stays null through the cast and can be compared directly.
WriteRoutine WriteOf(void *object, const char *interfaceName = "IBinaryStreamWriter", const char *routine = "Write") {
  return reinterpret_cast<WriteRoutine>(routines::GetInterfaceRoutine(object, interfaceName, routine));
}

using StreamWriterTest = HostTest;

TEST_F(StreamWriterTest, WriteRoutineOnlyForStreamWritersUnderItsNames) {
  auto stream = host_.NewStreamWriter();
  auto plain = host_.NewPlainObject();
  EXPECT_EQ(WriteOf(stream.Object()), &routines::StreamWrite);
  EXPECT_EQ(WriteOf(plain.Object()), nullptr);
  EXPECT_EQ(WriteOf(nullptr), nullptr);
  EXPECT_EQ(WriteOf(stream.Object(), "IBinaryStreamReader"), nullptr);
  EXPECT_EQ(WriteOf(stream.Object(), "IBinaryStreamWriter", "Flush"), nullptr);
}

// The first write passes all 16 bytes. Setting the length word to 2 makes the second pass only
// "=y" from the same buffer. The buffer is released before Data is read, so the writer must hold
// its own copy.
TEST_F(StreamWriterTest, KeepsEveryChunkAsFarAsItsLengthWordSays) {
  auto stream = host_.NewStreamWriter();
  const HostString buffer = routines::REALBuildString("=ybegin line=128", 16);
  const WriteRoutine write = WriteOf(stream.Object());
  write(stream.Object(), buffer);
  StringWords(buffer)[3] = 2;
  write(stream.Object(), buffer);
  routines::REALUnlockString(buffer);
  EXPECT_EQ(stream->Data(), "=ybegin line=128=y");
  EXPECT_THAT(stream->ChunkSizes(), ElementsAre(16, 2));
}

// The brackets show chunk borders: two writes of "ab" must arrive as two calls, not as one joined
// "abab".
TEST_F(StreamWriterTest, ForwardsChunksInsteadOfKeepingThem) {
  std::string forwarded;
  auto stream = host_.NewStreamWriter([&](std::string_view chunk) { forwarded += "[" + std::string(chunk) + "]"; });
  const HostString a = routines::REALBuildString("ab", 2);
  routines::StreamWrite(stream.Object(), a);
  routines::StreamWrite(stream.Object(), a);
  routines::REALUnlockString(a);
  EXPECT_EQ(forwarded, "[ab][ab]");
  EXPECT_EQ(stream->Data(), "");
  EXPECT_THAT(stream->ChunkSizes(), IsEmpty()) << "a forwarding writer keeps nothing of what it hands on";
}

// Uses its own host because a problem is expected. The inner scope drops the plain object before
// the problems are read; otherwise its remaining reference could be listed next to the one report
// looked for.
TEST(StreamWriterRulesTest, WriteOnAnObjectThatIsNoStreamIsReported) {
  Host host;
  {
    auto plain = host.NewPlainObject();
    routines::StreamWrite(plain.Object(), nullptr);
  }
  EXPECT_THAT(host.Problems(), ElementsAre(HasSubstr("Object#1, which is no stream writer")));
}

}  // namespace
}  // namespace emulated_host::testing
