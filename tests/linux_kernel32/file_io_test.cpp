#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layer_fixture.h"
#include "support/noise_bytes.h"

namespace k32::linux_layer::testing {
namespace {

constexpr DWORD kUnset = 0xDEADu;

Overlapped *SomeOverlapped() {
  static std::uint64_t storage[4];
  return reinterpret_cast<Overlapped *>(storage);
}

std::string ReadUpTo(HANDLE file, DWORD count, BOOL &result) {
  std::string buffer(count, '\0');
  DWORD read = kUnset;
  result = ReadFile(file, buffer.data(), count, &read, nullptr);
  buffer.resize(read);
  return buffer;
}

TEST_F(LayerTest, ReadsRunFromTheStartToTheEndOfFile) {
  WriteContent(PathOf("file.bin"), "abcdef");
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  BOOL result = 0;
  EXPECT_EQ(ReadUpTo(file.get(), 4, result), "abcd");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadUpTo(file.get(), 4, result), "ef");
  EXPECT_EQ(result, 1);
  for (int atEnd = 0; atEnd < 2; ++atEnd) {
    EXPECT_EQ(ReadUpTo(file.get(), 4, result), "");
    EXPECT_EQ(result, 1) << "the end of file is a success with nothing read";
  }
}

TEST_F(LayerTest, ReadsAndWritesNeedTheAccessTheyUse) {
  WriteContent(PathOf("file.bin"), "content");
  {
    const ScopedHandle writer(Open("file.bin", kGenericWrite, 0, kOpenExisting));
    char buffer[4];
    DWORD read = kUnset;
    EXPECT_EQ(ReadFile(writer.get(), buffer, sizeof buffer, &read, nullptr), 0);
    EXPECT_EQ(read, 0u);
  }
  const ScopedHandle reader(Open("file.bin", kGenericRead, 0, kOpenExisting));
  DWORD written = kUnset;
  EXPECT_EQ(WriteFile(reader.get(), "xyz", 3, &written, nullptr), 0);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(FlushFileBuffers(reader.get()), 0) << "Windows flushes only handles that write";
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "content");
}

TEST_F(LayerTest, WritesLandAndFlush) {
  const ScopedHandle file(Open("file.bin", kGenericWrite, 0, kCreateNew));
  const std::string text(100000, 'y');
  DWORD written = kUnset;
  ASSERT_EQ(WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr), 1);
  EXPECT_EQ(written, text.size());
  EXPECT_EQ(WriteFile(file.get(), "", 0, &written, nullptr), 1);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(FlushFileBuffers(file.get()), 1);
  EXPECT_EQ(ReadContent(PathOf("file.bin")), text);
}

// Gathered bytes count as the file's, as Windows counts what sits in its cache,
// and a handle that writes over a longer older content leaves its size.
TEST_F(LayerTest, TheSizeCountsWhatIsWrittenButNotYetOnDisk) {
  WriteContent(PathOf("longer.bin"), std::string(200, 'o'));
  const ScopedHandle fresh(Open("fresh.bin", kGenericWrite, 0, kCreateNew));
  const ScopedHandle over(Open("longer.bin", kGenericWrite, 0, kOpenExisting));
  const std::string text(100, 'y');
  DWORD written = kUnset;
  for (const ScopedHandle *file : {&fresh, &over}) {
    ASSERT_EQ(WriteFile(file->get(), text.data(), 5, &written, nullptr), 1);
    ASSERT_EQ(WriteFile(file->get(), text.data(), 100, &written, nullptr), 1);
  }
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(fresh.get(), &high), 105u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(GetFileSize(over.get(), &high), 200u);
  EXPECT_EQ(ReadContent(PathOf("fresh.bin")), "") << "the bytes are gathered, not yet written";
}

// A long file is written behind the caller by a thread of the handle's.
// Writes of every size, a size asked for and a move to where the writes
// stand, meeting blocks still to be written, leave the bytes in the order
// they were given.
TEST_F(LayerTest, WritesBehindKeepTheirOrder) {
  const std::string content = yenc::test::NoiseBytes(6 << 20);
  const ScopedHandle file(Open("file.bin", kGenericWrite, 0, kCreateNew));
  std::size_t at = 0;
  const auto write = [&](std::size_t size) {
    DWORD written = kUnset;
    ASSERT_EQ(WriteFile(file.get(), content.data() + at, static_cast<DWORD>(size), &written, nullptr), 1);
    ASSERT_EQ(written, size);
    at += size;
  };
  while (at < (5 << 19)) write(8192);  // past the blocks written before the thread starts
  write(300'000);                      // larger than a block: straight out, after those handed on
  for (int chunk = 0; chunk < 20; ++chunk) write(8192);
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(file.get(), &high), at);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, kFileCurrent), at);
  while (at + 8192 <= content.size()) write(8192);
  write(content.size() - at);
  EXPECT_EQ(FlushFileBuffers(file.get()), 1);
  EXPECT_TRUE(ReadContent(PathOf("file.bin")) == content);
}

TEST_F(LayerTest, OverlappedCallsAreRefused) {
  WriteContent(PathOf("file.bin"), "content");
  const ScopedHandle file(Open("file.bin", kReadWrite, 0, kOpenExisting));
  char buffer[4];
  DWORD count = kUnset;
  EXPECT_EQ(ReadFile(file.get(), buffer, sizeof buffer, &count, SomeOverlapped()), 0);
  EXPECT_EQ(count, 0u);
  count = kUnset;
  EXPECT_EQ(WriteFile(file.get(), "x", 1, &count, SomeOverlapped()), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "content");
}

