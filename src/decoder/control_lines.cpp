/*
 * Turns the text of a control line into numbers, CRCs and a name, or into the code that refuses
 * it. KindOf recognises the keyword and FieldsOf drops it; each line reader then walks the words
 * with ForEachField, gathers them into local field records and judges these only after the walk.
 * So a refusal does not depend on the order of the words, and a key given twice counts with its
 * last value.
 */
#include "decoder/control_lines.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

#include "contract/yenc_decoder.h"

namespace yenc {

namespace {

// A field's state while the line is read: absent, read, or refused.
struct NumberField {
  bool present = false;
  bool number = true;
  std::int64_t value = 0;
};

struct CrcField {
  bool present = false;
  bool hex = true;
  std::uint32_t value = 0;
  std::int32_t digits = 0;
};

NumberField ReadNumber(std::string_view text) {
  // Empty text, as in "size=", counts as present but not a number, so it is refused as such and
  // not as missing.
  NumberField field{true, !text.empty(), 0};
  for (const char c : text) {
    const int digit = c - '0';
    // The limit is tested before multiplying, so the value never overflows: after
    // 922337203685477580 a 7 still fits, while an 8 lowers the bound to 922337203685477579 and is
    // refused.
    if (digit < 0 || digit > 9 || field.value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
      field.number = false;
      break;
    }
    field.value = field.value * 10 + digit;
  }
  return field;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line length alone may be negative: the encoder takes any LineLength
// and writes it as it is.
NumberField ReadSignedNumber(std::string_view text) {
  if (!text.starts_with('-')) return ReadNumber(text);
  // A lone "-" leaves empty text and "--5" leaves a second sign; ReadNumber refuses both. Its
  // value is never negative, so negating it cannot overflow.
  NumberField field = ReadNumber(From(text, 1));
  field.value = -field.value;
  return field;
}

CrcField ReadCrc(std::string_view text) {
  CrcField field{true, !text.empty() && text.size() <= 8, 0, static_cast<std::int32_t>(text.size())};
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) field.hex = false;
    // Each digit shifts the value by four bits: "1A" gives 1, then 26. A bad digit or too long a
    // text also leaves a value here, but `hex` is then false.
    field.value = field.value << 4 | static_cast<std::uint32_t>(digit & 0xF);
  }
  return field;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return {text.data() + first, text.find_last_not_of(' ') - first + 1};
}

// Calls visit(key, value, rest) for each " key=value" word; `rest` is the
// line from the value on, for the name that runs to the line's end. A visit
// that returns false ends the walk.
template <typename Visit>
void ForEachField(std::string_view fields, Visit visit) {
  std::size_t at = 0;
  while (at < fields.size()) {
    if (fields[at] == ' ') {
      ++at;
      continue;
    }
    // With no further space, find gives npos, and min makes that the end of the line.
    const std::size_t wordEnd = std::min(fields.find(' ', at), fields.size());
    const std::string_view word(fields.data() + at, wordEnd - at);
    const std::size_t equals = word.find('=');
    // `equals` counts from the word's start, so `at` is added to place `rest` in the line. A word
    // without "=" is passed over.
    if (equals != std::string_view::npos &&
        !visit(std::string_view(word.data(), equals), From(word, equals + 1), From(fields, at + equals + 1))) {
      return;
    }
    at = wordEnd;
  }
}

// The first refusal among the fields, in the order given.
std::int32_t Refusal(std::initializer_list<NumberField> required, std::initializer_list<NumberField> optional) {
  for (const NumberField &field : required) {
    if (!field.present) return kResultFieldMissing;
  }
  // Missing fields are looked for first: a line with a malformed size and no line length is
  // refused for the missing field.
  for (const NumberField &field : required) {
    if (!field.number) return kResultFieldNotNumber;
  }
  for (const NumberField &field : optional) {
    if (field.present && !field.number) return kResultFieldNotNumber;
  }
  return kResultOk;
}

// Only the upper bound needs a test, as ReadNumber gives no negative values; an absent field holds
// 0 and fits.
bool FitsInteger(const NumberField &field) { return field.value <= std::numeric_limits<std::int32_t>::max(); }

}  // namespace

