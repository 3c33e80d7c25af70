/*
 * Builds the header, part and trailer lines of a yEnc block straight into the caller's buffer.
 * Each line writer keeps a cursor and moves it on by the length a helper returns, so every piece
 * lands right after the one before. Number and CRC fields ask the host for text first, and digits
 * made here take its place when that text fails a check. No terminating null is written, so the
 * returned length alone marks the end of a line.
 */
#include "encoder/yenc_format.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "host/resolved_routines.h"

namespace yenc {

namespace {

// An absent name or number text has no bytes at all, and memcpy may not be
// handed its null address even for a length of 0.
std::int32_t CopyText(std::string_view text, char *place) {
  if (!text.empty()) std::memcpy(place, text.data(), text.size());
  return static_cast<std::int32_t>(text.size());
}

std::int32_t WriteOwnDecimal(std::int64_t value, char *place) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so the digits fit in the
  // 24 allowed and the error code needs no test.
  const auto result = std::to_chars(place, place + kMaxNumberText, value);
  return static_cast<std::int32_t>(result.ptr - place);
}

// Copies the host's text of the number, or writes the digits itself when the
// host gives none that can stand as a number field.
std::int32_t WriteDecimal(std::int64_t value, char *place) {
  const HostString text = FormatDecimal(value);
  const std::string_view view = StringView(text);
  const bool usable = !view.empty() && view.size() <= static_cast<std::size_t>(kMaxNumberText);
  const std::int32_t written = usable ? CopyText(view, place) : WriteOwnDecimal(value, place);
  // The view points into the host string's own buffer, so the release has to wait until the copy
  // is done.
  if (text != nullptr) UnlockString(text);
  return written;
}

constexpr char kLowerHexDigits[] = "0123456789abcdef";

std::int32_t WriteOwnCrc(std::uint32_t crc, char *place) {
  // The lowest four bits are the last digit, so the text is filled from the back. All eight places
  // are written, which gives the leading zeros: 0x1A2B becomes 00001a2b.
  for (int i = 7; i >= 0; --i, crc >>= 4) place[i] = kLowerHexDigits[crc & 0xFu];
  return 8;
}

// Reads the text back into a number, so eight well-formed digits of another value are refused too.
bool IsCrcText(std::string_view text, std::uint32_t crc) {
  if (text.size() != 8) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    const char *digit = std::strchr(kLowerHexDigits, c);
    // strchr also finds the terminating null of the digit list, so without the first test a zero
    // byte would count as digit 16.
    if (c == '\0' || digit == nullptr) return false;
    value = (value << 4) | static_cast<std::uint32_t>(digit - kLowerHexDigits);
  }
  return value == crc;
}

void Release(HostString s) {
  if (s != nullptr) UnlockString(s);
}

// Lowercase(Right("00000000" + Hex(crc), 8)), through the host.
HostString HostCrcText(std::uint32_t crc) {
  const HexRoutine hex = GlobalHex();
  const RightRoutine right = GlobalRight();
  const LowercaseRoutine lowercase = GlobalLowercase();
  // Tested before any string is built, so this return has nothing to release.
  if (hex == nullptr || right == nullptr || lowercase == nullptr) return nullptr;

  const HostString h = hex(static_cast<std::int32_t>(crc));
  if (h == nullptr) return nullptr;
  const HostString z = BuildString("00000000", 8);
  const HostString j = AddStrings(z, h);
  // With 1A2B from the host, the joined text is 000000001A2B and its last eight characters are
  // 00001A2B.
  const HostString r = j != nullptr ? right(j, 8) : nullptr;
  const HostString l = r != nullptr ? lowercase(r) : nullptr;
  Release(h);
  Release(z);
  Release(j);
  Release(r);
  return l;
}

std::int32_t WriteCrc(std::uint32_t crc, char *place) {
  const HostString text = HostCrcText(crc);
  const std::string_view view = StringView(text);
  // A null host string gives an empty view, which fails the length test and leads to the digits
  // written here.
  const std::int32_t written = IsCrcText(view, crc) ? CopyText(view, place) : WriteOwnCrc(crc, place);
  Release(text);
  return written;
}

}  // namespace

HostString FormatDecimal(std::int64_t value) {
  const FormatRoutine format = GlobalFormat();
  if (format == nullptr) return nullptr;
  const HostString pattern = BuildString("#", 1);
  const HostString text = format(static_cast<double>(value), pattern);
  Release(pattern);
  return text;
}

std::int32_t WriteBeginLine(std::int64_t partNumber, std::int32_t lineLength, std::int64_t size, HostString name,
                            char *place) {
  char *p = place;
  p += CopyText("=ybegin", p);
  // A part number of 0 or less leaves the field out, here and in the end line.
  if (partNumber > 0) {
    p += CopyText(" part=", p);
    p += WriteDecimal(partNumber, p);
  }
  p += CopyText(" line=", p);
  p += WriteDecimal(lineLength, p);
  p += CopyText(" size=", p);
  p += WriteDecimal(size, p);
  p += CopyText(" name=", p);
  p += CopyText(StringView(name), p);
  p += CopyText("\r\n", p);
  return static_cast<std::int32_t>(p - place);
}

std::int32_t WritePartLine(std::int64_t begin, std::int64_t end, char *place) {
  char *p = place;
  p += CopyText("=ypart begin=", p);
  p += WriteDecimal(begin, p);
  p += CopyText(" end=", p);
  p += WriteDecimal(end, p);
  p += CopyText("\r\n", p);
  return static_cast<std::int32_t>(p - place);
}

std::int32_t WriteEndLine(std::int64_t size, std::uint32_t crc, std::int64_t partNumber, char *place) {
  char *p = place;
  p += CopyText("=yend size=", p);
  p += WriteDecimal(size, p);
  if (partNumber > 0) {
    p += CopyText(" part=", p);
    p += WriteDecimal(partNumber, p);
    // The p joins the shared text below: a part's field reads pcrc32=, that of a block without a
    // part number crc32=.
    p += CopyText(" p", p);
  } else {
    p += CopyText(" ", p);
  }
  p += CopyText("crc32=", p);
  p += WriteCrc(crc, p);
  p += CopyText(" \r\n", p);
  return static_cast<std::int32_t>(p - place);
}

}  // namespace yenc
