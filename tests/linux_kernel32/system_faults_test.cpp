// What a caller of the layer sees when the system fails below it: a read that
// fails part-way, a write that fails in the middle of a gathered block, a
// disk that is full, a flush that fails. The bytes that arrived are reported,
// the failure comes with the next request, and no failure is ever lost.
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"
#include "linux_kernel32/system_call_faults.h"
#include "support/noise_bytes.h"

namespace k32::linux_layer::testing {
namespace {

using yenc::test::NoiseBytes;

constexpr DWORD kChunk = 8192;  // the library's requests

struct ReadFaultCase {
  const char *label;
  DWORD share;  // with kFileShareWrite the handle cannot read ahead
  std::uint64_t after;
  int failures;
};

class ReadFaultTest : public LayerTest, public ::testing::WithParamInterface<ReadFaultCase> {};

// Reads a file in the library's requests while read(2) comes up short at
// `after` and then fails: the request that meets the fault succeeds with the
// bytes that came, the next one fails with none, and once the file reads
// again the bytes go on from where they stopped.
TEST_P(ReadFaultTest, ReportsTheBytesThatCameThenTheFailure) {
  const ReadFaultCase &c = GetParam();
  // Longer than the blocks read before the reading thread starts.
  const std::string content = NoiseBytes(3'000'000);
  WriteContent(PathOf("file.bin"), content);
  const ArmedFault fault(PathOf("file.bin"), {SystemCall::kRead, c.after, EIO, c.failures});
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead | c.share, kOpenExisting));
  ASSERT_TRUE(file.valid());

