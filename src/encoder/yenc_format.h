// The control lines of a yEnc block and the text of its numbers and CRC.
//
// Numbers and the CRC become text through the host's global methods, so that
// every number is the host's rendering of it. Where the host gives no usable
// text (no routine, no string, an empty one, or a CRC text that is not the
// CRC's 8 lowercase digits), the library writes the text itself: a field is
// never left empty or wrong.
#pragma once

#include <cstdint>

#include "host/host_string_access.h"

namespace yenc {

// The longest number text copied from the host; a longer one is not a number's
// decimal form, and the library writes the digits itself. This bounds every
// control line, so the output buffer can be sized before the lines are written.
inline constexpr std::int32_t kMaxNumberText = 24;

// Upper bounds of the control lines with a name of the given byte length.
inline constexpr std::int64_t kBeginLineFixedBound = 13 + 6 + 6 + 6 + 2 + 3 * kMaxNumberText;
inline constexpr std::int64_t kPartLineBound = 13 + 5 + 2 + 2 * kMaxNumberText;
inline constexpr std::int64_t kEndLineBound = 11 + 6 + 2 + 6 + 8 + 3 + 2 * kMaxNumberText;

// Each builder writes its line at `place`, CR LF included, and returns its
// length. The caller guarantees the room; nothing else is touched.
std::int32_t WriteBeginLine(std::int64_t partNumber, std::int32_t lineLength, std::int64_t size, HostString name,
                            char *place);
std::int32_t WritePartLine(std::int64_t begin, std::int64_t end, char *place);
std::int32_t WriteEndLine(std::int64_t size, std::uint32_t crc, std::int64_t partNumber, char *place);

// The host's decimal text of a number: Format(value, "#"). A new string for
// the caller to release, or none when the host has no Format.
HostString FormatDecimal(std::int64_t value);

}  // namespace yenc
