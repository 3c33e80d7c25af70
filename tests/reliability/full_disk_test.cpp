// A disk that fills up in the middle of a job: from one write of the
// destination on, every write and the flush fail. The method answers false
// with -1602, a multipart job is ended, every file is closed, and the
// destination holds exactly the text of the writes before the disk filled.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "emulated_host/handle_count.h"
#include "reliability/fault_seam.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

constexpr std::int32_t kDestinationNotWritten = -1602;
constexpr std::int32_t kRefused = -10100;
constexpr std::size_t kSourceSize = 100'000;  // a text of 13 chunks; parts of 50,000 take 7 each

// The fixed seed gives every run the same bytes, so a call index found in the counting run names
// the same write in the faulted one.
std::string SourceBytes() {
  std::mt19937 random(5);
  std::string bytes(kSourceSize, '\0');
  for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The index, among all seam calls, of the destination's write number `write` (from 0).
std::size_t IndexOfWrite(const std::vector<SeamCall> &calls, std::size_t write) {
  for (std::size_t at = 0, seen = 0; at < calls.size(); ++at) {
    // The order of the tests matters: `seen++` runs only for a destination write, so reads, opens
    // and closes don't advance it. With `write` 3, three writes take `seen` from 0 to 3, and the
    // fourth one matches.
    if (calls[at].routine == Routine::kWriteFile && calls[at].role == Role::kDestination && seen++ == write) {
      return at;
    }
  }
  ADD_FAILURE() << "the job made no write number " << write;
  // ADD_FAILURE doesn't leave the function. An index that no call reaches leaves the seam passing
  // everything through.
  return SIZE_MAX;
}

// A `count` of 0 gives an empty text, and one past the end gives all the chunks.
std::string Joined(const std::vector<std::string> &chunks, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count && i < chunks.size(); ++i) text += chunks[i];
  return text;
}

// The parameter is the 0-based number of the first write to fail, and so also the number of writes
// that still get through.
class FullDisk : public ::testing::TestWithParam<std::size_t> {
 protected:
  TempDir dir_;
  const std::string source_ = SourceBytes();
};

TEST_P(FullDisk, FailsTheWholeFileJob) {
  const std::size_t firstLostWrite = GetParam();
  dir_.Write("source.bin", source_);
  // Must come before the LinkedPluginHost, since the plugin looks up its file routines as it
  // starts.
  FaultSeam seam;
  std::vector<SeamCall> counted;
  // The unfaulted run has to go first: its calls show where in the sequence the chosen write
  // falls.
  for (const bool faulted : {false, true}) {
    SCOPED_TRACE(faulted ? "the disk fills up" : "the counting run");
    LinkedPluginHost linked;
    const std::size_t handles = emulated_host::OpenHandleCount();
    const auto destination = dir_ / (faulted ? "full.txt" : "counted.txt");
    {
      // This scope releases the items and the encoder before the handles and the host's accounts
      // are checked below.
      auto from = linked.host().NewFolderItem(dir_ / "source.bin");
      auto to = linked.host().NewFolderItem(destination);
      emulated_host::YEncEncoderObject encoder = linked.NewEncoder();
      if (faulted) {
        seam.Arm(IndexOfWrite(counted, firstLostWrite), Fault::kDiskFull);
      } else {
        seam.Arm(SIZE_MAX, Fault::kFail);
      }
      const bool ok = encoder.EncodeToFile(from.Object(), to.Object());
      // Copied out, because the next Arm forgets the seam's calls.
      if (!faulted) counted = seam.Calls();
      EXPECT_EQ(ok, !faulted);
      EXPECT_EQ(encoder.LastError(), faulted ? kDestinationNotWritten : 0);
    }
    const std::vector<std::string> chunks = ModelBlockChunks({128, kSourceSize, "source.bin"}, source_);
    // Each chunk goes out as one write, so a disk that fills at write 3 leaves chunks 0 to 2 in
    // the file.
    EXPECT_TRUE(ReadWholeFile(destination) == Joined(chunks, faulted ? firstLostWrite : chunks.size()));
    EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
    EXPECT_EQ(linked.host().ProblemReport(), "");
  }
}

TEST_P(FullDisk, FailsThePartAndEndsTheJob) {
  constexpr std::int32_t kPartSize = 50'000;
  const std::size_t firstLostWrite = GetParam();
  dir_.Write("source.bin", source_);
  FaultSeam seam;
  LinkedPluginHost linked;
  const std::size_t handles = emulated_host::OpenHandleCount();
  std::vector<SeamCall> counted;
  for (const bool faulted : {false, true}) {
    SCOPED_TRACE(faulted ? "the disk fills up" : "the counting run");
    const std::string run = faulted ? "full" : "counted";
    auto from = linked.host().NewFolderItem(dir_ / "source.bin");
    emulated_host::YEncEncoderObject encoder = linked.NewEncoder();
    ASSERT_TRUE(encoder.BeginMultiPart(from.Object(), kPartSize));
    auto first = linked.host().NewFolderItem(dir_ / (run + "1.txt"));
    ASSERT_TRUE(encoder.EncodePartToFile(first.Object()));
    // Both runs arm the seam only here, after part 1 is written. Counting restarts at this point,
    // so the index taken from the first run fits the second, and part 1 stays out of the fault's
    // reach.
    if (faulted) {
      seam.Arm(IndexOfWrite(counted, firstLostWrite), Fault::kDiskFull);
    } else {
      seam.Arm(SIZE_MAX, Fault::kFail);
    }
    auto second = linked.host().NewFolderItem(dir_ / (run + "2.txt"));
    EXPECT_EQ(encoder.EncodePartToFile(second.Object()), !faulted);
    if (!faulted) counted = seam.Calls();
    EXPECT_EQ(encoder.LastError(), faulted ? kDestinationNotWritten : 0);
    // Part 2 of 2: its offset is 0-based, so it starts at byte 50,000 and takes the remaining
    // 50,000 of the 100,000.
    const BlockFields fields{128, kSourceSize, "source.bin", 2, kPartSize, kPartSize};
    const std::vector<std::string> chunks =
        ModelBlockChunks(fields, std::string_view(source_).substr(kPartSize, kPartSize));
    EXPECT_TRUE(ReadWholeFile(dir_ / (run + "2.txt")) == Joined(chunks, faulted ? firstLostWrite : chunks.size()));
    EXPECT_EQ(encoder.PartsDone(), !faulted) << "a failed part ends the job with the part unwritten";
    if (faulted) {
      // The disk is still full here, but the code expected is that of a refused call, not of a
      // failed write, which shows that the job itself has ended.
      auto third = linked.host().NewFolderItem(dir_ / (run + "3.txt"));
      EXPECT_FALSE(encoder.EncodePartToFile(third.Object()));
      EXPECT_EQ(encoder.LastError(), kRefused);
    }
    encoder.EndMultiPart();
  }
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
  EXPECT_EQ(linked.host().ProblemReport(), "");
}

// The first write, one in the middle, and the part's last (its "=yend" line alone).
INSTANTIATE_TEST_SUITE_P(FirstLostWrite, FullDisk, ::testing::Values(0u, 3u, 6u));

}  // namespace
}  // namespace yenc::test