  std::string delivered;
  int failedRequests = 0;
  std::optional<std::size_t> deliveredAtFirstFailure;
  for (int request = 0; request < 1000; ++request) {
    std::string buffer(kChunk, '\0');
    DWORD count = 0xDEADu;
    const BOOL ok = ReadFile(file.get(), buffer.data(), kChunk, &count, nullptr);
    if (!ok) {
      EXPECT_EQ(count, 0u);
      if (failedRequests++ == 0) deliveredAtFirstFailure = delivered.size();
      continue;
    }
    if (count == 0) break;
    delivered.append(buffer, 0, count);
  }
  EXPECT_EQ(failedRequests, c.failures);
  EXPECT_EQ(deliveredAtFirstFailure, c.after) << "the bytes before the fault came in full, none after it";
  EXPECT_EQ(delivered.size(), content.size());
  EXPECT_TRUE(delivered == content) << "the bytes after the failure are those that follow the ones delivered";
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadFaultTest,
                         ::testing::Values(ReadFaultCase{"WithinTheFirstRequest", 0, 4096, 1},
                                           ReadFaultCase{"AtARequestBoundary", 0, 16384, 1},
                                           ReadFaultCase{"BeforeAnyByte", 0, 0, 1},
                                           ReadFaultCase{"InALaterBlock", 0, 300'000, 1},
                                           ReadFaultCase{"TwiceInARow", 0, 4096, 2},
                                           ReadFaultCase{"TwiceInARowInALaterBlock", 0, 600'000, 2},
                                           ReadFaultCase{"WhileReadingAhead", 0, 2'000'000, 1},
                                           ReadFaultCase{"TwiceInARowWhileReadingAhead", 0, 2'100'000, 2},
                                           ReadFaultCase{"WithoutReadingAhead", kFileShareWrite, 4096, 1},
                                           ReadFaultCase{"WithoutReadingAheadAtABoundary", kFileShareWrite, 16384, 1}),
                         CaseLabel());

struct WriteFaultCase {
  const char *label;
  std::size_t total;  // written in the library's chunks
  SystemCallFault fault;
  std::optional<std::size_t> firstFailedWrite;  // the chunk whose WriteFile fails first
  std::optional<BOOL> flushed;                  // none: closed without a flush
  BOOL closed;
  std::size_t onDisk;
};

// Opens an empty file for writing while a fault is armed for it; ends the
// fault before the file is read back.
class FaultyWrites : public LayerTest {
 protected:
  HANDLE OpenArmed(const SystemCallFault &armed) {
    WriteContent(PathOf("file.bin"), "");
    fault_.emplace(PathOf("file.bin"), armed);
    return Open("file.bin", kGenericWrite, 0, kOpenExisting);
  }

  std::string WhatReachedTheFile() {
    fault_.reset();
    return ReadContent(PathOf("file.bin"));
  }

 private:
  std::optional<ArmedFault> fault_;
};

class WriteFaultTest : public FaultyWrites, public ::testing::WithParamInterface<WriteFaultCase> {};

// Once a failure is reported, every later write and the flush fail too: the
// bytes those calls accepted earlier were lost with the gathered block.
TEST_P(WriteFaultTest, TheFailureReachesTheCallerAtTheLatestAtTheFlush) {
  const WriteFaultCase &c = GetParam();
  const std::string content = NoiseBytes(c.total);
  const HANDLE file = OpenArmed(c.fault);
  ASSERT_NE(file, InvalidHandle());
  std::optional<std::size_t> firstFailed;
  for (std::size_t at = 0, chunk = 0; at < content.size(); at += kChunk, ++chunk) {
    const auto size = static_cast<DWORD>(std::min<std::size_t>(kChunk, content.size() - at));
    DWORD written = 0xDEADu;
    const BOOL ok = WriteFile(file, content.data() + at, size, &written, nullptr);
    if (ok) {
      EXPECT_FALSE(firstFailed) << "chunk " << chunk << " was taken after a failure";
      EXPECT_EQ(written, size);
    } else if (!firstFailed) {
      firstFailed = chunk;
    }
  }
  EXPECT_EQ(firstFailed, c.firstFailedWrite);
  if (c.flushed) {
    EXPECT_EQ(FlushFileBuffers(file), *c.flushed);
  }
  EXPECT_EQ(CloseHandle(file), c.closed);
  const std::string onDisk = WhatReachedTheFile();
  EXPECT_EQ(onDisk.size(), c.onDisk);
  EXPECT_TRUE(onDisk == content.substr(0, onDisk.size()));
}

constexpr int kForever = 1 << 30;

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(
        // The first gathered block goes out when the 33rd chunk does not fit beside the 32 before it.
        WriteFaultCase{"InTheMiddleOfAGatheredBlock",
                       1 << 20,
                       {SystemCall::kWrite, 100'000, EIO, 1},
                       32,
                       0,
                       0,
                       100'000},
        WriteFaultCase{"DiskFull", 1 << 20, {SystemCall::kWrite, 300'000, ENOSPC, kForever}, 64, 0, 0, 300'000},
        WriteFaultCase{"InTheLastBlock", 100'000, {SystemCall::kWrite, 50'000, EIO, 1}, std::nullopt, 0, 0, 50'000},
        WriteFaultCase{"AtTheCloseWithoutAFlush",
                       100'000,
                       {SystemCall::kWrite, 50'000, EIO, 1},
                       std::nullopt,
                       std::nullopt,
                       0,
                       50'000},
        WriteFaultCase{"OfTheFlush", 100'000, {SystemCall::kFsync, 0, EIO, 1}, std::nullopt, 0, 1, 100'000},
        WriteFaultCase{"NoFault", 1 << 20, {SystemCall::kFsync, 0, EIO, 0}, std::nullopt, 1, 1, 1 << 20}),
    CaseLabel());

struct WriteBehindFaultCase {
  const char *label;
  SystemCallFault fault;
};

class WriteBehindFaultTest : public FaultyWrites, public ::testing::WithParamInterface<WriteBehindFaultCase> {};

// Past the blocks a handle writes itself, a thread writes behind it: a block
// that it cannot write fails a later write or the flush, every call after
// that fails too, and nothing after the loss reaches the file.
TEST_P(WriteBehindFaultTest, TheLossIsReportedAndNothingFollowsIt) {
  const WriteBehindFaultCase &c = GetParam();
  const std::string content = NoiseBytes(4 << 20);
  const HANDLE file = OpenArmed(c.fault);
  ASSERT_NE(file, InvalidHandle());
  std::optional<std::size_t> firstFailed;
  for (std::size_t at = 0; at < content.size(); at += kChunk) {
    DWORD written = 0xDEADu;
    if (WriteFile(file, content.data() + at, kChunk, &written, nullptr)) {
      EXPECT_FALSE(firstFailed) << "the chunk at " << at << " was taken after a failure";
    } else if (!firstFailed) {
      firstFailed = at;
    }
  }
  if (firstFailed) {
    EXPECT_GT(*firstFailed, c.fault.after) << "a chunk before the loss failed";
  }
  EXPECT_EQ(FlushFileBuffers(file), 0);
  EXPECT_EQ(CloseHandle(file), 0) << "the loss is not forgotten";
  EXPECT_TRUE(WhatReachedTheFile() == content.substr(0, c.fault.after));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteBehindFaultTest,
    ::testing::Values(WriteBehindFaultCase{"Once", {SystemCall::kWrite, 3'000'000, EIO, 1}},
                      WriteBehindFaultCase{"DiskFull", {SystemCall::kWrite, 2'500'000, ENOSPC, kForever}},
                      WriteBehindFaultCase{"AtABlockBoundary", {SystemCall::kWrite, 3 << 20, EIO, 1}}),
    CaseLabel());

// A gathered block that cannot be written out fails the end, which then
// leaves the file with what reached it.
TEST_F(FaultyWrites, AnEndFailsWhenTheGatheredWritesCannotGoOut) {
  const std::string content = NoiseBytes(100'000);
  const HANDLE file = OpenArmed({SystemCall::kWrite, 50'000, EIO, 1});
  ASSERT_NE(file, InvalidHandle());
  DWORD written = 0;
  ASSERT_NE(WriteFile(file, content.data(), kChunk, &written, nullptr), 0);
  ASSERT_NE(WriteFile(file, content.data() + kChunk, 90'000, &written, nullptr), 0);
  EXPECT_EQ(SetEndOfFile(file), 0);
  EXPECT_EQ(GetLastError(), kErrorIoDevice);
  EXPECT_EQ(CloseHandle(file), 0) << "the loss is not forgotten";
  EXPECT_TRUE(WhatReachedTheFile() == content.substr(0, 50'000));
}

}  // namespace
}  // namespace k32::linux_layer::testing
