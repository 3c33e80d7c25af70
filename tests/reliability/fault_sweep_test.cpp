// Every KERNEL32 call of a job made to fail in turn, and every read and write
// to come up short: a counting run first finds the calls, then one run per
// call meets the fault. Each method's answer must be the one the fault calls
// for, every handle must be closed, every host string and reference given
// back, the object must do a fresh job afterwards, and a method that answers
// true must have delivered the right text: that of the unfaulted run, or,
// when a read failed or came up short, the bytes read before it under the
// block's full-length fields.
//
// What the library makes of each fault:
// - an open of the source fails, or its size cannot be read: false, -1002,
//   and nothing is written; an open of a destination fails: false, -1602,
//   and a part stays pending for the next destination. When the open finds
//   the name taken, by a file that another program made just before it or
//   as the system reports it, the code is -1007, as for a destination that
//   existed before the call, and that file is left as it was;
// - a read fails or comes up short: true, LastError 1, for the block lacks
//   data; it still ends with its full length, and a later part still gets
//   its own bytes;
// - a write fails or comes up short, or the flush fails: false, -1602, and a
//   multipart job is ended; the partial file is closed and left in place;
// - a close fails: nothing to report. Whatever failed with it was already
//   told by the flush that comes first, and the handle is gone either way;
// - the move of the source to a part chosen with SeekPart fails: false,
//   -1002, and the job is ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "emulated_host/handle_count.h"
#include "reliability/fault_seam.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

using emulated_host::YEncEncoderObject;

constexpr std::int32_t kDestinationNotWritten = -1602;
constexpr std::int32_t kDestinationExists = -1007;
constexpr std::int32_t kOpenFailed = -1002;
constexpr std::int32_t kRefused = -10100;

struct Scenario {
  const char *label;
  bool multipart;
  bool toStream;
  std::size_t sourceSize;
  std::int32_t partSize;
  std::int32_t firstPart;  // the part a multipart job seeks to first; 1: none
};

void PrintTo(const Scenario &scenario, std::ostream *out) { *out << scenario.label; }

std::string SourceBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::int64_t PartCount(std::int64_t size, std::int32_t partSize) { return (size + partSize - 1) / partSize; }

struct Armed {
  std::size_t at = SIZE_MAX;
  Fault fault = Fault::kFail;
  k32::DWORD shortBytes = 0;
};

// What one method call met: the fault, if it struck during the call, and the
// bytes the call's reads brought in.
struct Seen {
  std::optional<SeamCall> struck;
  Fault fault = Fault::kFail;
  std::size_t bytesRead = 0;

  bool Is(Routine routine) const { return struck && struck->routine == routine; }
  bool Is(Routine routine, Role role) const { return Is(routine) && struck->role == role; }
  bool SourceRefused() const { return Is(Routine::kCreateFile, Role::kSource) || Is(Routine::kGetFileSize); }
  bool DestinationNotOpened() const { return Is(Routine::kCreateFile, Role::kDestination); }
  std::int32_t DestinationNotOpenedCode() const {
    return fault == Fault::kAppears || fault == Fault::kNameTaken ? kDestinationExists : kDestinationNotWritten;
  }
  bool DestinationLost() const { return Is(Routine::kWriteFile) || Is(Routine::kFlushFileBuffers); }
  bool NotSought() const { return Is(Routine::kSetFilePointer); }
};

// Equal texts; otherwise where they part, with a little of each from there.
::testing::AssertionResult SameText(const std::string &actual, const std::string &expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto at = static_cast<std::size_t>(differ.first - actual.begin());
  return ::testing::AssertionFailure() << "texts of " << actual.size() << " and " << expected.size()
                                       << " bytes differ from byte " << at << ": "
                                       << ::testing::PrintToString(actual.substr(at, 40)) << " where "
                                       << ::testing::PrintToString(expected.substr(at, 40)) << " was due";
}

// A fresh destination of one kind: a FolderItem for a new file, or a stream.
class Destination {
 public:
  Destination(emulated_host::Host &host, const TempDir &dir, bool stream, int serial) {
    if (stream) {
      writer_.emplace(host.NewStreamWriter());
    } else {
      path_ = dir / ("out-" + std::to_string(serial) + ".txt");
      item_.emplace(host.NewFolderItem(path_));
    }
  }

  void *Object() const { return writer_ ? writer_->Object() : item_->Object(); }
  bool Touched() const { return writer_ ? !(*writer_)->ChunkSizes().empty() : std::filesystem::exists(path_); }

  // Nothing came through, and a file that another program made is as it made it.
  void ExpectNotOpened(Fault fault) const {
    if (fault == Fault::kAppears) {
      EXPECT_EQ(ReadWholeFile(path_), kIntruderText);
    } else {
      EXPECT_FALSE(Touched());
    }
  }

  void ExpectBlock(const std::vector<std::string> &chunks) const {
    std::string text;
    for (const std::string &chunk : chunks) text += chunk;
    if (writer_) {
      EXPECT_TRUE(SameText((*writer_)->Data(), text));
      EXPECT_EQ((*writer_)->ChunkSizes(), ChunkSizes(chunks));
    } else {
      EXPECT_TRUE(SameText(ReadWholeFile(path_), text));
    }
  }

