// Many files at once through the plugin, loaded by the emulated host as the IDE
// loads it: each file on a thread and a YEncEncoder object of its own,
// encoded whole (EncodeToStream) into a stream that discards the text, as
// yenc -c writes to /dev/null. The files are in the page cache, so only the
// processors and memory set the pace, and the jobs should scale with the
// threads until memory bandwidth is reached. Prints MB/s of source bytes with
// one thread and with one thread per file, medians of the rounds, and their ratio.
//
//   yenc_file_bench PLUGIN ROUNDS FILE...
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "emulated_host/host.h"
#include "emulated_host/loaded_plugin.h"
#include "emulated_host/yenc_encoder_object.h"

namespace {

using Clock = std::chrono::steady_clock;

// Encodes every file, `threads` at a time; the seconds it took, or a negative number when a job failed.
double EncodeAll(emulated_host::Host &host, const emulated_host::RegisteredClass &yencClass,
                 const std::vector<std::string> &files, unsigned threads) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    emulated_host::YEncEncoderObject encoder(host, yencClass);
    for (std::size_t file = next++; file < files.size(); file = next++) {
      auto source = host.NewFolderItem(files[file]);
      auto stream = host.NewStreamWriter([](std::string_view) {});
      if (!encoder.EncodeToStream(source.Object(), stream.Object()) || encoder.LastError() != 0) failed = true;
    }
  };
  const auto start = Clock::now();
  {
    std::vector<std::jthread> pool;
    for (unsigned thread = 0; thread < threads; ++thread) pool.emplace_back(work);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return failed ? -1 : seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s PLUGIN ROUNDS FILE...\n", argv[0]);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[2]));
  const std::vector<std::string> files(argv + 3, argv + argc);
  double bytes = 0;
  for (const std::string &file : files) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
      std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
      return 1;
    }
    bytes += static_cast<double>(status.st_size);
    std::ifstream warm(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    while (warm.read(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

  emulated_host::Host host;
  emulated_host::LoadedPlugin plugin(host, argv[1]);
  const emulated_host::RegisteredClass &yencClass = plugin.Class("YEncEncoder");
  const auto many = static_cast<unsigned>(files.size());
  std::vector<double> alone;
  std::vector<double> together;
  // The two take turns, so that a slow moment of a shared machine falls on both.
  for (int round = 0; round < rounds; ++round) {
    alone.push_back(EncodeAll(host, yencClass, files, 1));
    together.push_back(EncodeAll(host, yencClass, files, many));
    if (alone.back() < 0 || together.back() < 0) {
      std::fprintf(stderr, "EncodeToStream failed\n");
      return 1;
    }
  }
  const double rateAlone = bytes / Median(alone) / 1e6;
  const double rateTogether = bytes / Median(together) / 1e6;
  std::printf("%zu files of %.0f MiB in all, EncodeToStream into a stream that discards, medians of %d rounds\n",
              files.size(), bytes / (1 << 20), rounds);
  std::printf("  1 thread                      %8.0f MB/s\n", rateAlone);
  std::printf("  %-2u threads, a file each       %8.0f MB/s  (%.2f times 1 thread)\n", many, rateTogether,
              rateTogether / rateAlone);
  return 0;
}
