// One file encoded into new files by one YEncEncoder object: EncodeToFile for
// a whole file, BeginMultiPart and EncodePartToFile for a set of parts.
//
// Nothing is overwritten: a set is refused before its first part when any of
// its names exists, or with --force those files are removed first and the new
// ones still created new. When a part or a whole file fails after its
// destination was created, or the source changed while it was encoded, every
// file of that file's set that this call created is removed, so that nothing
// is left that looks complete. Until its set is complete, each file is listed
// as incomplete, for an interrupted run to remove.
#pragma once

#include <cstddef>

#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"

namespace yenc_cli {

// `job` is the file's place on the command line.
FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context, std::size_t job);

}  // namespace yenc_cli
