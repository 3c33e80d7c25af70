// The file sink, on the emulated host and the platform's own KERNEL32 (Wine's
// for the Windows build), with writes made to fail or come up short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "encoder/file_sink.h"
#include "host/file_access.h"
#include "host/resolved_routines.h"
#include "support/hosted_files.h"
#include "support/kernel_fakes.h"

namespace yenc::test {
namespace {

struct SinkCase {
  const char *label;
  std::size_t failWriteAt, shortWriteAt;
  std::intptr_t firstWritten;
  std::uint8_t failed;
};

class FileSinkWrites : public HostedFilesTest, public ::testing::WithParamInterface<SinkCase> {};

// Two chunks, the first one faulty: each call leaves its count in the length
// word, and the failure of the first stays in the record after the second.
TEST_P(FileSinkWrites, KeepCountWrittenAndFailure) {
  const SinkCase &c = GetParam();
  FakeKernel();
  Kernel().failWriteAt = c.failWriteAt;
  Kernel().shortWriteAt = c.shortWriteAt;
  data.DestinationFile = OpenFolderItemFile(Item("out.txt"), true).handle;
  ASSERT_NE(data.DestinationFile, nullptr);
  const Sink sink = FileSink(data);
  EXPECT_EQ(sink.context, &data);

  const std::string first = "=ybegin line=128 size=3 name=a\r\n", second = "=yend size=3 crc32=00000000 \r\n";
  const HostString buffer = BuildString(first.data(), static_cast<std::int32_t>(first.size()));
  sink.routine(sink.context, buffer);
  EXPECT_EQ(StringLength(buffer), c.firstWritten);
  EXPECT_EQ(data.DestinationFailed, c.failed);

  std::copy(second.begin(), second.end(), StringBytes(buffer));
  SetStringLength(buffer, static_cast<std::intptr_t>(second.size()));
  sink.routine(sink.context, buffer);
  EXPECT_EQ(StringLength(buffer), static_cast<std::intptr_t>(second.size()));
  EXPECT_EQ(data.DestinationFailed, c.failed);
  UnlockString(buffer);

  CloseJobFiles(data);
  EXPECT_EQ(ReadWholeFile(dir / "out.txt"), first.substr(0, static_cast<std::size_t>(c.firstWritten)) + second);
}

INSTANTIATE_TEST_SUITE_P(Writes, FileSinkWrites,
                         ::testing::Values(SinkCase{"whole", SIZE_MAX, SIZE_MAX, 32, 0},
                                           SinkCase{"short", SIZE_MAX, 0, 31, 1},
                                           SinkCase{"failed", 0, SIZE_MAX, 0, 1}),
                         [](const auto &param) { return std::string(param.param.label); });

}  // namespace
}  // namespace yenc::test
