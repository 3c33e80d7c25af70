// A pass whose output buffer the host cannot make (REALBuildString gives no
// string) encodes nothing, so its method must not answer true: false with
// -1602, every file it opened closed (a destination it created is left,
// empty), a multipart job ended, and the object fit for the next job.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "emulated_host/handle_count.h"
#include "emulated_host/served_routines.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

using BuildStringRoutine = decltype(&emulated_host::routines::REALBuildString);

// Stays false through start-up and the making of objects, so only the pass under test meets a
// refusal.
bool refusing = false;
BuildStringRoutine hostBuildString = nullptr;

// A pass's buffer is the one string the library builds with no bytes to copy.
emulated_host::HostString RefusingBuildString(const char *bytesOrNull, std::int32_t length) {
  // A string built from real bytes still goes to the host while refusing, so names and the like
  // are made as usual.
  if (refusing && bytesOrNull == nullptr) return nullptr;
  return hostBuildString(bytesOrNull, length);
}

// Stands in front of the emulated host's resolver. Every name gets the host's own answer except
// REALBuildString, and a routine the host lacks stays null instead of turning into the refusing
// one.
void *RefusingResolve(const char *name) {
  void *routine = emulated_host::Resolve(name);
  if (routine == nullptr || std::strcmp(name, "REALBuildString") != 0) return routine;
  // Kept before the replacement is handed out, so RefusingBuildString has a routine to forward to
  // by the time anyone can call it.
  hostBuildString = reinterpret_cast<BuildStringRoutine>(routine);
  return reinterpret_cast<void *>(&RefusingBuildString);
}

// The resolver passed in is ignored, because RefusingResolve asks emulated_host::Resolve itself.
void StartWithRefusingHost(emulated_host::Resolver) { StartLinkedPlugin(&RefusingResolve); }

struct BufferCase {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *label;
  bool multipart;
  bool toStream;
};

void PrintTo(const BufferCase &c, std::ostream *out) { *out << c.label; }

class UnmadeBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(UnmadeBuffer, FailsTheJobWithMinus1602) {
  const BufferCase &c = GetParam();
  TempDir dir;
  const std::string source(25'000, 'y');
  dir.Write("source.bin", source);
  // Counted before the Host exists, so both later comparisons also catch a handle opened by
  // start-up.
  const std::size_t handles = emulated_host::OpenHandleCount();
  {
    // Two nested scopes set the order of the end: the inner one drops the encoder, stream and
    // items before the problem report is read, the outer one ends plugin and Host before the last
    // handle count.
    LinkedPluginHost linked({}, &StartWithRefusingHost);
    {
      auto item = linked.host().NewFolderItem(dir / "source.bin");
      auto destination = linked.host().NewFolderItem(dir / "out.txt");
      auto stream = linked.host().NewStreamWriter();
      emulated_host::YEncEncoderObject encoder = linked.NewEncoder();
      if (c.multipart) {
        ASSERT_TRUE(encoder.BeginMultiPart(item.Object(), 10'000));
      }

      // Set after BeginMultiPart, so the job itself begins normally. No assertion stands between
      // here and the reset, so no early return can carry the flag into the next case.
      refusing = true;
      bool ok = false;
      if (c.multipart) {
        ok = c.toStream ? encoder.EncodePartToStream(stream.Object()) : encoder.EncodePartToFile(destination.Object());
      } else {
        ok = c.toStream ? encoder.EncodeToStream(item.Object(), stream.Object())
                        : encoder.EncodeToFile(item.Object(), destination.Object());
      }
      refusing = false;

      EXPECT_FALSE(ok);
      EXPECT_EQ(encoder.LastError(), -1602);
      EXPECT_TRUE(stream->ChunkSizes().empty());
      if (!c.toStream) {
        EXPECT_EQ(ReadWholeFile(dir / "out.txt"), "") << "the destination is created, then left empty";
      }
      EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
      if (c.multipart) {
        EXPECT_FALSE(encoder.PartsDone());
        // Refusal is off again, so this false comes from the ended job and not from another unmade
        // buffer; the error changing from -1602 to -10100 shows the same.
        EXPECT_FALSE(encoder.EncodePartToStream(stream.Object()));
        EXPECT_EQ(encoder.LastError(), -10100);
      }

      // A new stream for the same encoder: the comparison below then sees only what the second job
      // wrote.
      auto fresh = linked.host().NewStreamWriter();
      EXPECT_TRUE(encoder.EncodeToStream(item.Object(), fresh.Object()));
      EXPECT_EQ(encoder.LastError(), 0);
      // The part fields stay zero, so the model gives a whole-file block with no "=ypart" line,
      // even after a multipart case.
      EXPECT_EQ(fresh->Data(), ModelBlockText({128, 25'000, "source.bin"}, source));
    }
    EXPECT_EQ(linked.host().ProblemReport(), "");
  }
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
}

INSTANTIATE_TEST_SUITE_P(Jobs, UnmadeBuffer,
                         ::testing::Values(BufferCase{"whole_file", false, false},
                                           BufferCase{"whole_stream", false, true},
                                           BufferCase{"part_file", true, false}, BufferCase{"part_stream", true, true}),
                         [](const auto &param) { return std::string(param.param.label); });

}  // namespace
}  // namespace yenc::test
