// The library on the Linux layer when the system fails below it: read(2) that
// comes up short and then fails, as a bad sector shows, and write(2) or
// fsync(2) that fail, as a bad or full disk shows. A call that returns true
// with LastError 0 has delivered exactly the bytes its block's fields name; a
// failed read gives LastError 1 and only bytes of the block's own range; a
// destination whose bytes did not all reach the disk gives -1602.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "emulated_host/handle_count.h"
#include "linux_kernel32/system_call_faults.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::test {
namespace {

using k32::linux_layer::testing::ArmedFault;
using k32::linux_layer::testing::SystemCall;
using k32::linux_layer::testing::SystemCallFault;

constexpr std::int32_t kDestinationNotWritten = -1602;

std::string SourceBytes(std::size_t size) {
  std::mt19937 random(3);
  std::string bytes(size, '\0');
  for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

struct Answer {
  bool result;
  std::int32_t lastError;
  std::string text;
};

class LayerFaults : public ::testing::Test {
 protected:
  void SetUp() override { handles_ = emulated_host::OpenHandleCount(); }

  void TearDown() override {
    EXPECT_EQ(emulated_host::OpenHandleCount(), handles_) << "a handle was left open";
    EXPECT_EQ(linked_.host().ProblemReport(), "");
  }

  std::filesystem::path Source(std::size_t size) {
    source_ = SourceBytes(size);
    return dir_.Write("source.bin", source_);
  }

  // The whole file into a new file or a stream.
  Answer Whole(bool toStream) {
    emulated_host::Host &host = linked_.host();
    auto source = host.NewFolderItem(dir_ / "source.bin");
    emulated_host::YEncEncoderObject encoder = linked_.NewEncoder();
    if (toStream) {
      auto stream = host.NewStreamWriter();
      const bool result = encoder.EncodeToStream(source.Object(), stream.Object());
      return {result, encoder.LastError(), stream->Data()};
    }
    auto destination = host.NewFolderItem(dir_ / "whole.txt");
    const bool result = encoder.EncodeToFile(source.Object(), destination.Object());
    return {result, encoder.LastError(), ReadWholeFile(dir_ / "whole.txt")};
  }

  // Every part of the file, each into a new file, until the job ends.
  std::vector<Answer> Parts() {
    emulated_host::Host &host = linked_.host();
    auto source = host.NewFolderItem(dir_ / "source.bin");
    emulated_host::YEncEncoderObject encoder = linked_.NewEncoder();
    std::vector<Answer> answers;
    EXPECT_TRUE(encoder.BeginMultiPart(source.Object(), partSize_));
    while (!encoder.PartsDone() && answers.size() < 10) {
      const auto path = dir_ / ("part" + std::to_string(answers.size() + 1) + ".txt");
      auto destination = host.NewFolderItem(path);
      const bool result = encoder.EncodePartToFile(destination.Object());
      answers.push_back({result, encoder.LastError(), ReadWholeFile(path)});
      if (!result) break;
    }
    encoder.EndMultiPart();
    return answers;
  }

  BlockFields WholeFields() const { return {128, Size(), "source.bin"}; }

  BlockFields PartFields(std::int64_t part) const {
    const std::int64_t offset = (part - 1) * partSize_;
    return {128, Size(), "source.bin", part, offset, std::min<std::int64_t>(partSize_, Size() - offset)};
  }

  // The text of a block that carries the source's bytes from its own start up to `end`.
  std::string Text(const BlockFields &fields, std::int64_t end) const {
    const std::int64_t start = fields.partNumber == 0 ? 0 : fields.partOffset;
    const std::int64_t length = fields.partNumber == 0 ? fields.sourceSize : fields.partLength;
    const std::int64_t carried = std::clamp<std::int64_t>(end - start, 0, length);
    return ModelBlockText(fields, std::string_view(source_).substr(static_cast<std::size_t>(start),
                                                                   static_cast<std::size_t>(carried)));
  }

  std::int64_t Size() const { return static_cast<std::int64_t>(source_.size()); }

  TempDir dir_;
  LinkedPluginHost linked_;
  std::string source_;
  std::int32_t partSize_ = 20'000;

 private:
  std::size_t handles_ = 0;
};

struct ReadCase {
  const char *label;
  std::uint64_t faultAt;  // read(2) comes up short here, and the next one fails
  // The fault falls inside one of the library's requests, which the layer
  // answers with the bytes before it; the block ends there, short of its
  // fields, and the failure itself comes with the next request.
  bool insideARequest;
};

// A block that met the fault: true, and LastError 1, since it carries fewer
// bytes than its fields name.
void ExpectStruckAnswer(const Answer &answer) {
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(answer.lastError, 1);
}

class WholeFileReadFailing : public LayerFaults, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WholeFileReadFailing, EndsTheBlockWithTheBytesBeforeIt) {
  const std::uint64_t at = GetParam().faultAt;
  const auto path = Source(60'000);
  for (const bool toStream : {false, true}) {
    SCOPED_TRACE(toStream ? "to a stream" : "to a file");
    std::filesystem::remove(dir_ / "whole.txt");
    const ArmedFault fault(path, {SystemCall::kRead, at, EIO, 1});
    const Answer answer = Whole(toStream);
    ExpectStruckAnswer(answer);
    EXPECT_TRUE(answer.text == Text(WholeFields(), static_cast<std::int64_t>(at)));
  }
}

// The library reads 8,192 bytes at a time.
INSTANTIATE_TEST_SUITE_P(Faults, WholeFileReadFailing,
                         ::testing::Values(ReadCase{"BeforeTheFirstByte", 0, false},
                                           ReadCase{"AfterTheFirstRead", 8192, false},
                                           ReadCase{"AfterTheThirdRead", 24'576, false},
                                           ReadCase{"InTheFirstRead", 4096, true}),
                         [](const auto &param) { return std::string(param.param.label); });

class ReadFailingPartWay : public LayerFaults, public ::testing::WithParamInterface<ReadCase> {};

// The part that meets the fault ends with the bytes before it. The failure
// itself comes with the next request: in the same part when the fault ends a
// request, else in the next part, which then ends at once with LastError 1.
// The parts after that carry their own bytes, from their own offsets.
TEST_P(ReadFailingPartWay, LeavesTheLaterPartsTheirOwnBytes) {
  const ReadCase &c = GetParam();
  const auto at = static_cast<std::int64_t>(c.faultAt);
  const auto path = Source(60'000);
  const ArmedFault fault(path, {SystemCall::kRead, c.faultAt, EIO, 1});
  const std::vector<Answer> answers = Parts();
  ASSERT_EQ(answers.size(), 3u);
  const std::int64_t struck = at / partSize_ + 1;
  const std::int64_t failing = c.insideARequest ? struck + 1 : struck;
  for (std::int64_t part = 1; part <= 3; ++part) {
    SCOPED_TRACE("part " + std::to_string(part));
    const Answer &answer = answers[static_cast<std::size_t>(part - 1)];
    const BlockFields fields = PartFields(part);
    if (part == struck) {
      ExpectStruckAnswer(answer);
      EXPECT_TRUE(answer.text == Text(fields, at));
    } else if (part == failing) {
      EXPECT_TRUE(answer.result);
      EXPECT_EQ(answer.lastError, 1);
      EXPECT_TRUE(answer.text == Text(fields, fields.partOffset));
    } else {
      EXPECT_TRUE(answer.result);
      EXPECT_EQ(answer.lastError, 0);
      EXPECT_TRUE(answer.text == Text(fields, Size()));
    }
  }
}

// The parts read 8,192 bytes at a time from their own offsets.
INSTANTIATE_TEST_SUITE_P(Faults, ReadFailingPartWay,
                         ::testing::Values(ReadCase{"BeforeTheFirstByte", 0, false},
                                           ReadCase{"AfterTheFirstRead", 8192, false},
                                           ReadCase{"AfterTheSecondPartsFirstRead", 28'192, false},
                                           ReadCase{"InTheFirstRead", 4096, true},
                                           ReadCase{"InTheSecondPartsFirstRead", 24'096, true}),
                         [](const auto &param) { return std::string(param.param.label); });

struct WriteCase {
  const char *label;
  std::size_t sourceSize;
  SystemCallFault fault;
};

class DestinationFailing : public LayerFaults, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(DestinationFailing, FailsTheWholeFileJob) {
  const WriteCase &c = GetParam();
  Source(c.sourceSize);
  const ArmedFault fault(dir_ / "whole.txt", c.fault);
  const Answer answer = Whole(false);
  EXPECT_FALSE(answer.result);
  EXPECT_EQ(answer.lastError, kDestinationNotWritten);
  EXPECT_EQ(fault.Failed(), 1) << "the job went on writing after the failure";
}

TEST_P(DestinationFailing, FailsThePartAndEndsTheJob) {
  const WriteCase &c = GetParam();
  partSize_ = static_cast<std::int32_t>(c.sourceSize);
  Source(c.sourceSize * 3);
  const ArmedFault fault(dir_ / "part2.txt", c.fault);
  const std::vector<Answer> answers = Parts();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].result);
  EXPECT_EQ(answers[0].lastError, 0);
  EXPECT_TRUE(answers[0].text == Text(PartFields(1), Size()));
  EXPECT_FALSE(answers[1].result);
  EXPECT_EQ(answers[1].lastError, kDestinationNotWritten);
}

// Under 256 KiB of text is gathered whole and written out by the flush; more
// goes out in the middle of the job.
INSTANTIATE_TEST_SUITE_P(
    Faults, DestinationFailing,
    ::testing::Values(WriteCase{"WriteInTheFlush", 15'000, {SystemCall::kWrite, 10'000, EIO, 1}},
                      WriteCase{"WriteDuringTheJob", 400'000, {SystemCall::kWrite, 100'000, EIO, 1}},
                      WriteCase{"DiskFull", 400'000, {SystemCall::kWrite, 300'000, ENOSPC, 1}},
                      WriteCase{"Fsync", 15'000, {SystemCall::kFsync, 0, EIO, 1}}),
    [](const auto &param) { return std::string(param.param.label); });

// An object whose source is a FIFO without a writer waits in the open, and
// the other objects of the process go on with their jobs meanwhile. The test
// ends the wait itself: it opens the FIFO's writer side and closes it, and
// the waiting job then encodes the empty FIFO.
TEST_F(LayerFaults, AnOpenThatBlocksHoldsUpNoOtherObject) {
  const auto fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Source(100'000);
  emulated_host::Host &host = linked_.host();
  std::thread waiting([&] {
    auto source = host.NewFolderItem(fifo);
    auto stream = host.NewStreamWriter();
    emulated_host::YEncEncoderObject encoder = linked_.NewEncoder();
    EXPECT_TRUE(encoder.EncodeToStream(source.Object(), stream.Object()));
    EXPECT_EQ(encoder.LastError(), 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into its open(2)

  auto other = std::async(std::launch::async, [&] { return Whole(false); });
  const bool finished = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ::close(writer);
  waiting.join();
  EXPECT_TRUE(finished) << "the other object waited for the blocked open";
  const Answer answer = other.get();
  EXPECT_TRUE(answer.result);
  EXPECT_EQ(answer.lastError, 0);
  EXPECT_TRUE(answer.text == Text(WholeFields(), Size()));
}

}  // namespace
}  // namespace yenc::test
