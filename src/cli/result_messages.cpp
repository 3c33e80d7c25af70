/*
 * Maps a result code to a short phrase with no capital or full stop, so that a caller can add a
 * path or reason.
 */
#include "cli/result_messages.h"

namespace yenc_cli {

std::string DescribeResult(std::int32_t code) {
  switch (code) {
    case kDone: return "done";
    case kLastReadFailed: return "the last read of the source failed, so the encoded text lacks data";
    case kNoSource: return "no source given";
    case kSourceNotOpened: return "source cannot be opened";
    case kNoDestination: return "no destination given";
    case kDestinationExists: return "destination exists";
    case kDestinationNotWritten: return "destination cannot be written";
    case kNoStream: return "no stream given";
    case kRefusedByHost: return "the host refused the operation";
    // The parameter is a plain integer, so a code outside the enum ends here and keeps its number.
    default: return "unknown result " + std::to_string(code);
  }
}

}  // namespace yenc_cli
