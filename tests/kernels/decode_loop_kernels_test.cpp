// Every fast decoding loop against the portable reference: the same calls'
// results, the same bytes, the same state, wherever the text is cut, with the
// text and the output each ending at a guard page, and in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decode_run.h"
#include "decode_texts.h"
#include "guarded_memory.h"
#include "kernel_printing.h"
#include "kernels/decode_loop_kernels.h"

namespace yenc::test {
namespace {

constexpr std::size_t kMaxText = 200000;

std::vector<DecodeLoopKernel> FastDecodeLoops() {
  const auto all = AvailableDecodeLoops();
  return {all.begin(), all.end() - 1};
}

class DecodeLoopKernelTest : public testing::TestWithParam<DecodeLoopKernel> {
 protected:
  // Runs the reference and the kernel over the same pieces, from the same
  // state, both into output room that ends at a guard page, and in place.
  std::string CompareWithReference(const std::string &text, const DecodeState &start,
                                   const std::vector<std::size_t> &cuts) {
    std::uint8_t *placed = input_.End(text.size());
    std::copy(text.begin(), text.end(), placed);
    std::uint8_t *out = output_.End(text.size() + kDecodeSlack);
    const DecodeRun expected = RunInPieces(&DecodeLoopPortable, start, placed, text.size(), cuts, out);
    const DecodeRun actual = RunInPieces(GetParam().routine, start, placed, text.size(), cuts, out);
    std::string difference = FirstDifference(expected, actual);
    if (!difference.empty()) return difference;
    std::copy(text.begin(), text.end(), out);
    difference = FirstDifference(expected, RunInPieces(GetParam().routine, start, out, text.size(), cuts, out));
    return difference.empty() ? "" : "in place: " + difference;
  }

  DecodeState AnyStart(bool raw) {
    DecodeState start;
    start.raw = raw;
    start.crc = static_cast<std::uint32_t>(random_());
    start.column = random_() % 3 == 0 ? 0 : random_() % 5000;
    start.longestLine = start.column + random_() % 200;
    return start;
  }

  std::mt19937 random_{11};

 private:
  GuardedMemory input_{kMaxText};
  GuardedMemory output_{kMaxText + kDecodeSlack};
};

// Small texts of every kind cut once at every place, from every position a
// text may leave, raw and not.
TEST_P(DecodeLoopKernelTest, MatchesReferenceCutAnywhere) {
  const char *const kLeads[] = {"", "k=", "k\n=", "k\n.", "k\n"};
  for (const TextKind &kind : kTextKinds) {
    for (const bool raw : {false, true}) {
      for (const char *lead : kLeads) {
        const std::string text = lead + MakeText(kind, 300, random_);
        const DecodeState start = AnyStart(raw);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
          ASSERT_EQ(CompareWithReference(text, start, {cut}), "")
              << kind.what << (raw ? ", raw" : "") << ", after \"" << lead << "\", cut at " << cut;
        }
      }
    }
  }
}

// Large texts cut at random places, into pieces of every size.
TEST_P(DecodeLoopKernelTest, MatchesReferenceOnLargeTexts) {
  for (int round = 0; round < 60; ++round) {
    const TextKind &kind = kTextKinds[random_() % std::size(kTextKinds)];
    const bool raw = random_() % 2 == 0;
    const std::string text = MakeText(kind, random_() % kMaxText, random_);
    std::vector<std::size_t> cuts;
    const std::size_t largest = random_() % 2 == 0 ? 70000 : 1 + random_() % 300;
    for (std::size_t at = random_() % largest; at < text.size(); at += 1 + random_() % largest) cuts.push_back(at);
    ASSERT_EQ(CompareWithReference(text, AnyStart(raw), cuts), "")
        << "round " << round << ", " << kind.what << (raw ? ", raw" : "") << ", " << text.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, DecodeLoopKernelTest, testing::ValuesIn(FastDecodeLoops()),
                         [](const auto &kernel) { return TestNameOf(kernel.param); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DecodeLoopKernelTest);

}  // namespace
}  // namespace yenc::test