 private:
  std::filesystem::path path_;
  std::optional<emulated_host::Reference<emulated_host::FolderItem>> item_;
  std::optional<emulated_host::Reference<emulated_host::StreamWriter>> writer_;
};

// One run of the scenario on a fresh host, with at most one call faulted.
class SweepRun {
 public:
  SweepRun(const Scenario &scenario, const std::string &source, FaultSeam &seam)
      : scenario_(scenario), source_(source), seam_(seam) {
    dir_.Write("source.bin", source_);
  }

  // Runs the scenario with `armed`, then a fresh job on the same object, and
  // checks the accounting. Gives the seam calls of the scenario's run.
  std::vector<SeamCall> Run(Armed armed) {
    armed_ = armed;
    std::vector<SeamCall> calls;
    LinkedPluginHost linked;
    const std::size_t handles = emulated_host::OpenHandleCount();
    {
      auto sourceItem = linked.host().NewFolderItem(dir_ / "source.bin");
      source_item_ = sourceItem.Object();
      YEncEncoderObject encoder = linked.NewEncoder();
      seam_.Arm(armed.at, armed.fault, armed.shortBytes);
      RunScenario(linked.host(), encoder);
      calls = seam_.Calls();
      EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open by the faulted job";
      SCOPED_TRACE("a fresh job afterwards");
      armed_ = {};
      seam_.Arm(SIZE_MAX, Fault::kFail);
      RunScenario(linked.host(), encoder);
    }
    EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
    EXPECT_EQ(linked.host().ProblemReport(), "");
    return calls;
  }

 private:
  template <typename Call>
  Seen Observe(Call call) {
    const std::size_t before = seam_.Calls().size();
    call();
    Seen seen;
    seen.fault = armed_.fault;
    const std::vector<SeamCall> &calls = seam_.Calls();
    for (std::size_t i = before; i < calls.size(); ++i) {
      if (calls[i].routine == Routine::kReadFile) seen.bytesRead += calls[i].bytes;
      if (i == armed_.at) seen.struck = calls[i];
    }
    return seen;
  }

  Destination NewDestination(emulated_host::Host &host) { return {host, dir_, scenario_.toStream, serial_++}; }

  bool PartCall(YEncEncoderObject &encoder, const Destination &to) {
    return scenario_.toStream ? encoder.EncodePartToStream(to.Object()) : encoder.EncodePartToFile(to.Object());
  }

  void ExpectRefusedPart(emulated_host::Host &host, YEncEncoderObject &encoder) {
    const Destination to = NewDestination(host);
    EXPECT_FALSE(PartCall(encoder, to));
    EXPECT_EQ(encoder.LastError(), kRefused);
    EXPECT_FALSE(to.Touched());
  }

  void RunScenario(emulated_host::Host &host, YEncEncoderObject &encoder) {
    if (scenario_.multipart) {
      PartJob(host, encoder);
    } else {
      WholeJob(host, encoder);
    }
  }

  BlockFields Whole(std::int64_t declared) const { return {128, declared, "source.bin"}; }

  void WholeJob(emulated_host::Host &host, YEncEncoderObject &encoder) {
    const Destination to = NewDestination(host);
    bool ok = false;
    const Seen seen = Observe([&] {
      ok = scenario_.toStream ? encoder.EncodeToStream(source_item_, to.Object())
                              : encoder.EncodeToFile(source_item_, to.Object());
    });
    if (seen.SourceRefused()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(encoder.LastError(), kOpenFailed);
      EXPECT_FALSE(to.Touched());
      return;
    }
    if (seen.DestinationNotOpened()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(encoder.LastError(), seen.DestinationNotOpenedCode());
      to.ExpectNotOpened(seen.fault);
      return;
    }
    if (seen.DestinationLost()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(encoder.LastError(), kDestinationNotWritten);
      EXPECT_TRUE(to.Touched()) << "the partial file is left in place";
      return;
    }
    EXPECT_TRUE(ok);
    EXPECT_EQ(encoder.LastError(), seen.Is(Routine::kReadFile) ? 1 : 0);
    if (!seen.Is(Routine::kReadFile)) {
      EXPECT_EQ(seen.bytesRead, source_.size());
    }
    to.ExpectBlock(ModelBlockChunks(Whole(Size()), std::string_view(source_).substr(0, seen.bytesRead)));
  }