ControlLine KindOf(std::string_view afterEqualsY) {
  struct Keyword {
    std::string_view text;
    ControlLine kind;
  };
  constexpr Keyword kKeywords[] = {{"begin", ControlLine::kBegin},
                                   {"part", ControlLine::kPart},
                                   {"end", ControlLine::kEnd}};
  for (const Keyword &keyword : kKeywords) {
    // The keyword must end at a space or the end of the text, so "beginning" is kOther.
    if (afterEqualsY.starts_with(keyword.text) &&
        (afterEqualsY.size() == keyword.text.size() || afterEqualsY[keyword.text.size()] == ' ')) {
      return keyword.kind;
    }
  }
  return ControlLine::kOther;
}

std::string_view FieldsOf(std::string_view afterEqualsY, ControlLine kind) {
  switch (kind) {
    // The offset is the keyword's length; the space after it stays and ForEachField skips it.
    case ControlLine::kBegin: return From(afterEqualsY, 5);
    case ControlLine::kPart: return From(afterEqualsY, 4);
    case ControlLine::kEnd: return From(afterEqualsY, 3);
    case ControlLine::kOther: break;
  }
  return {};
}

std::int32_t ReadBeginLine(std::string_view fields, BeginFields &out) {
  NumberField line, size, part, total;
  bool named = false;
  ForEachField(fields, [&](std::string_view key, std::string_view value, std::string_view rest) {
    // The name ends the walk, so in "name=a size=5" the size belongs to the name. A name of spaces
    // alone leaves `named` false.
    if (key == "name") {
      out.name = Trimmed(rest);
      named = !out.name.empty();
      return false;
    }
    if (key == "line") line = ReadSignedNumber(value);
    if (key == "size") size = ReadNumber(value);
    if (key == "part") part = ReadNumber(value);
    if (key == "total") total = ReadNumber(value);
    return true;
  });
  // Past this point `out.name` may already be set although the line is refused; the numbers are
  // stored only once all have passed.
  if (!named) return kResultFieldMissing;
  const std::int32_t refusal = Refusal({line, size}, {part, total});
  if (refusal != kResultOk) return refusal;
  if (!FitsInteger(part) || !FitsInteger(total)) return kResultFieldNotNumber;
  out.line = line.value;
  out.size = size.value;
  out.part = static_cast<std::int32_t>(part.value);
  out.total = static_cast<std::int32_t>(total.value);
  return kResultOk;
}

std::int32_t ReadPartLine(std::string_view fields, PartFields &out) {
  NumberField begin, end;
  ForEachField(fields, [&](std::string_view key, std::string_view value, std::string_view) {
    if (key == "begin") begin = ReadNumber(value);
    if (key == "end") end = ReadNumber(value);
    return true;
  });
  const std::int32_t refusal = Refusal({begin, end}, {});
  if (refusal != kResultOk) return refusal;
  out.begin = begin.value;
  out.end = end.value;
  return kResultOk;
}

std::int32_t ReadEndLine(std::string_view fields, EndFields &out) {
  NumberField size, part;
  CrcField partCrc, crc;
  ForEachField(fields, [&](std::string_view key, std::string_view value, std::string_view) {
    if (key == "size") size = ReadNumber(value);
    if (key == "part") part = ReadNumber(value);
    if (key == "pcrc32") partCrc = ReadCrc(value);
    if (key == "crc32") crc = ReadCrc(value);
    return true;
  });
  const std::int32_t refusal = Refusal({size}, {part});
  if (refusal != kResultOk) return refusal;
  if (!FitsInteger(part)) return kResultFieldNotNumber;
  if ((partCrc.present && !partCrc.hex) || (crc.present && !crc.hex)) return kResultCrcNotHex;
  out.size = size.value;
  out.part = static_cast<std::int32_t>(part.value);
  out.hasPartCrc = partCrc.present;
  out.partCrc = partCrc.value;
  out.hasCrc = crc.present;
  out.crc = crc.value;
  // Takes the smaller count: 8 digits in one field and 4 in the other give 4. An empty CRC was
  // refused above, so 0 can stand for none; `out.crcDigits` must be 0 on entry.
  for (const CrcField &field : {partCrc, crc}) {
    if (field.present && (out.crcDigits == 0 || field.digits < out.crcDigits)) out.crcDigits = field.digits;
  }
  return kResultOk;
}

}  // namespace yenc
