// SetFilePointer, SetEndOfFile and DeleteFileA/W with the Windows contract:
// positions from the start, the current place and the end, beyond 4 GiB with
// the high half and refused without it; reads read ahead and writes gathered
// before a seek or an end land where they belong; a file ends at the
// position, which stays; a file open anywhere is not deleted.
#include <string>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"

namespace k32::linux_layer::testing {
namespace {

std::string ReadCount(HANDLE file, DWORD count) {
  std::string buffer(count, '\0');
  DWORD read = 0;
  EXPECT_NE(ReadFile(file, buffer.data(), count, &read, nullptr), 0);
  buffer.resize(read);
  return buffer;
}

void Write(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  ASSERT_NE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr), 0);
  ASSERT_EQ(written, bytes.size());
}

TEST_F(LayerTest, WritesGoWhereTheSeekPutThem) {
  const std::filesystem::path path = PathOf("out.bin");
  {
    const ScopedHandle file(Open("out.bin", kGenericWrite, 0, kCreateNew));
    Write(file.get(), "abcdef");
    EXPECT_EQ(SetFilePointer(file.get(), 2, nullptr, kFileBegin), 2u);
    Write(file.get(), "XY");
    EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, kFileEnd), 5u);
    Write(file.get(), "Z");
    EXPECT_EQ(SetFilePointer(file.get(), -3, nullptr, kFileCurrent), 3u);
    Write(file.get(), "w");
  }
  EXPECT_EQ(ReadContent(path), "abXweZ");
}

TEST_F(LayerTest, PositionsBeyond4GiBNeedTheHighHalf) {
  const ScopedHandle file(Open("sparse.bin", kGenericWrite, 0, kCreateNew));
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file.get(), 5, &high, kFileBegin), 5u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), kNoError);
  Write(file.get(), "z");
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(file.get(), &sizeHigh), 6u);
  EXPECT_EQ(sizeHigh, 1u);
  // Without the high half the distance is signed and the position must stay below 4 GiB - 1.
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, kFileEnd), kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, kFileBegin), kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), kErrorNegativeSeek);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, 7), kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_EQ(SetFilePointer(reinterpret_cast<HANDLE>(0x7777), 0, nullptr, kFileBegin), kInvalidSetFilePointer);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

// A file long enough that its reads go ahead on their own thread.
TEST_F(LayerTest, ReadsAfterASeekStartThere) {
  std::string content(4 << 20, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  WriteContent(PathOf("in.bin"), content);
  const ScopedHandle file(Open("in.bin", kGenericRead, kFileShareRead, kOpenExisting));
  EXPECT_EQ(ReadCount(file.get(), 1500000), content.substr(0, 1500000));
  EXPECT_EQ(SetFilePointer(file.get(), 10, nullptr, kFileBegin), 10u);
  EXPECT_EQ(ReadCount(file.get(), 20), content.substr(10, 20));
  EXPECT_EQ(SetFilePointer(file.get(), 5, nullptr, kFileCurrent), 35u);
  EXPECT_EQ(ReadCount(file.get(), 400000), content.substr(35, 400000));
  EXPECT_EQ(SetFilePointer(file.get(), -4, nullptr, kFileEnd), content.size() - 4);
  EXPECT_EQ(ReadCount(file.get(), 100), content.substr(content.size() - 4));
}

// The writes gathered before the end are in the file first, also those past
// the position, which the end then cuts away.
TEST_F(LayerTest, SetEndOfFileEndsTheFileAtThePosition) {
  const std::filesystem::path path = PathOf("out.bin");
  {
    const ScopedHandle file(Open("out.bin", kGenericWrite, 0, kCreateNew));
    Write(file.get(), "abcdefgh");
    ASSERT_EQ(SetEndOfFile(file.get()), 1);
    EXPECT_EQ(ReadContent(path), "abcdefgh") << "what was gathered is written out first";
    EXPECT_EQ(SetFilePointer(file.get(), 3, nullptr, kFileBegin), 3u);
    Write(file.get(), "X");
    ASSERT_EQ(SetEndOfFile(file.get()), 1);
    EXPECT_EQ(ReadContent(path), "abcX");
    EXPECT_EQ(GetFileSize(file.get(), nullptr), 4u);
    EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, kFileCurrent), 4u) << "the position stays";
    EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, kFileBegin), 6u);
    ASSERT_EQ(SetEndOfFile(file.get()), 1);
    Write(file.get(), "Y");
  }
  EXPECT_EQ(ReadContent(path), std::string("abcX\0\0Y", 7)) << "a file grows to the position with zeros";
}

TEST_F(LayerTest, SetEndOfFileNeedsAHandleThatWrites) {
  WriteContent(PathOf("in.bin"), "abc");
  {
    const ScopedHandle reader(Open("in.bin", kGenericRead, kShareBoth, kOpenExisting));
    EXPECT_EQ(SetEndOfFile(reader.get()), 0);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  }
  EXPECT_EQ(ReadContent(PathOf("in.bin")), "abc");
  EXPECT_EQ(SetEndOfFile(reinterpret_cast<HANDLE>(0x7777)), 0);
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
}

TEST_F(LayerTest, DeleteRemovesOnlyAFileThatNoHandleHolds) {
  WriteContent(PathOf("a.bin"), "a");
  {
    const ScopedHandle held(Open("a.bin", kGenericRead, kShareBoth, kOpenExisting));
    EXPECT_EQ(DeleteFileA(PathOf("a.bin").c_str()), 0);
    EXPECT_EQ(GetLastError(), kErrorSharingViolation);
    EXPECT_TRUE(std::filesystem::exists(PathOf("a.bin")));
  }
  EXPECT_NE(DeleteFileA(PathOf("a.bin").c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(PathOf("a.bin")));
  EXPECT_EQ(DeleteFileA(PathOf("a.bin").c_str()), 0);
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_EQ(DeleteFileA(PathOf("").c_str()), 0) << "a folder is no file";
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);

  WriteContent(PathOf("\xC3\xA9t\xC3\xA9.bin"), "e");
  const std::u16string wide = PathOf("\xC3\xA9t\xC3\xA9.bin").u16string();
  EXPECT_NE(DeleteFileW(wide.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(PathOf("\xC3\xA9t\xC3\xA9.bin")));
}

}  // namespace
}  // namespace k32::linux_layer::testing
