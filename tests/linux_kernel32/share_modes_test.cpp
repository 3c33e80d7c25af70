/*
 * Opens one file several times through the layer and checks which opens its share modes refuse. On
 * Linux open(2) has no such modes, so the layer must keep track of its open handles itself. The
 * matrix test tries pairs of access and share, and the tests after it cover other names for the
 * same file, truncation of a held file, and threads racing for one file. In each of them an
 * earlier or simultaneous open is the only reason for a refusal.
 */
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"

namespace k32::linux_layer::testing {
namespace {

constexpr DWORD kFileShareDelete = 0x4u;

struct ShareCase {
  const char *label;
  DWORD firstAccess;
  DWORD firstShare;
  DWORD secondAccess;
  DWORD secondShare;
  bool secondOpens;
};

class ShareMatrixTest : public LayerTest, public ::testing::WithParamInterface<ShareCase> {};

// The second open succeeds only if its access is within the first's share mode and the first's
// access is within its own. With R, SR against R, 0 the first half holds, but the newcomer does
// not share the reading already under way, so it is refused.
TEST_P(ShareMatrixTest, SecondOpenNeedsBothShareModesToAllow) {
  const ShareCase &c = GetParam();
  WriteContent(PathOf("file.bin"), "content");
  {
    const ScopedHandle first(Open("file.bin", c.firstAccess, c.firstShare, kOpenExisting));
    // Without a first handle, a refusal or success of the second would prove nothing.
    ASSERT_TRUE(first.valid());
    const ScopedHandle second(Open("file.bin", c.secondAccess, c.secondShare, kOpenExisting));
    EXPECT_EQ(second.valid(), c.secondOpens);
    if (!c.secondOpens) {
      EXPECT_EQ(GetLastError(), kErrorSharingViolation);
    }
  }
  // The same open made alone has to succeed, which shows that its arguments were good and that
  // only the first handle stood in its way.
  const ScopedHandle afterClose(Open("file.bin", c.secondAccess, c.secondShare, kOpenExisting));
  EXPECT_TRUE(afterClose.valid()) << "a closed handle still holds its share mode";
}

constexpr DWORD R = kGenericRead;
constexpr DWORD W = kGenericWrite;
constexpr DWORD SR = kFileShareRead;
constexpr DWORD SW = kFileShareWrite;

// WriterSharingReadAdmitsReaderSharingWrite and the row after it differ only in SW on the second
// open: the reader must accept the writer that is already there, however willing that writer is to
// share.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ShareMatrixTest,
    ::testing::Values(ShareCase{"ReaderSharingReadAdmitsReader", R, SR, R, SR, true},
                      ShareCase{"ReaderSharingReadRefusesWriter", R, SR, W, SR | SW, false},
                      ShareCase{"ReaderSharingReadRefusesReaderWriter", R, SR, R | W, SR | SW, false},
                      ShareCase{"ReaderRefusesNewcomerNotSharingRead", R, SR, R, 0, false},
                      ShareCase{"ReaderSharingWriteAdmitsWriterSharingRead", R, SR | SW, W, SR, true},
                      ShareCase{"WriterSharingNothingRefusesReader", W, 0, R, SR | SW, false},
                      ShareCase{"WriterSharingNothingRefusesWriter", W, 0, W, SR | SW, false},
                      ShareCase{"WriterSharingReadAdmitsReaderSharingWrite", W, SR, R, SR | SW, true},
                      ShareCase{"WriterSharingReadRefusesReaderSharingOnlyRead", W, SR, R, SR, false},
                      ShareCase{"EverythingShared", R | W, SR | SW, R | W, SR | SW, true},
                      ShareCase{"ShareDeleteAccepted", R, SR | kFileShareDelete, R, SR | kFileShareDelete, true}),
    CaseLabel());

// A hard link has a path of its own that no path resolution leads back to the first name, so
// handles must be matched by the file itself and not by its path.
TEST_F(LayerTest, ShareModesFollowTheFileNotItsName) {
  WriteContent(PathOf("file.bin"), "content");
  std::filesystem::create_hard_link(PathOf("file.bin"), PathOf("hard link.bin"));
  std::filesystem::create_symlink(PathOf("file.bin"), PathOf("symbolic link.bin"));
  const ScopedHandle writer(Open("file.bin", kGenericWrite, 0, kOpenExisting));
  ASSERT_TRUE(writer.valid());
  // Both newcomers share everything, so the refusal can come only from the writer's share mode of
  // 0.
  EXPECT_TRUE(Refused(Open("hard link.bin", kGenericRead, kShareBoth, kOpenExisting)));
  EXPECT_TRUE(Refused(Open("symbolic link.bin", kGenericRead, kShareBoth, kOpenExisting)));
}

class BlockedTruncationTest : public LayerTest, public ::testing::WithParamInterface<DWORD> {};

// The share check has to come before the truncation. An open(2) with O_TRUNC would empty the file
// before the layer could refuse, and the reader would lose its content.
TEST_P(BlockedTruncationTest, LeavesTheHeldFileWhole) {
  WriteContent(PathOf("file.bin"), "content");
  const ScopedHandle reader(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  ASSERT_TRUE(reader.valid());
  EXPECT_TRUE(Refused(Open("file.bin", kReadWrite, kShareBoth, GetParam())));
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "content");
}

INSTANTIATE_TEST_SUITE_P(Dispositions, BlockedTruncationTest, ::testing::Values(kCreateAlways, kTruncateExisting),
                         [](const auto &testCase) {
                           // The parameters are plain numbers without a `label`, so CaseLabel
                           // cannot name them. GoogleTest needs names that are unique and hold no
                           // spaces.
                           return std::string(testCase.param == kCreateAlways ? "CreateAlways" : "TruncateExisting");
                         });

// Many threads race to open the same new file with no sharing; the check and the
// registration are one step, so exactly one of them may win each round.
TEST_F(LayerTest, OnlyOneOfRacingExclusiveOpensWins) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 50;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = PathOf("race " + std::to_string(round) + ".bin").string();
    // A latch counts down once and cannot be reset, so each round makes its own. It holds the
    // threads back until all 16 are running, which makes the opens overlap.
    std::latch start(kThreads);
    std::vector<HANDLE> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // `t` is copied because the loop goes on changing it; the captured references stay valid
      // because the threads are joined within the round.
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        // Each thread writes its own element, so the vector needs no lock, and the join makes the
        // results visible here.
        results[static_cast<std::size_t>(t)] =
            CreateFileA(path.c_str(), kGenericWrite, 0, nullptr, kOpenAlways, kFileAttributeNormal, nullptr);
      });
    }
    // Winners keep their handles until every thread has tried. If one closed at once, a later
    // thread could rightly win too and the count would mean nothing.
    for (auto &thread : threads) thread.join();
    int winners = 0;
    for (const HANDLE result : results) {
      if (result == InvalidHandle()) continue;
      ++winners;
      EXPECT_EQ(CloseHandle(result), 1);
    }
    // Comes after the closes, so a failed round does not leave handles for TearDown to report as
    // well.
    ASSERT_EQ(winners, 1) << "round " << round;
  }
}

}  // namespace
}  // namespace k32::linux_layer::testing
