// Throughput of every decoding loop this processor supports, beside memcpy of
// the decoded bytes, on the data of yenc_kernel_bench encoded as the encoder
// writes it (LineLength 128, CR LF), in a buffer of as many MiB as the first
// argument (default 1: in the caches; 64 and more: in memory). The loop reads
// the text 65,536 bytes at a time, as a decoder reads a file or a socket, and
// writes all the bytes into one buffer. Prints one line per measurement:
//   <work>,<variant>,<data>,<MB/s>
// where work is memcpy or decode. MB/s counts decoded bytes, as
// peer_sabyenc.py's decode rows do.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_rounds.h"
#include "kernels/byte_loop.h"
#include "kernels/decode_loop_kernels.h"

namespace yenc {
namespace {

constexpr std::size_t kTextRead = 65536;

struct Text {
  std::vector<std::uint8_t> bytes;
  static void Append(void *context, const char *text, std::int32_t length) {
    auto &self = *static_cast<Text *>(context);
    self.bytes.insert(self.bytes.end(), text, text + length);
  }
};

// The data lines of one block of `data`, each ended by CR LF.
std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t> &data) {
  Text text;
  std::vector<char> pending(2 * kFlushThreshold);
  const std::int32_t lineLength = 128;
  ByteLoopOutput out{pending.data(), 0, 0, &lineLength, 0, {&Text::Append, &text}};
  ByteLoopPortable(out, data.data(), data.size());
  if (out.lineCount > 0) {
    out.text[out.pending++] = '\r';
    out.text[out.pending++] = '\n';
  }
  Flush(out);
  return text.bytes;
}

volatile std::uint32_t gSink;

void Run(std::size_t size) {
  const std::vector<bench::Data> all = bench::MakeData(size);
  std::vector<std::vector<std::uint8_t>> texts;
  for (const bench::Data &data : all) texts.push_back(Encode(data.bytes));
  std::vector<std::uint8_t> decoded(size + kDecodeSlack);
  std::vector<bench::Measurement> measurements;
  for (const bench::Data &data : all) {
    measurements.push_back({"memcpy", "libc", data.name, [&] {
                              std::memcpy(decoded.data(), data.bytes.data(), size);
                              gSink = decoded[size / 2];
                            }});
  }
  for (const DecodeLoopKernel &loop : AvailableDecodeLoops()) {
    for (std::size_t d = 0; d < all.size(); ++d) {
      measurements.push_back({"decode", std::string(loop.name), all[d].name, [&, d] {
                                const std::vector<std::uint8_t> &text = texts[d];
                                DecodeState state;
                                std::size_t written = 0;
                                for (std::size_t at = 0; at < text.size(); at += kTextRead) {
                                  const std::size_t length = std::min(kTextRead, text.size() - at);
                                  written +=
                                      loop.routine(state, text.data() + at, length, decoded.data() + written).written;
                                }
                                if (written != size) std::abort();
                                gSink = state.crc;
                              }});
    }
  }
  bench::MeasureAndPrint(measurements, size);
}

}  // namespace
}  // namespace yenc

int main(int argc, char **argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1;
  if (mebibytes < 1) {
    std::fprintf(stderr, "usage: yenc_decode_bench [buffer size in MiB, at least 1]\n");
    return 2;
  }
  yenc::Run(static_cast<std::size_t>(mebibytes) << 20);
  return 0;
}
