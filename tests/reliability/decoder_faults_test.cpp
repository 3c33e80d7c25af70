// A fault at each file call of a decode and of a join, in turn: a failed
// open, read, write, flush or close, a short read or write, a disk that
// fills up, a file that another program makes first. Whatever fails, the
// call answers false and leaves no file of its own behind (another
// program's file stays as it was), or answers true with the source's bytes
// in its destination; every handle is closed and the host has nothing left.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>

#include "contract/yenc_decoder.h"
#include "emulated_host/handle_count.h"
#include "reliability/fault_seam.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

constexpr std::size_t kSourceSize = 30'000;  // a whole block of several reads; parts of 10,000
constexpr std::size_t kPartSize = 10'000;

std::string SourceBytes() {
  std::mt19937 random(9);
  std::string bytes(kSourceSize, '\0');
  for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

const char *FaultName(Fault fault) {
  switch (fault) {
    case Fault::kFail: return "Fail";
    case Fault::kShort: return "Short";
    case Fault::kAppears: return "Appears";
    case Fault::kNameTaken: return "NameTaken";
    case Fault::kDiskFull: return "DiskFull";
  }
  return "";
}

class DecoderFaults : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    dir_.Write("whole.yenc", WholeBlock("set.bin", source_));
    for (std::size_t number = 1; number <= 3; ++number) {
      dir_.Write("part" + std::to_string(number), PartBlock("set.bin", source_, kPartSize, number));
    }
  }

  // What a call left under `name`: nothing after a failure, unless another
  // program made the file first; the source's bytes after a success.
  void ExpectLeft(const char *call, bool ok, std::int32_t code, const std::string &name) {
    const auto path = dir_ / name;
    if (ok) {
      EXPECT_TRUE(ReadWholeFile(path) == source_) << call << " succeeded with other bytes";
    } else if (code == kResultDestinationExists) {
      // The name was taken: by another program's file, which stays, or by none left to see.
      if (std::filesystem::exists(path)) {
        EXPECT_EQ(ReadWholeFile(path), kIntruderText) << call << " touched it";
      }
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << call << " failed with " << code << " and left its file";
    }
    std::filesystem::remove(path);
  }

  // A decode, then a join of the three parts; the seam armed at `at`.
  void Run(FaultSeam &seam, std::size_t at) {
    LinkedPluginHost linked;
    const std::size_t handles = emulated_host::OpenHandleCount();
    {
      auto decoder = linked.NewDecoder();
      seam.Arm(at, GetParam(), 100);
      auto whole = linked.host().NewFolderItem(dir_ / "whole.yenc");
      auto decoded = linked.host().NewFolderItem(dir_ / "decoded.bin");
      const bool decodedOk = decoder.DecodeToFile(whole.Object(), decoded.Object());
      ExpectLeft("DecodeToFile", decodedOk, decoder.LastError(), "decoded.bin");

      auto joined = linked.host().NewFolderItem(dir_ / "joined.bin");
      const bool begun = decoder.BeginJoin(joined.Object());
      const std::int32_t beginCode = decoder.LastError();
      bool joinedOk = false;
      if (begun) {
        for (std::size_t number = 1; number <= 3; ++number) {
          auto part = linked.host().NewFolderItem(dir_ / ("part" + std::to_string(number)));
          decoder.JoinPart(part.Object());
        }
        joinedOk = decoder.EndJoin();
      }
      ExpectLeft("the join", joinedOk, begun ? decoder.LastError() : beginCode, "joined.bin");
    }
    EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle is left open";
    EXPECT_EQ(linked.host().ProblemReport(), "");
  }

  TempDir dir_;
  const std::string source_ = SourceBytes();
};

TEST_P(DecoderFaults, AtEachFileCallOfADecodeAndAJoin) {
  FaultSeam seam;
  Run(seam, SIZE_MAX);
  const std::size_t calls = seam.Calls().size();
  ASSERT_GT(calls, 10u);
  for (std::size_t at = 0; at < calls; ++at) {
    SCOPED_TRACE("the fault at call " + std::to_string(at));
    Run(seam, at);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DecoderFaults,
                         ::testing::Values(Fault::kFail, Fault::kShort, Fault::kAppears, Fault::kNameTaken,
                                           Fault::kDiskFull),
                         [](const auto &tested) { return std::string(FaultName(tested.param)); });

}  // namespace
}  // namespace yenc::test
