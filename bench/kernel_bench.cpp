// Throughput of every kernel variant this processor supports, beside memcpy
// of the same buffer, whose size in MiB is the first argument (default 1: in
// the caches; 64 and more: in memory). A second argument, a variant's name,
// keeps the byte loops and CRCs to that one, beside memcpy, for quicker
// comparisons; a comma-separated list of names keeps them to those.
// Prints one line per measurement:
//   <work>,<variant>,<data>,<MB/s>
// where work is memcpy, crc32, pass (what a pass does with each 8,192-byte
// read: the byte loop, which encodes it into a sink that discards and adds it
// to the CRC), pass+copy (the same into a sink that copies every chunk into
// blocks of 1 MiB) or pass+keep (into one that copies the whole text to
// memory), with LineLength 128. MB/s counts source bytes. Then, where both
// variants ran, the ratios of the widest kernels to the ones they follow, from
// the same rounds:
//   ratio,<work> <variant>/<variant>,<data>,<ratio>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench_rounds.h"
#include "encoder/encoding_passes.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32_kernels.h"

namespace yenc {
namespace {

using bench::Data;
using bench::Measurement;

void Discard(void *, const char *, std::int32_t) {}

// Copies every chunk to memory behind the chunks before it, as a sink that
// gathers the text does, and starts afresh at the start of its memory when
// the next chunk would not fit, as a sink that hands on full blocks does.
struct Copy {
  std::vector<char> memory;
  std::size_t used = 0;

  explicit Copy(std::size_t capacity) : memory(capacity) {}

  static void Append(void *context, const char *text, std::int32_t length) {
    auto &self = *static_cast<Copy *>(context);
    const auto count = static_cast<std::size_t>(length);
    if (self.used + count > self.memory.size()) self.used = 0;
    std::memcpy(self.memory.data() + self.used, text, count);
    self.used += count;
  }
};

// An output buffer of the passes' size, whose text starts one byte into the
// allocation, as a host string's does.
struct Output {
  std::vector<char> storage = std::vector<char>(kOutputBufferSize + 1);
  std::int32_t lineLength = 128;
  ByteLoopOutput out;

  explicit Output(TextFlush flush) : out{storage.data() + 1, 0, 0, &lineLength, 0, flush} {}
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
};

volatile std::uint32_t gSink;

// The ratio of each AVX-512 kernel to the AVX2 one it follows, on every data
// both ran on.
void PrintRatios(const std::vector<Measurement> &measurements) {
  const struct {
    const char *work, *faster, *slower;
  } kPairs[] = {{"pass", "avx512+vpclmul", "avx2+vpclmul"}, {"crc32", "vpclmul512", "vpclmul"}};
  for (const auto &pair : kPairs) {
    for (const Measurement &faster : measurements) {
      if (faster.work != pair.work || faster.variant != pair.faster) continue;
      for (const Measurement &slower : measurements) {
        if (slower.work == pair.work && slower.variant == pair.slower && slower.data == faster.data) {
          std::printf("ratio,%s %s/%s,%s,%.2f\n", pair.work, pair.faster, pair.slower, faster.data.c_str(),
                      faster.best / slower.best);
        }
      }
    }
  }
}

void Run(std::size_t size, const std::string &only) {
  const std::vector<Data> all = bench::MakeData(size);
  std::vector<std::uint8_t> copy(size);
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<Measurement> measurements;
  for (const Data &data : all) {
    measurements.push_back({"memcpy", "libc", data.name, [&] {
                              std::memcpy(copy.data(), data.bytes.data(), size);
                              gSink = copy[size / 2];
                            }});
  }
  for (const Crc32Kernel &crc : AvailableCrc32s()) {
    if (!only.empty() && !NameListed(only, crc.name)) continue;
    const Data &data = all.front();
    measurements.push_back({"crc32", std::string(crc.name), data.name, [&] {
                              std::uint32_t value = 0;
                              for (std::size_t at = 0; at < size; at += kReadBlockSize) {
                                value = crc.routine(value, data.bytes.data() + at, kReadBlockSize);
                              }
                              gSink = value;
                            }});
  }
  // Blocks of 1 MiB, as yenc gathers its standard output and the Linux layer
  // its writes: the memory stays in the caches. The whole text of a pass, as
  // a script that keeps it does: every chunk goes to memory not written since
  // the pass before. Each measurement starts at the start of its memory.
  Copy blocks(std::size_t{1} << 20);
  Copy whole(2 * size + size / 16 + 2 * kOutputBufferSize);
  const struct {
    const char *work;
    TextFlush flush;
  } kSinks[] = {{"pass", {&Discard, nullptr}},
                {"pass+copy", {&Copy::Append, &blocks}},
                {"pass+keep", {&Copy::Append, &whole}}};
  for (const auto &sink : kSinks) {
    for (const ByteLoopKernel &loop : AvailableByteLoops()) {
      if (!only.empty() && !NameListed(only, loop.name)) continue;
      for (const Data &data : all) {
        ByteLoopOutput &out = outputs.emplace_back(std::make_unique<Output>(sink.flush))->out;
        measurements.push_back({sink.work, std::string(loop.name), data.name, [&] {
                                  blocks.used = 0;
                                  whole.used = 0;
                                  for (std::size_t at = 0; at < size; at += kReadBlockSize) {
                                    loop.routine(out, data.bytes.data() + at, kReadBlockSize);
                                  }
                                  gSink = out.crc;
                                }});
      }
    }
  }
  bench::MeasureAndPrint(measurements, size);
  PrintRatios(measurements);
}

}  // namespace
}  // namespace yenc

int main(int argc, char **argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1;
  if (mebibytes < 1) {
    std::fprintf(stderr, "usage: yenc_kernel_bench [buffer size in MiB, at least 1] [variant[,variant]...]\n");
    return 2;
  }
  yenc::Run(static_cast<std::size_t>(mebibytes) << 20, argc > 2 ? argv[2] : "");
  return 0;
}