// A file size limit of 10 bytes cuts the writes short. A write as large as a
// gathered block goes out at once and reports its short count; a small one is
// gathered, and the flush that writes it out fails.
struct ShortWriteCase {
  const char *label;
  std::size_t size;
  BOOL writeResult;
  DWORD written;
  BOOL flushResult;
};

class ShortWriteTest : public LayerTest, public ::testing::WithParamInterface<ShortWriteCase> {};

TEST_P(ShortWriteTest, ReportsWhatWasWritten) {
  const ShortWriteCase &c = GetParam();
  std::string text(c.size, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = "0123456789abcdef"[i % 16];
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  DWORD written = kUnset;
  BOOL result = 1;
  BOOL flushed = 1;
  {
    const ScopedHandle file(Open("file.bin", kGenericWrite, 0, kCreateNew));
    result = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    flushed = FlushFileBuffers(file.get());
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_EQ(result, c.writeResult);
  EXPECT_EQ(written, c.written);
  EXPECT_EQ(flushed, c.flushResult);
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "0123456789");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShortWriteTest,
                         ::testing::Values(ShortWriteCase{"Gathered", 16, 1, 16, 0},
                                           ShortWriteCase{"AsLargeAsABlock", 1 << 20, 0, 10, 1}),
                         CaseLabel());

TEST_F(LayerTest, AFullDeviceFailsTheWrite) {
  const ScopedHandle full(CreateFileA("/dev/full", kGenericWrite, kShareBoth, nullptr, kOpenExisting, 0, nullptr));
  ASSERT_TRUE(full.valid());
  DWORD written = kUnset;
  EXPECT_EQ(WriteFile(full.get(), "x", 1, &written, nullptr), 0);
  EXPECT_EQ(written, 0u);
}

struct SizeCase {
  const char *label;
  std::uint64_t size;
};

class FileSizeTest : public LayerTest, public ::testing::WithParamInterface<SizeCase> {};

// Sizes from 4 GiB up are sparse files, so the test costs no disk space.
TEST_P(FileSizeTest, SplitsIntoHalves) {
  const std::uint64_t size = GetParam().size;
  WriteContent(PathOf("file.bin"), "");
  ASSERT_EQ(truncate(PathOf("file.bin").c_str(), static_cast<off_t>(size)), 0);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kOpenExisting));
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(file.get(), &high), static_cast<DWORD>(size));
  EXPECT_EQ(high, static_cast<DWORD>(size >> 32));
  EXPECT_EQ(GetFileSize(file.get(), nullptr), static_cast<DWORD>(size));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FileSizeTest,
                         ::testing::Values(SizeCase{"Empty", 0}, SizeCase{"OneByte", 1},
                                           SizeCase{"JustBelow4GiB", 0xFFFFFFFEu},
                                           SizeCase{"Exactly4GiB", 0x100000000u}, SizeCase{"Above4GiB", 0x123456789u}),
                         CaseLabel());

TEST_F(LayerTest, WritesAndReadsOnAFileAbove4GiB) {
  constexpr std::uint64_t kSize = 0x100000003u;
  WriteContent(PathOf("big.bin"), "");
  ASSERT_EQ(truncate(PathOf("big.bin").c_str(), static_cast<off_t>(kSize)), 0);
  const ScopedHandle writer(Open("big.bin", kGenericWrite, kFileShareRead, kOpenAlways));
  DWORD written = 0;
  ASSERT_EQ(WriteFile(writer.get(), "head", 4, &written, nullptr), 1);
  DWORD high = kUnset;
  EXPECT_EQ(GetFileSize(writer.get(), &high), 3u) << "OPEN_ALWAYS keeps the size";
  EXPECT_EQ(high, 1u);
  const ScopedHandle reader(Open("big.bin", kGenericRead, kShareBoth, kOpenExisting));
  BOOL result = 0;
  EXPECT_EQ(ReadUpTo(reader.get(), 6, result), std::string("head\0\0", 6));
  EXPECT_EQ(result, 1);
}

// Every routine that takes a file handle refuses ones it did not give, and ones already closed.
TEST_F(LayerTest, ForeignAndClosedHandlesAreRefused) {
  WriteContent(PathOf("file.bin"), "content");
  const HANDLE closed = Open("file.bin", kReadWrite, kShareBoth, kOpenExisting);
  ASSERT_EQ(CloseHandle(closed), 1);
  const ScopedHandle reopened(Open("file.bin", kReadWrite, kShareBoth, kOpenExisting));
  ASSERT_NE(reopened.get(), closed) << "a handle value is never handed out twice";
  const HMODULE module = LoadLibraryA("kernel32.dll");
  const std::vector<HANDLE> foreign{nullptr, InvalidHandle(), closed, module, reinterpret_cast<HANDLE>(0x1234)};
  for (const HANDLE handle : foreign) {
    SCOPED_TRACE(handle);
    char buffer[4];
    DWORD count = kUnset;
    EXPECT_EQ(ReadFile(handle, buffer, sizeof buffer, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    count = kUnset;
    EXPECT_EQ(WriteFile(handle, "x", 1, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(FlushFileBuffers(handle), 0);
    DWORD high = kUnset;
    EXPECT_EQ(GetFileSize(handle, &high), kInvalidFileSize);
    EXPECT_EQ(CloseHandle(handle), 0);
  }
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "content");
  EXPECT_EQ(OpenHandleCount(), 1u);
}

}  // namespace
}  // namespace k32::linux_layer::testing
