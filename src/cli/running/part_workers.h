// The chosen parts of one file, shared out among several YEncEncoder objects
// at once: each object begins the file itself and seeks to each part it
// takes, the next of the list, so that every part's text is exactly what the
// job from its start gives for it, whichever object encodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "cli/options/part_list.h"
#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

struct PartToEncode {
  std::int64_t index;   // its place in the list, from 0
  std::int64_t number;  // its part number, from 1
  std::int64_t bytes;   // its source bytes
  std::int64_t bytesBefore;
};

// The part that failed first in the list, and the class's code for it.
struct PartFailure {
  std::int64_t index;
  std::int32_t code;
};

// Encodes one part with an object positioned at it; false when the class
// reports a failure (its LastError tells which).
using EncodeOnePart = std::function<bool(std::size_t worker, emulated_host::YEncEncoderObject &encoder,
                                         const PartToEncode &part)>;

// Runs `encode` for every part of `parts` on up to `workers` threads, in list
// order from a shared counter; after a failure no part is begun, and
// `stopping` is called once so that parts under way can be ended. Each
// worker's progress is shown under `firstJob` + its number.
std::optional<PartFailure> EncodePartsAtOnce(const FilePlan &plan, EncodingContext &context, const PartList &parts,
                                             unsigned workers, std::size_t firstJob, const EncodeOnePart &encode,
                                             const std::function<void()> &stopping);

}  // namespace yenc_cli
