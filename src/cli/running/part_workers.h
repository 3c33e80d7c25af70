// The chosen parts of one file, shared out among several YEncEncoder objects
// at once: each object begins the file itself and seeks to each part it
// takes, the next of the list, so that every part's text is exactly what the
// job from its start gives for it, whichever object encodes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// The part that failed first in the list: why in words, or else the class's code.
struct PartFailure {
  std::int64_t number;
  std::int32_t code;
  std::string problem;
};

// Encodes one part with an object positioned at it: empty when it went well,
// else why not; kClassFailure when the class's LastError tells why.
inline constexpr const char *kClassFailure = "the class failed";
using EncodeOnePart = std::function<std::string(emulated_host::YEncEncoderObject &encoder, const PartToEncode &part)>;

// Runs `encode` for every part of `parts`, on the file's own thread and on
// the workers it can take from context.workers; after a failure no part after
// it is begun, and `stopping` is called once so that parts under way can be
// ended. The failure returned is the first in the list.
// In order, the workers take the parts of the list one after another from a
// shared counter, so that the parts near the next to go out are under way
// (parts of less than 64 KiB are all encoded on the file's own thread);
// else each takes a run of neighbouring parts, which it reads on from one to
// the next without seeking. The file's own thread shows its
// progress as job `job`, the others under numbers above any file's.
std::optional<PartFailure> EncodePartsAtOnce(const FilePlan &plan, EncodingContext &context, const PartList &parts,
                                             std::size_t job, bool inOrder, const EncodeOnePart &encode,
                                             const std::function<void()> &stopping);

}  // namespace yenc_cli
