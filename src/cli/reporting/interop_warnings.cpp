/*
 * Compares line lengths, part sizes and CRC digits with the limits in the header and words a
 * warning for what exceeds them. The single checks return nullopt when there is nothing to say,
 * while TextWarnings gathers all that apply to one block. CheckLargestPart decides between the two
 * outcomes: it prints the warning, or returns it as an error for its caller to act on.
 */
#include "cli/reporting/interop_warnings.h"

#include "cli/reporting/units.h"

namespace yenc_cli {

std::optional<std::string> LineLengthWarning(std::int32_t lineLength) {
  const std::string lines = "lines of " + std::to_string(lineLength) + " characters ";
  // The stricter limit comes first, so one length gets one warning. 998 already warns here, since
  // an escape at the end makes 999; 997 gets the uudeview text, and 253 gets none.
  if (lineLength >= kNntpLongestLine) {
    return lines + "(one more when the last is escaped) break the NNTP limit of 998, and news servers reject them";
  }
  if (lineLength > kUudeviewLongestLine)
    return lines + "are too long for uudeview, which corrupts lines of 254 and more";
  return std::nullopt;
}

std::optional<std::string> PartSizeWarning(std::int64_t encodedBytes) {
  // Exactly 10485760 bytes still pass; one more warns.
  if (encodedBytes <= kSabnzbdLargestPart) return std::nullopt;
  return "a part of " + FormatBytes(encodedBytes) +
         " of encoded text is more than the 10 MiB that SABnzbd's decoder accepts; give a smaller --part-size";
}

bool HoldsNonAscii(std::string_view name) {
  for (const char c : name) {
    // Where char is signed, the byte 0xE9 would compare as -23 without the cast and pass for
    // ASCII.
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  }
  return false;
}

std::vector<std::string> TextWarnings(const TextFacts &facts) {
  std::vector<std::string> warnings;
  if (facts.declaredSize == 0) {
    warnings.emplace_back(
        "the block has size=0, which decoders reject (uudeview writes nothing, SABnzbd and NZBGet "
        "fail the article)");
  }
  if (facts.crcDigits > 0 && facts.crcDigits < kCrcDigits) {
    warnings.push_back("the CRC is written with " + std::to_string(facts.crcDigits) +
                       " digits, fewer than 8, which decoders that expect 8 may misread");
  }
  // This length was measured, with any final escape in it, so 998 itself passes here.
  if (facts.longestLine > kNntpLongestLine) {
    warnings.push_back("a line of " + std::to_string(static_cast<std::int64_t>(facts.longestLine)) +
                       " characters breaks the NNTP limit of 998, and news servers reject it");
  }
  if (facts.textBytes > kSabnzbdLargestPart) {
    warnings.push_back("the text of " + FormatBytes(facts.textBytes) +
                       " is more than the 10 MiB of a part that SABnzbd's decoder accepts");
  }
  return warnings;
}

std::string AsUsenetError(std::string_view warning) { return std::string(warning) + "; an error with --usenet"; }

std::optional<std::string> CheckLargestPart(Console &console, std::string_view file, bool usenet,
                                            std::int64_t encodedBytes) {
  const std::optional<std::string> warning = PartSizeWarning(encodedBytes);
  if (!warning) return std::nullopt;
  if (usenet) return AsUsenetError(*warning);
  console.Warning(file, *warning);
  return std::nullopt;
}

}  // namespace yenc_cli
