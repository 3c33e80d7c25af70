// Why an operation failed, in words: the class's LastError code, the
// destination it concerns, and where the system can tell, the system's own
// reason, found by asking it again (the class gives nothing but the code).
#pragma once

#include <cstdint>
#include <string>

namespace yenc_cli {

// The system's words for an errno value, e.g. "No space left on device".
std::string SystemReason(int error);

// A source that is not what it was when yenc looked at it, after its encoding.
inline constexpr const char *kSourceChanged = "the file changed while it was being encoded";

// --parts names a part that a file of `parts` parts lacks.
std::string PartsBeyondSet(std::int64_t parts);

// E.g. "source cannot be opened: Permission denied", or "destination cannot
// be written (out/a.bin.yenc): No space left on device". `destination` is
// empty for standard output; `writtenAt` is where the class wrote its text,
// when that is not the destination itself.
std::string DescribeFailure(std::int32_t code, const std::string &source, const std::string &destination,
                            const std::string &writtenAt = "");

// For a read that came short of a file that has not changed: "the file holds
// 23 bytes, fewer than its size of 4096 ..." when it does (as files of /sys
// do); empty when it holds its size or cannot be read.
std::string FewerBytesThanSize(const std::string &path, const std::string &label, std::int64_t size);

}  // namespace yenc_cli
