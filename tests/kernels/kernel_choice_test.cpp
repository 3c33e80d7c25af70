// How a family picks its variant, and that the dispatchers run the one forced.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "byte_loop_transcript.h"
#include "kernels/byte_loop_kernels.h"
#include "kernels/crc32.h"
#include "kernels/crc32_kernels.h"
#include "kernels/decode_loop_kernels.h"
#include "test_data.h"

namespace yenc::test {
namespace {

TEST(KernelChoice, NamesAreWholeItemsOfTheList) {
  EXPECT_TRUE(NameListed("avx2", "avx2"));
  EXPECT_TRUE(NameListed("sse2,slice8", "slice8"));
  EXPECT_TRUE(NameListed("portable,", "portable"));
  EXPECT_FALSE(NameListed("avx2", "avx"));
  EXPECT_FALSE(NameListed("avx", "avx2"));
  EXPECT_FALSE(NameListed("sse2,slice8", "sse2,slice8,"));
  EXPECT_FALSE(NameListed("", "portable"));
}

int Best() { return 1; }
int Second() { return 2; }
int Reference() { return 3; }
using Choice = Kernel<int (*)()>;
constexpr Choice kFamily[] = {{"best", &Best, &AlwaysSupported},
                              {"second", &Second, &AlwaysSupported},
                              {"portable", &Reference, &AlwaysSupported}};

TEST(KernelChoice, TakesTheBestNamedOrTheBest) {
  const std::span<const Choice> family{kFamily};
  EXPECT_EQ(PickKernel(family, nullptr).routine(), 1);
  EXPECT_EQ(PickKernel(family, "second").routine(), 2);
  EXPECT_EQ(PickKernel(family, "portable,second").routine(), 2);
  EXPECT_EQ(PickKernel(family, "portable").routine(), 3);
  EXPECT_EQ(PickKernel(family, "pclmul").routine(), 1);
  EXPECT_EQ(PickKernel(family, "").routine(), 1);
}

TEST(KernelChoice, EveryFamilyEndsWithItsReference) {
  EXPECT_EQ(AvailableByteLoops().back().name, "portable");
  EXPECT_EQ(AvailableByteLoops().back().routine, &ByteLoopPortable);
  EXPECT_EQ(AvailableCrc32s().back().name, "portable");
  EXPECT_EQ(AvailableCrc32s().back().routine, &Crc32UpdatePortable);
  EXPECT_EQ(AvailableDecodeLoops().back().name, "portable");
  EXPECT_EQ(AvailableDecodeLoops().back().routine, &DecodeLoopPortable);
}

// The byte loops come best first, and those the processor has, by the
// compiler's own detection, are among them.
TEST(KernelChoice, ByteLoopsComeBestFirst) {
  const std::vector<std::string_view> ranking = {"avx512+vpclmul", "avx2+vpclmul", "avx2",    "ssse3+pclmul",
                                                 "ssse3",          "sse2",         "portable"};
  std::vector<std::string_view> names;
  for (const ByteLoopKernel &kernel : AvailableByteLoops()) names.push_back(kernel.name);
  std::vector<std::string_view> ranked;
  std::copy_if(ranking.begin(), ranking.end(), std::back_inserter(ranked),
               [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); });
  EXPECT_EQ(names, ranked);
#if defined(__i386__) || defined(__x86_64__)
  const bool ssse3 = __builtin_cpu_supports("ssse3") != 0;
  EXPECT_EQ(std::find(names.begin(), names.end(), "ssse3") != names.end(), ssse3);
  EXPECT_EQ(std::find(names.begin(), names.end(), "ssse3+pclmul") != names.end(),
            ssse3 && __builtin_cpu_supports("pclmul") != 0);
  EXPECT_EQ(std::find(names.begin(), names.end(), "sse2") != names.end(), __builtin_cpu_supports("sse2") != 0);
#endif
#if defined(__x86_64__)
  const bool avx512 = __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
                      __builtin_cpu_supports("avx512vl") != 0 && __builtin_cpu_supports("avx512vbmi") != 0 &&
                      __builtin_cpu_supports("avx512vbmi2") != 0 && __builtin_cpu_supports("bmi2") != 0;
  EXPECT_EQ(std::find(names.begin(), names.end(), "avx512+vpclmul") != names.end(),
            avx512 && __builtin_cpu_supports("vpclmulqdq") != 0);
#endif
}

// RunByteLoop, Crc32Update and RunDecodeLoop, forced to each variant in turn, give what the
// references give; names of no supported variant change nothing.
TEST(KernelChoice, DispatchersRunTheForcedVariant) {
  std::mt19937 random(3);
  const auto data = MakeBytes(Bytes::kRandom, 30000, random);
  const LoopScenario scenario{128, 0, RandomReads(data.size(), 8192, random), {}};
  std::vector<char> text(OutputRoom(0));
  const Transcript expected = RunScenario(&ByteLoopPortable, data.data(), scenario, text.data());
  const std::uint32_t expectedCrc = Crc32UpdatePortable(0, data.data(), 30000);

  EXPECT_FALSE(ForceByteLoop("no such kernel"));
  EXPECT_FALSE(ForceCrc32("no such kernel"));
  EXPECT_FALSE(ForceDecodeLoop("no such kernel"));
  for (const ByteLoopKernel &kernel : AvailableByteLoops()) {
    ASSERT_TRUE(ForceByteLoop(kernel.name));
    EXPECT_EQ(FirstDifference(expected, RunScenario(&RunByteLoop, data.data(), scenario, text.data())), "")
        << kernel.name;
  }
  for (const Crc32Kernel &kernel : AvailableCrc32s()) {
    ASSERT_TRUE(ForceCrc32(kernel.name));
    EXPECT_EQ(Crc32Update(0, data.data(), 30000), expectedCrc) << kernel.name;
  }
  // The encoded text decodes back to the data, whose CRC the loop keeps.
  std::string encoded;
  for (const std::string &chunk : expected.chunks) encoded += chunk;
  encoded += expected.pending;
  const auto *encodedBytes = reinterpret_cast<const std::uint8_t *>(encoded.data());
  std::vector<std::uint8_t> decoded(encoded.size() + kDecodeSlack);
  for (const DecodeLoopKernel &kernel : AvailableDecodeLoops()) {
    ASSERT_TRUE(ForceDecodeLoop(kernel.name));
    DecodeState state;
    const DecodeResult result = RunDecodeLoop(state, encodedBytes, encoded.size(), decoded.data());
    EXPECT_EQ(result.consumed, encoded.size()) << kernel.name;
    EXPECT_EQ(std::vector<std::uint8_t>(decoded.data(), decoded.data() + result.written), data) << kernel.name;
    EXPECT_EQ(state.crc, expectedCrc) << kernel.name;
  }
  ForceByteLoop(AvailableByteLoops().front().name);
  ForceCrc32(AvailableCrc32s().front().name);
  ForceDecodeLoop(AvailableDecodeLoops().front().name);
}

// Objects encode on several threads, and any of them may be the first to call
// a dispatcher (each test runs in a process of its own under CTest).
TEST(KernelChoice, ThreadsMayChooseAtOnce) {
  std::mt19937 random(5);
  const auto data = MakeBytes(Bytes::kRandom, 20000, random);
  const LoopScenario scenario{128, 0, RandomReads(data.size(), 8192, random), {}};
  std::vector<char> reference(OutputRoom(0));
  const Transcript expected = RunScenario(&ByteLoopPortable, data.data(), scenario, reference.data());
  const std::uint32_t expectedCrc = Crc32UpdatePortable(0, data.data(), 20000);

  constexpr std::size_t kThreads = 4;
  std::vector<std::vector<char>> texts(kThreads, std::vector<char>(OutputRoom(0)));
  std::vector<Transcript> transcripts(kThreads);
  std::vector<std::uint32_t> crcs(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      crcs[t] = Crc32Update(0, data.data(), 20000);
      transcripts[t] = RunScenario(&RunByteLoop, data.data(), scenario, texts[t].data());
    });
  }
  for (auto &thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    EXPECT_EQ(crcs[t], expectedCrc);
    EXPECT_EQ(FirstDifference(expected, transcripts[t]), "");
  }
}

}  // namespace
}  // namespace yenc::test
