// The fields of the three control lines of a yEnc block.
//
// A line is given without its "=y" keyword and without its line end: for
// "=ybegin part=1 line=128 size=9 name=a b" the text " part=1 line=128
// size=9 name=a b". Fields are " key=value" words in any order; keys that
// are not known are passed over. The name is the rest of its line, spaces
// at either end trimmed. Numbers are decimal digits; CRCs are 1 to 8
// hexadecimal digits, a shorter one read as its value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yenc {

struct BeginFields {
  std::int64_t line = 0;
  std::int64_t size = 0;
  std::int32_t part = 0;   // 0: a whole file, no part field
  std::int32_t total = 0;  // 0: no total field
  std::string_view name;   // within the line read
};

struct PartFields {
  std::int64_t begin = 0;
  std::int64_t end = 0;
};

struct EndFields {
  std::int64_t size = 0;
  std::int32_t part = 0;  // 0: no part field
  bool hasPartCrc = false;
  std::uint32_t partCrc = 0;
  bool hasCrc = false;
  std::uint32_t crc = 0;
  std::int32_t crcDigits = 0;  // the fewest digits of the CRC fields present; 0 when none is
};

// The control line a line is, by its start (after "=y"): "begin", "part" or
// "end", then a space or nothing.
enum class ControlLine { kBegin, kPart, kEnd, kOther };
ControlLine KindOf(std::string_view afterEqualsY);

// The text after the keyword, as the readers below take it.
std::string_view FieldsOf(std::string_view afterEqualsY, ControlLine kind);

// The text from `offset` on, empty when it is shorter: a piece of a view
// that never throws, so that no exception code reaches the plugin.
inline std::string_view From(std::string_view text, std::size_t offset) {
  return offset < text.size() ? std::string_view(text.data() + offset, text.size() - offset) : std::string_view();
}

// Each gives kResultOk, or the code that refuses the line: a field missing
// (line, size and name; begin and end; the trailer's size), a number field
// that is not a number, a CRC field that is not one.
std::int32_t ReadBeginLine(std::string_view fields, BeginFields &out);
std::int32_t ReadPartLine(std::string_view fields, PartFields &out);
std::int32_t ReadEndLine(std::string_view fields, EndFields &out);

}  // namespace yenc
