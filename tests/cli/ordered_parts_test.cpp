#include "cli/running/ordered_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace yenc_cli {
namespace {

// The text of part `part`, chunk by chunk: "<part>:<chunk>;" repeated.
std::string Chunk(std::int64_t part, int chunk) { return std::to_string(part) + ":" + std::to_string(chunk) + ";"; }

std::string Expected(std::int64_t first, std::int64_t parts, int chunks) {
  std::string text;
  for (std::int64_t part = first; part < first + parts; ++part) {
    for (int chunk = 0; chunk < chunks; ++chunk) text += Chunk(part, chunk);
  }
  return text;
}

struct Case {
  const char *name;
  unsigned workers;
  std::int64_t parts;
  int chunks;
  std::size_t bound;  // smaller than a part's text makes workers wait; 0 gathers nothing
  bool slowOutput;    // gathered text takes long to go out, while later parts end
};

class OrderedPartsTest : public testing::TestWithParam<Case> {};

// Workers take the parts in turn from a shared counter, as yenc's jobs do,
// and the text comes out in part order whatever the bound, from one worker
// at a time.
TEST_P(OrderedPartsTest, PutsOutEveryPartInOrder) {
  const Case &c = GetParam();
  const std::int64_t first = 3;
  std::string out;
  std::atomic<int> writing{0};
  OrderedParts relay(first, c.bound, c.bound * c.workers, [&](std::string_view text) {
    EXPECT_EQ(++writing, 1);
    if (c.slowOutput && text.size() > 16) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    out.append(text);
    --writing;
  });
  std::atomic<std::int64_t> next{first};
  {
    std::vector<std::jthread> workers;
    for (unsigned worker = 0; worker < c.workers; ++worker) {
      workers.emplace_back([&] {
        for (std::int64_t part = next++; part < first + c.parts; part = next++) {
          OrderedParts::Writer writer(relay, part);
          for (int chunk = 0; chunk < c.chunks; ++chunk) ASSERT_TRUE(writer.Write(Chunk(part, chunk)));
          // As an encoder does between its last chunk and its return.
          if (c.slowOutput) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          writer.Finish();
        }
      });
    }
  }
  EXPECT_EQ(out, Expected(first, c.parts, c.chunks));
}

INSTANTIATE_TEST_SUITE_P(Relays, OrderedPartsTest,
                         testing::Values(Case{"OneWorker", 1, 20, 5, 64, false},
                                         Case{"GatheredWhole", 8, 200, 5, 1 << 20, false},
                                         Case{"EndingWhileTheirTextGoesOut", 8, 100, 5, 1 << 20, true},
                                         Case{"WaitingOnTheBound", 8, 200, 50, 40, false},
                                         Case{"NothingGathered", 4, 100, 10, 0, false}),
                         [](const testing::TestParamInfo<Case> &relay) { return std::string(relay.param.name); });

// Texts handed over up to the bound do not stop the workers of later parts
// from gathering their share: a part that ends while the texts handed over
// leave no room for it waits for room, or its turn, only at its end.
TEST(OrderedPartsBound, LaterPartsGoOnGatheringWhileTheHandedTextIsAtTheBound) {
  std::string out;
  OrderedParts relay(1, 64, 8, [&](std::string_view text) { out.append(text); });
  OrderedParts::Writer first(relay, 1);
  {
    OrderedParts::Writer second(relay, 2);
    ASSERT_TRUE(second.Write("two;"));
    second.Finish();
  }
  std::jthread third([&] {
    OrderedParts::Writer writer(relay, 3);
    EXPECT_TRUE(writer.Write("three"));
    writer.Finish();  // 4 + 5 bytes: more than the bound, so it waits
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // part 3 ends first
  std::atomic<bool> fourthGathered{false};
  std::jthread fourth([&] {
    OrderedParts::Writer writer(relay, 4);
    EXPECT_TRUE(writer.Write("four;"));
    fourthGathered = true;
    writer.Finish();
  });
  for (int wait = 0; wait < 2000 && !fourthGathered; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(fourthGathered) << "part 4 waited for its turn at its first write";
  ASSERT_TRUE(first.Write("one;"));
  first.Finish();
  third.join();
  fourth.join();
  EXPECT_EQ(out, "one;two;threefour;");
}

TEST(OrderedPartsAbandon, WakesWaitingWorkersAndPutsOutNothingMore) {
  std::string out;
  OrderedParts relay(1, 4, 4, [&](std::string_view text) { out.append(text); });
  OrderedParts::Writer first(relay, 1);
  std::jthread later([&] {
    OrderedParts::Writer second(relay, 2);
    EXPECT_FALSE(second.Write("part two, longer than the share"));
  });
  ASSERT_TRUE(first.Write("one;"));
  relay.Abandon();
  later.join();
  EXPECT_FALSE(first.Write("more"));
  first.Finish();
  EXPECT_TRUE(relay.Abandoned());
  EXPECT_EQ(out, "one;");
}

}  // namespace
}  // namespace yenc_cli