  void PartJob(emulated_host::Host &host, YEncEncoderObject &encoder) {
    bool ok = false;
    Seen seen = Observe([&] { ok = encoder.BeginMultiPart(source_item_, scenario_.partSize); });
    if (seen.SourceRefused()) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(encoder.LastError(), kOpenFailed);
      EXPECT_TRUE(encoder.PartsDone());
      ExpectRefusedPart(host, encoder);
      return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(encoder.LastError(), 0);
    const std::int64_t declared = Size();
    const std::int64_t partCount = PartCount(declared, scenario_.partSize);

    std::int64_t encoded = scenario_.firstPart - 1;
    if (scenario_.firstPart > 1) {
      seen = Observe([&] { ok = encoder.SeekPart(scenario_.firstPart); });
      if (seen.NotSought()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(encoder.LastError(), kOpenFailed);
        EXPECT_FALSE(encoder.PartsDone()) << "the job ends with its parts unwritten";
        ExpectRefusedPart(host, encoder);
        encoder.EndMultiPart();
        return;
      }
      ASSERT_TRUE(ok);
      EXPECT_EQ(encoder.LastError(), 0);
    }
    while (encoded < partCount) {
      SCOPED_TRACE("part " + std::to_string(encoded + 1));
      EXPECT_FALSE(encoder.PartsDone());
      const Destination to = NewDestination(host);
      seen = Observe([&] { ok = PartCall(encoder, to); });
      if (seen.DestinationNotOpened()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(encoder.LastError(), seen.DestinationNotOpenedCode());
        to.ExpectNotOpened(seen.fault);
        continue;  // the part is still pending: the next destination gets it
      }
      if (seen.DestinationLost()) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(encoder.LastError(), kDestinationNotWritten);
        EXPECT_TRUE(to.Touched()) << "the partial file is left in place";
        EXPECT_FALSE(encoder.PartsDone()) << "the job ends with its part unwritten";
        ExpectRefusedPart(host, encoder);
        encoder.EndMultiPart();
        return;
      }
      EXPECT_TRUE(ok);
      EXPECT_EQ(encoder.LastError(), seen.Is(Routine::kReadFile) ? 1 : 0);
      const std::int64_t offset = encoded * scenario_.partSize;
      BlockFields fields = Whole(declared);
      std::int64_t length = declared;
      if (partCount > 1) {
        length = std::min<std::int64_t>(scenario_.partSize, declared - offset);
        fields = {128, declared, "source.bin", encoded + 1, offset, length};
      }
      const std::string_view data =
          std::string_view(source_).substr(static_cast<std::size_t>(offset), seen.Is(Routine::kReadFile)
                                                                                 ? seen.bytesRead
                                                                                 : static_cast<std::size_t>(length));
      to.ExpectBlock(ModelBlockChunks(fields, data));
      ++encoded;
    }
    EXPECT_EQ(encoder.PartsDone(), encoded == partCount);
    if (encoded == partCount) ExpectRefusedPart(host, encoder);
    encoder.EndMultiPart();
  }

  std::int64_t Size() const { return static_cast<std::int64_t>(source_.size()); }

  const Scenario &scenario_;
  const std::string &source_;
  FaultSeam &seam_;
  TempDir dir_;
  void *source_item_ = nullptr;
  Armed armed_;
  int serial_ = 0;
};

class FaultSweep : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultSweep, EachCallMeetsItsFaultsInTurn) {
  const Scenario &scenario = GetParam();
  const std::string source = SourceBytes(scenario.sourceSize);
  FaultSeam seam;
  SweepRun sweep(scenario, source, seam);
  std::vector<SeamCall> counted;
  {
    SCOPED_TRACE("the counting run");
    counted = sweep.Run({});
  }
  ASSERT_FALSE(HasFailure());

  std::size_t runs = 0;
  for (std::size_t at = 0; at < counted.size() && !HasFailure(); ++at) {
    const SeamCall &call = counted[at];
    const bool moves = call.routine == Routine::kReadFile || call.routine == Routine::kWriteFile;
    const std::string which = "call " + std::to_string(at) + ", " + RoutineName(call.routine) + " of the " +
                              (call.role == Role::kSource ? "source" : "destination");
    {
      SCOPED_TRACE(which + ", failed");
      sweep.Run({at, Fault::kFail});
      ++runs;
    }
    if (moves && call.bytes > 0 && !HasFailure()) {
      SCOPED_TRACE(which + ", short");
      sweep.Run({at, Fault::kShort, call.bytes / 2});
      ++runs;
    }
    if (call.routine == Routine::kCreateFile && call.role == Role::kDestination) {
      for (const auto &[fault, how] : {std::pair{Fault::kAppears, ", made by another program first"},
                                       std::pair{Fault::kNameTaken, ", refused as a name taken"}}) {
        if (HasFailure()) break;
        SCOPED_TRACE(which + how);
        sweep.Run({at, fault});
        ++runs;
      }
    }
  }
  std::cout << "[ sweep    ] " << scenario.label << ": " << counted.size() << " calls, " << runs
            << " runs with one call failed, short, preempted or refused\n";
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultSweep,
                         ::testing::Values(Scenario{"whole_file", false, false, 20'000, 0, 1},
                                           Scenario{"whole_stream", false, true, 20'000, 0, 1},
                                           Scenario{"parts_file", true, false, 25'000, 10'000, 1},
                                           Scenario{"parts_stream", true, true, 25'000, 10'000, 1},
                                           Scenario{"single_part_file", true, false, 7'000, 10'000, 1},
                                           Scenario{"parts_from_the_second_file", true, false, 25'000, 10'000, 2},
                                           Scenario{"parts_from_the_second_stream", true, true, 25'000, 10'000, 2}),
                         [](const auto &param) { return std::string(param.param.label); });

}  // namespace
}  // namespace yenc::test
