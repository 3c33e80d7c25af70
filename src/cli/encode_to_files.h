// One file encoded into new files by one YEncEncoder object: EncodeToFile for
// a whole file, BeginMultiPart and EncodePartToFile for a set of parts.
//
// Nothing is overwritten: a set is refused before its first part when any of
// its names exists. When a part or a whole file fails after its destination
// was created, every file of that file's set that this call created is
// removed, so that nothing is left that looks complete.
#pragma once

#include "cli/encoding_context.h"
#include "cli/file_plan.h"

namespace yenc_cli {

FileOutcome EncodeToFiles(const FilePlan &plan, EncodingContext &context);

}  // namespace yenc_cli
