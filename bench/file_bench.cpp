// Whole-file throughput: EncodeToFile of a file in the page cache, through the
// plugin loaded by the emulated host as the IDE loads it, beside a copy of the
// same file with 8,192-byte reads and writes (the I/O pattern of the passes).
// Both destinations are flushed before they are closed, as the passes flush
// theirs; the copy is also timed without the flush.
//
//   yenc_file_bench PLUGIN SIZE_MIB [FOLDER]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_encoder_object.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void MakeSource(const std::string &path, std::size_t bytes) {
  std::mt19937_64 random(1);
  std::vector<std::uint64_t> block(1 << 17);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (std::size_t done = 0; done < bytes; done += block.size() * 8) {
    for (auto &word : block) word = random();
    const std::size_t n = std::min(bytes - done, block.size() * 8);
    if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
  }
  ::close(fd);
}

// Reads the whole file once, so that both runs find it in the page cache.
void Warm(const std::string &path) {
  std::vector<char> buffer(1 << 20);
  const int fd = ::open(path.c_str(), O_RDONLY);
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
  ::close(fd);
}

double Copy(const std::string &from, const std::string &to, bool flush) {
  const auto start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  char block[8192];
  ssize_t n = 0;
  while ((n = ::read(in, block, sizeof block)) > 0) {
    if (::write(out, block, static_cast<std::size_t>(n)) != n) std::abort();
  }
  if (flush) ::fsync(out);
  ::close(out);
  ::close(in);
  return Seconds(start);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PLUGIN SIZE_MIB [FOLDER]\n", argv[0]);
    return 2;
  }
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
  const std::filesystem::path folder = argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "yenc-file-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string source = (folder / "source.bin").string();
  MakeSource(source, bytes);
  Warm(source);

  const double copyPlain = Copy(source, (folder / "copy-plain.bin").string(), false);
  std::filesystem::remove(folder / "copy-plain.bin");
  const double copyFlushed = Copy(source, (folder / "copy.bin").string(), true);
  std::filesystem::remove(folder / "copy.bin");

  double encode = 0;
  {
    emulated_host::Host host;
    emulated_host::LoadedPlugin plugin(host, argv[1]);
    emulated_host::YEncEncoderObject encoder(host, plugin.Class("YEncEncoder"));
    auto from = host.NewFolderItem(source);
    auto to = host.NewFolderItem(folder / "source.bin.yenc");
    const auto start = Clock::now();
    const bool ok = encoder.EncodeToFile(from.Object(), to.Object());
    encode = Seconds(start);
    if (!ok || encoder.LastError() != 0) {
      std::fprintf(stderr, "EncodeToFile failed: LastError %d\n", encoder.LastError());
      return 1;
    }
  }
  std::filesystem::remove_all(folder);

  const double mib = static_cast<double>(bytes) / (1 << 20);
  std::printf("file of %.0f MiB in the page cache\n", mib);
  std::printf("  copy, 8 KiB reads and writes          %8.0f MiB/s\n", mib / copyPlain);
  std::printf("  copy, 8 KiB reads and writes, flushed %8.0f MiB/s\n", mib / copyFlushed);
  std::printf("  EncodeToFile through the plugin       %8.0f MiB/s  (%.0f%% of the flushed copy, %.0f%% of the plain one)\n",
              mib / encode, 100 * copyFlushed / encode, 100 * copyPlain / encode);
  return 0;
}
