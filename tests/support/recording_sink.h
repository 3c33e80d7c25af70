// A sink that keeps every chunk it is handed, as the pass hands it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "encoder/sink.h"

namespace yenc::test {

class RecordingSink {
 public:
  Sink sink() { return Sink{&RecordingSink::Receive, this}; }

  const std::vector<std::string> &chunks() const { return chunks_; }
  std::string text() const;

  // Run during each call, after the chunk is taken (e.g. to overwrite the
  // length word or change LineLength, as a sink may).
  std::function<void(HostString buffer, std::size_t call)> during_call;

 private:
  static void Receive(void *context, HostString buffer);
  std::vector<std::string> chunks_;
};

}  // namespace yenc::test
