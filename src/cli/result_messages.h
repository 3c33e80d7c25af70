// The LastError codes of YEncEncoder in words. The class gives numbers only;
// the program is where they become text for people.
#pragma once

#include <cstdint>
#include <string>

namespace yenc_cli {

enum ResultCode : std::int32_t {
  kDone = 0,
  kLastReadFailed = 1,
  kNoSource = -1001,
  kSourceNotOpened = -1002,
  kNoDestination = -1003,
  kDestinationExists = -1007,
  kDestinationNotWritten = -1602,
  kNoStream = -1803,
  kRefusedByHost = -10100,
};

std::string DescribeResult(std::int32_t code);

}  // namespace yenc_cli
