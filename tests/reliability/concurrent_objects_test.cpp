// Many YEncEncoder objects at work at once, one per thread, each with its own
// source and destinations: whole files and parts, to files and to streams.
// What each delivers must be what the same jobs deliver run one by one. The
// library takes no lock; its only shared state is start-up's and the kernel
// choice, so this is also the program ThreadSanitizer watches.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "emulated_host/handle_count.h"
#include "reliability/linked_plugin.h"
#include "support/temp_dir.h"

namespace yenc::test {
namespace {

constexpr int kWorkers = 16;

// Every answer and every text one worker's jobs gave, in order.
struct Delivered {
  std::vector<int> answers;  // each method's result, then LastError
  std::vector<std::string> texts;
  std::vector<std::vector<std::size_t>> streamChunks;

  bool operator==(const Delivered &) const = default;
};

class Worker {
 public:
  Worker(LinkedPluginHost &linked, const TempDir &dir, int index) : linked_(linked), dir_(dir), index_(index) {}

  // The jobs, with destination names marked by `run` so that runs do not meet.
  Delivered Run(const std::string &run) {
    emulated_host::Host &host = linked_.host();
    Delivered delivered;
    auto source = host.NewFolderItem(SourcePath());
    emulated_host::YEncEncoderObject encoder = linked_.NewEncoder();
    encoder.SetLineLength(61 + index_);
    const auto answer = [&](bool result) {
      delivered.answers.push_back(result ? 1 : 0);
      delivered.answers.push_back(encoder.LastError());
    };

    const auto wholeFile = host.NewFolderItem(Output(run, "whole"));
    answer(encoder.EncodeToFile(source.Object(), wholeFile.Object()));
    delivered.texts.push_back(ReadWholeFile(Output(run, "whole")));

    const auto wholeStream = host.NewStreamWriter();
    answer(encoder.EncodeToStream(source.Object(), wholeStream.Object()));
    Keep(delivered, *wholeStream);

    const std::int32_t partSize = 9'000 + 700 * index_;
    answer(encoder.BeginMultiPart(source.Object(), partSize));
    for (int part = 0; !encoder.PartsDone(); ++part) {
      const std::string name = "part" + std::to_string(part);
      const auto file = host.NewFolderItem(Output(run, name));
      answer(encoder.EncodePartToFile(file.Object()));
      delivered.texts.push_back(ReadWholeFile(Output(run, name)));
    }
    encoder.EndMultiPart();

    answer(encoder.BeginMultiPart(source.Object(), partSize));
    while (!encoder.PartsDone()) {
      const auto stream = host.NewStreamWriter();
      answer(encoder.EncodePartToStream(stream.Object()));
      Keep(delivered, *stream);
    }
    encoder.EndMultiPart();
    return delivered;
  }

  std::filesystem::path SourcePath() const { return dir_ / ("source-" + std::to_string(index_) + ".bin"); }

 private:
  std::filesystem::path Output(const std::string &run, const std::string &name) const {
    return dir_ / (run + "-" + std::to_string(index_) + "-" + name + ".txt");
  }

  static void Keep(Delivered &delivered, const emulated_host::StreamWriter &stream) {
    delivered.texts.push_back(stream.Data());
    delivered.streamChunks.push_back(stream.ChunkSizes());
  }

  LinkedPluginHost &linked_;
  const TempDir &dir_;
  int index_;
};

TEST(ConcurrentObjects, DeliverWhatTheSameJobsDeliverOneByOne) {
  TempDir dir;
  LinkedPluginHost linked;
  const std::size_t handles = emulated_host::OpenHandleCount();
  std::vector<Worker> workers;
  std::mt19937 random(11);
  for (int index = 0; index < kWorkers; ++index) {
    workers.emplace_back(linked, dir, index);
    std::string bytes(30'000 + 1'000 * static_cast<std::size_t>(index), '\0');
    for (char &c : bytes) c = static_cast<char>(random() & 0xFF);
    dir.Write(workers.back().SourcePath().filename().string(), bytes);
  }

  // Together first, so that the first calls, with their look-ups of host
  // routines and the choice of kernels, meet on several threads as well.
  std::vector<Delivered> together(kWorkers);
  {
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < workers.size(); ++index) {
      threads.emplace_back([&, index] { together[index] = workers[index].Run("together"); });
    }
    for (std::thread &thread : threads) thread.join();
  }
  std::vector<Delivered> alone;
  for (Worker &worker : workers) alone.push_back(worker.Run("alone"));

  for (std::size_t index = 0; index < workers.size(); ++index) {
    EXPECT_FALSE(alone[index].texts.empty());
    EXPECT_TRUE(together[index] == alone[index]) << "worker " << index << " delivered otherwise";
  }
  EXPECT_EQ(emulated_host::OpenHandleCount(), handles) << "a handle was left open";
  EXPECT_EQ(linked.host().ProblemReport(), "");
}

}  // namespace
}  // namespace yenc::test
