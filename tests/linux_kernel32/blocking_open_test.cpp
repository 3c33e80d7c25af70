#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "layer_fixture.h"

namespace k32::linux_layer::testing {
namespace {

// An open of a FIFO without a writer blocks in open(2) until one comes. Other
// handles go on meanwhile: opens, reads, writes, size reads, flushes and closes.
TEST_F(LayerTest, AnOpenThatBlocksHoldsUpNoOtherHandle) {
  const std::string fifo = PathOf("fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteContent(PathOf("source.bin"), "source bytes");
  std::thread blocked([&] {
    const HANDLE reader = CreateFileA(fifo.c_str(), kGenericRead, kFileShareRead, nullptr, kOpenExisting, 0, nullptr);
    EXPECT_NE(reader, InvalidHandle());
    CloseHandle(reader);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into its open(2)

  auto others = std::async(std::launch::async, [&] {
    const ScopedHandle source(Open("source.bin", kGenericRead, kFileShareRead, kOpenExisting));
    const ScopedHandle destination(Open("destination.bin", kGenericWrite, 0, kCreateNew));
    char buffer[32];
    DWORD read = 0;
    DWORD written = 0;
    return source.valid() && destination.valid() && GetFileSize(source.get(), nullptr) == 12 &&
           ReadFile(source.get(), buffer, sizeof buffer, &read, nullptr) == 1 && read == 12 &&
           WriteFile(destination.get(), buffer, read, &written, nullptr) == 1 &&
           FlushFileBuffers(destination.get()) == 1;
  });
  const bool finished = others.wait_for(std::chrono::seconds(10)) == std::future_status::ready;

  // The writer's side lets the blocked open end, whatever happened above.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  blocked.join();
  ::close(writer);
  EXPECT_TRUE(finished) << "the other handles waited for the blocked open";
  EXPECT_TRUE(others.get());
  EXPECT_EQ(ReadContent(PathOf("destination.bin")), "source bytes");
}

}  // namespace
}  // namespace k32::linux_layer::testing
