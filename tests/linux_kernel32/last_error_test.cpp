// The last error that GetFileSize leaves, which alone tells a failure from a
// size whose low half is INVALID_FILE_SIZE: NO_ERROR after a size, a Windows
// code after a failure, kept for each thread.
#include <unistd.h>

#include <thread>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"
#include "support/fstat_fault.h"

namespace k32::linux_layer::testing {
namespace {

constexpr DWORD kUnset = 0xDEADu;

// A foreign handle first, so that the size's NO_ERROR is seen to replace an error.
TEST_F(LayerTest, SizeWhoseLowHalfIsAllSetLeavesNoError) {
  constexpr std::uint64_t kSize = 0x1'FFFF'FFFFu;  // sparse
  WriteContent(PathOf("file.bin"), "");
  ASSERT_EQ(truncate(PathOf("file.bin").c_str(), static_cast<off_t>(kSize)), 0);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  DWORD high = kUnset;
  ASSERT_EQ(GetFileSize(reinterpret_cast<HANDLE>(0x1234), &high), kInvalidFileSize);
  ASSERT_NE(GetLastError(), kNoError);
  EXPECT_EQ(GetFileSize(file.get(), &high), kInvalidFileSize);
  EXPECT_EQ(high, 1u);
  EXPECT_EQ(GetLastError(), kNoError);
}

TEST_F(LayerTest, FailedFstatGivesInvalidFileSizeAndTheDeviceError) {
  WriteContent(PathOf("file.bin"), "content");
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  const yenc::test::FstatFault fault("file.bin");
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(file.get(), &high), kInvalidFileSize);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetLastError(), kErrorIoDevice);
  EXPECT_EQ(fault.Failures(), 1);
}

TEST_F(LayerTest, HandleNotGivenByTheLayerGivesInvalidHandle) {
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(InvalidHandle(), &high), kInvalidFileSize);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST_F(LayerTest, LastErrorIsEachThreadsOwn) {
  WriteContent(PathOf("file.bin"), "content");
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  ASSERT_EQ(GetFileSize(file.get(), nullptr), 7u);
  DWORD other = kNoError;
  std::thread([&] {
    GetFileSize(InvalidHandle(), nullptr);
    other = GetLastError();
  }).join();
  EXPECT_EQ(other, kErrorInvalidHandle);
  EXPECT_EQ(GetLastError(), kNoError);
}

}  // namespace
}  // namespace k32::linux_layer::testing
