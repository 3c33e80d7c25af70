/*
 * Checks the record that carries an encoding job: where its two properties lie, what a new record
 * holds, and how CloseJobFiles gives up the files. The closing tests replace entries in the
 * KERNEL32 routine table, after creating a SeamOverride, with versions that log or fail. The
 * logging versions share one call list and pass each call on to a saved copy of the table, which
 * must therefore be taken before the entries are replaced.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "encoder/encoder_data.h"
#include "support/seam_override.h"
#include "support/temp_dir.h"

namespace yenc::test {
namespace {

using ::testing::ElementsAre;

// The host reads and writes the two properties at these bytes on every build.
TEST(EncoderData, PropertiesLieAtBytesZeroAndFour) {
  EXPECT_EQ(offsetof(EncoderData, LineLength), 0u);
  EXPECT_EQ(offsetof(EncoderData, LastError), 4u);
}

TEST(EncoderData, NewRecordHasNoJobAndLineLength128) {
  EncoderData data;
  // Filled with a pattern first, so a field that the initialiser forgets shows up instead of being
  // zero by luck.
  std::memset(&data, 0xA5, sizeof data);
  InitialiseEncoderData(data);
  EXPECT_EQ(data.LineLength, 128);
  EXPECT_EQ(data.LastError, 0);
  EXPECT_EQ(data.SourceFile, nullptr);
  EXPECT_EQ(data.DestinationFile, nullptr);
  EXPECT_EQ(data.SourceName, nullptr);
  EXPECT_EQ(data.SourceSize, 0);
  EXPECT_EQ(data.MultiPart, 1);
  EXPECT_EQ(data.PartCount, 0);
  EXPECT_EQ(data.PartsEncoded, 0);
  EXPECT_EQ(data.NextPartOffset, 0);
}

std::vector<std::string> calls;
k32::Routines real;

k32::BOOL K32_CALL LoggedFlush(k32::HANDLE file) {
  calls.push_back("flush " + std::to_string(reinterpret_cast<std::uintptr_t>(file)));
  return real.FlushFileBuffers(file);
}
k32::BOOL K32_CALL LoggedClose(k32::HANDLE file) {
  calls.push_back("close " + std::to_string(reinterpret_cast<std::uintptr_t>(file)));
  return real.CloseHandle(file);
}
k32::BOOL K32_CALL FailedFlush(k32::HANDLE) { return 0; }

// Opening for writing demands a new file and fails if the name is taken; opening for reading
// demands an existing one.
k32::HANDLE Open(const std::filesystem::path &path, bool forWriting) {
  return k32::kernel32.CreateFileA(path.string().c_str(), forWriting ? k32::kGenericWrite : k32::kGenericRead,
                                   k32::kFileShareRead, nullptr, forWriting ? k32::kCreateNew : k32::kOpenExisting,
                                   k32::kFileAttributeNormal, nullptr);
}

std::string Id(k32::HANDLE h) { return std::to_string(reinterpret_cast<std::uintptr_t>(h)); }

TEST(EncoderData, CloseJobFilesFlushesOnlyTheDestinationAndClearsBoth) {
  TempDir dir;
  SeamOverride seam;
  // Saved before the swap; saved later, LoggedFlush and LoggedClose would call themselves without
  // end.
  real = k32::kernel32;
  calls.clear();
  k32::kernel32.FlushFileBuffers = LoggedFlush;
  k32::kernel32.CloseHandle = LoggedClose;

  EncoderData data;
  InitialiseEncoderData(data);
  data.SourceFile = Open(dir.Write("source", "abc"), false);
  data.DestinationFile = Open(dir / "destination", true);
  // Noted now because CloseJobFiles sets both handles to null.
  const std::string source = Id(data.SourceFile), destination = Id(data.DestinationFile);

  CloseJobFiles(data);
  // The source is closed without a flush, and the destination must be flushed while its handle is
  // still open.
  EXPECT_THAT(calls, ElementsAre("close " + source, "flush " + destination, "close " + destination));
  EXPECT_EQ(data.SourceFile, nullptr);
  EXPECT_EQ(data.DestinationFile, nullptr);
  EXPECT_EQ(data.DestinationFailed, 0);

  // With both handles null a second call must not reach the kernel at all.
  calls.clear();
  CloseJobFiles(data);
  EXPECT_TRUE(calls.empty());
}

// The failure outlives the handle: the file is closed and cleared all the same, and
// DestinationFailed tells the job afterwards.
TEST(EncoderData, FailedFlushOfTheDestinationIsKept) {
  TempDir dir;
  SeamOverride seam;
  k32::kernel32.FlushFileBuffers = FailedFlush;
  EncoderData data;
  InitialiseEncoderData(data);
  data.DestinationFile = Open(dir / "destination", true);
  CloseJobFiles(data);
  EXPECT_EQ(data.DestinationFile, nullptr);
  EXPECT_EQ(data.DestinationFailed, 1);
}

}  // namespace
}  // namespace yenc::test
