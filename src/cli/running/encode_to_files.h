// One file encoded into new files by one YEncEncoder object: EncodeToFile for
// a whole file, BeginMultiPart and EncodePartToFile for a set of parts.
//
// The set is written into the run's staging folder and moves to its final
// names only once every file of it is written and flushed and the source is
// still as it was looked at (see set_placement.h), so that a final name never
// holds a file that is not complete, and nothing the run did not make is ever
// removed. A set is refused before its first part when any of its names
// exists; with --force such a file is replaced once the new set is complete,
// unless it is a folder or a source of the run. When a part fails, or the
// source changed, the set's files are removed from the staging folder.
#pragma once

#include <cstddef>

#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"

namespace yenc_cli {

// `job` is the file's place on the command line.
FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context, std::size_t job);

}  // namespace yenc_cli
