// What real decoders, news servers and readers reject or misread, and the
// stable texts that warn of it. --usenet makes each an error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/reporting/console.h"

namespace yenc_cli {

// NNTP allows lines of at most 998 characters besides CR LF, and a line of
// yEnc text is one longer than its length when its last character is escaped.
inline constexpr std::int32_t kNntpLongestLine = 998;
// uudeview silently corrupts lines of this many characters and more.
inline constexpr std::int32_t kUudeviewLongestLine = 253;
// The digits of a CRC-32 written in full, leading zeros and all.
inline constexpr std::int32_t kCrcDigits = 8;
// SABnzbd's decoder refuses a part whose encoded text is larger.
inline constexpr std::int64_t kSabnzbdLargestPart = std::int64_t{10} << 20;

inline constexpr const char *kEmptySourceWarning =
    "the file is empty, and decoders reject its block of size=0 (uudeview writes nothing, SABnzbd and NZBGet fail "
    "the article)";
inline constexpr const char *kNonAsciiNameWarning =
    "the name holds bytes outside ASCII, which readers decode differently (NZBGet as Latin-1, SABnzbd as UTF-8 "
    "first)";

// The warning for lines of `lineLength` characters; none when they are safe.
std::optional<std::string> LineLengthWarning(std::int32_t lineLength);

// The warning for a part of `encodedBytes` of encoded text; none when it is
// not too large.
std::optional<std::string> PartSizeWarning(std::int64_t encodedBytes);

bool HoldsNonAscii(std::string_view name);

// What the decoder found of a block that passed its checks.
struct TextFacts {
  double declaredSize;
  double longestLine;
  std::int64_t textBytes;
  std::int32_t crcDigits;  // 0: no CRC field
};

// What -t warns of in such a block: a size of 0, a CRC of fewer than 8
// digits, lines longer than NNTP allows, a part larger than SABnzbd takes.
std::vector<std::string> TextWarnings(const TextFacts &facts);

// A warning's text as the error that --usenet makes of it.
std::string AsUsenetError(std::string_view warning);

// Warns of a file's largest part when it is too large; with --usenet
// returns the error instead, for the file to fail with.
std::optional<std::string> CheckLargestPart(Console &console, std::string_view file, bool usenet,
                                            std::int64_t encodedBytes);

}  // namespace yenc_cli
