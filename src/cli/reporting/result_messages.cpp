#include "cli/reporting/result_messages.h"

namespace yenc_cli {

std::string DescribeResult(std::int32_t code) {
  switch (code) {
    case yenc::kResultOk: return "done";
    case yenc::kResultLastReadFailed: return "a read of the source failed, so the encoded text lacks data";
    case yenc::kResultSourceNil: return "no source given";
    case yenc::kResultOpenFailed: return "source cannot be opened";
    case yenc::kResultDestinationNil: return "no destination given";
    case yenc::kResultDestinationExists: return "destination exists";
    case yenc::kResultDestinationNotWritten: return "destination cannot be written";
    case yenc::kResultStreamNil: return "no stream given";
    case yenc::kResultRefused: return "the host refused the operation";
    default: return "unknown result " + std::to_string(code);
  }
}

}  // namespace yenc_cli
