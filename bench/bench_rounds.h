// What the kernel benchmarks share: the data they measure on, and the rounds
// of measurements.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace yenc::bench {

constexpr double kSecondsPerRound = 0.05;
constexpr int kRounds = 10;

struct Data {
  const char *name;
  std::vector<std::uint8_t> bytes;
};

// xorshift32 from 1, so that peers run from a script can make the same bytes:
// random takes each state's low byte, escapes the escaped source byte that
// the state picks modulo 6.
inline std::vector<Data> MakeData(std::size_t size) {
  constexpr std::uint8_t kEscapedSources[] = {0xD6, 0xDF, 0xE0, 0xE3, 0x04, 0x13};
  std::vector<std::uint8_t> any(size), escapes(size);
  std::uint32_t state = 1;
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    any[i] = static_cast<std::uint8_t>(state);
    escapes[i] = kEscapedSources[state % 6];
  }
  return {{"random", any}, {"zeros", std::vector<std::uint8_t>(size)}, {"escapes", escapes}};
}

// A measurement: one pass of `work` over the buffer, repeated for a while in
// each of several rounds; the best round counts. Rounds of all measurements
// are interleaved, so that a slow moment of a shared machine does not fall on
// one measurement alone. Each prints as <work>,<variant>,<data>,<MB/s>.
struct Measurement {
  std::string work, variant, data;
  std::function<void()> run;
  double best = 0;
};

inline void MeasureAndPrint(std::vector<Measurement> &measurements, std::size_t size) {
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < kRounds; ++round) {
    for (Measurement &m : measurements) {
      std::size_t passes = 0;
      const Clock::time_point start = Clock::now();
      double seconds = 0;
      do {
        m.run();
        ++passes;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
      } while (seconds < kSecondsPerRound);
      m.best = std::max(m.best, static_cast<double>(passes * size) / seconds / 1e6);
    }
  }
  for (const Measurement &m : measurements) {
    std::printf("%s,%s,%s,%.0f\n", m.work.c_str(), m.variant.c_str(), m.data.c_str(), m.best);
  }
}

}  // namespace yenc::bench
