// Every byte loop and CRC variant this processor supports against the
// portable references, and the portable byte loop against the plain model, on
// the fuzzer's input: the byte loops' text, flushes and CRC, the CRCs' values.
// Deviations are not tolerated.
//
// Input: a line length selector, two bytes of control-line length, a count of
// read splits and their places, a count of LineLength changes made at
// flushes and their selectors, four bytes of running CRC, then the data. With
// the top bit of the split count set, the data is read as the passes read it,
// 8,192 bytes at a time; inputs need several such reads to carry a kernel's
// state across them (scripts/fuzz.sh raises the length limit for that).

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_loop_model.h"
#include "byte_loop_transcript.h"
#include "fuzz_input.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32.h"
#include "kernels/crc32_kernels.h"

namespace {

constexpr std::size_t kReadBlockSize = 8192;

std::int32_t LineLength(std::uint8_t selector) {
  constexpr std::int32_t kSpecial[] = {0,  -1, INT32_MIN, INT32_MAX, 127, 128, 129, 997,
                                       16, 31, 32,        33,        63,  64,  65,  200};
  return selector < 0xF0 ? 1 + selector : kSpecial[selector - 0xF0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace yenc;
  using fuzz::Deviation;
  fuzz::Input input{data, size};
  test::LoopScenario scenario;
  scenario.lineLength = LineLength(input.Byte());
  scenario.startPending = static_cast<std::int32_t>((input.Byte() | input.Byte() << 8) % 12001);
  const std::uint8_t splitSelector = input.Byte();
  const bool passReads = (splitSelector & 0x80) != 0;
  std::vector<std::size_t> splits(splitSelector % 8);
  for (auto &split : splits) split = static_cast<std::size_t>(input.Byte() | input.Byte() << 8);
  scenario.lineLengthAtFlush.resize(input.Byte() % 4);
  for (auto &lineLength : scenario.lineLengthAtFlush) lineLength = LineLength(input.Byte());
  std::uint32_t running = 0;
  for (int i = 0; i < 4; ++i) running = running << 8 | input.Byte();

  // Exactly sized copies, so that a read or write past either end is caught.
  const std::vector<std::uint8_t> source(input.at, input.at + input.left);
  if (passReads) {
    // A last read of fewer bytes, or of none when the data fills its reads.
    std::size_t left = source.size();
    for (; left >= kReadBlockSize; left -= kReadBlockSize) scenario.reads.push_back(kReadBlockSize);
    scenario.reads.push_back(left);
  } else {
    std::size_t placed = 0;
    for (const std::size_t split : splits) {
      const std::size_t read = std::min(split, source.size() - placed);
      scenario.reads.push_back(read);
      placed += read;
    }
    scenario.reads.push_back(source.size() - placed);
  }

  scenario.startCrc = running;

  std::vector<char> text(test::OutputRoom(scenario.startPending));
  const test::Transcript expected = test::RunScenario(&ByteLoopPortable, source.data(), scenario, text.data());
  const std::string fromModel =
      test::FirstDifference(test::RunScenario(&test::ByteLoopModel, source.data(), scenario, text.data()), expected);
  if (!fromModel.empty()) Deviation("byte loop", "portable", fromModel);
  if (expected.crc != test::CrcAfterReads(running, source.data(), source.size())) {
    Deviation("byte loop", "portable", "a different CRC");
  }
  for (const ByteLoopKernel &kernel : AvailableByteLoops()) {
    const std::string difference =
        test::FirstDifference(expected, test::RunScenario(kernel.routine, source.data(), scenario, text.data()));
    if (!difference.empty()) Deviation("byte loop", kernel.name, difference);
  }

  const auto length = static_cast<std::uint32_t>(source.size());
  const std::uint32_t expectedCrc = Crc32UpdatePortable(running, source.data(), length);
  const std::uint32_t split = splits.empty() ? 0 : static_cast<std::uint32_t>(splits.front() % (length + 1));
  for (const Crc32Kernel &kernel : AvailableCrc32s()) {
    const std::uint32_t whole = kernel.routine(running, source.data(), length);
    const std::uint32_t joined =
        kernel.routine(kernel.routine(running, source.data(), split), source.data() + split, length - split);
    if (whole != expectedCrc || joined != expectedCrc) Deviation("CRC-32", kernel.name, "a different value");
  }
  return 0;
}
