/*
 * Builds the yEnc text that tests expect and reads such text back. Encoding goes in layers: the
 * data lines are made first, control lines are put before them, the result is cut where a pass
 * would flush, and the trailer with the CRC follows as a chunk of its own. The whole-file and part
 * builders only fill in the fields and join those chunks. Decoding walks the text line by line
 * with a cursor and undoes the escapes, leaving sizes and CRC for the caller to compare.
 */
#include "support/yenc_oracle.h"

#include <algorithm>
#include <cstdio>

namespace yenc::test {

namespace {

constexpr std::size_t kFlushAt = 8192;

std::string Number(std::int64_t value) { return std::to_string(value); }

// "=ypart" counts bytes from 1 and includes its end: offset 300 with length 300 gives begin=301
// end=600.
std::string ControlLines(const BlockFields &f) {
  std::string lines = "=ybegin";
  if (f.partNumber > 0) lines += " part=" + Number(f.partNumber);
  lines += " line=" + Number(f.lineLength) + " size=" + Number(f.sourceSize) + " name=" + f.name + "\r\n";
  if (f.partNumber > 0) {
    lines += "=ypart begin=" + Number(f.partOffset + 1) + " end=" + Number(f.partOffset + f.partLength) + "\r\n";
  }
  return lines;
}

std::string EndLine(const BlockFields &f, std::uint32_t crc) {
  if (f.partNumber > 0) {
    return "=yend size=" + Number(f.partLength) + " part=" + Number(f.partNumber) + " pcrc32=" + CrcText(crc) + " \r\n";
  }
  return "=yend size=" + Number(f.sourceSize) + " crc32=" + CrcText(crc) + " \r\n";
}

// The next line of `text` from `at`, without its CR LF or LF; `at` moves past it.
std::optional<std::string_view> NextLine(std::string_view text, std::size_t &at) {
  // A final line break opens no further line: "a\n" gives "a" and then nothing, while an empty
  // line in the middle gives an empty view.
  if (at >= text.size()) return std::nullopt;
  const std::size_t lf = text.find('\n', at);
  const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
  std::string_view line = text.substr(at, end - at);
  if (line.ends_with('\r')) line.remove_suffix(1);
  at = lf == std::string_view::npos ? text.size() : lf + 1;
  return line;
}

// The keywords after `tag` in a control line; "name=" takes the rest of it.
std::optional<std::map<std::string, std::string, std::less<>>> Keywords(std::string_view line, std::string_view tag) {
  if (!line.starts_with(tag)) return std::nullopt;
  line.remove_prefix(tag.size());
  std::map<std::string, std::string, std::less<>> keywords;
  while (!line.empty()) {
    // Also takes the space that EndLine leaves before CR LF; without this, that space would be
    // read as a keyword lacking "=" and the line refused.
    if (line.front() == ' ') {
      line.remove_prefix(1);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string key(line.substr(0, equals));
    line.remove_prefix(equals + 1);
    // `find` gives npos for the last value on a line, and the minimum turns that into the line's
    // end.
    const std::size_t space = key == "name" ? line.size() : std::min(line.find(' '), line.size());
    keywords[key] = std::string(line.substr(0, space));
    line.remove_prefix(space);
  }
  return keywords;
}

}  // namespace

std::uint32_t ModelCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // Reflected form: the lowest bit leaves first, and the polynomial is applied when that bit was
    // set.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::string CrcText(std::uint32_t crc) {
  // Eight digits and the terminating NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

std::string CrcText(std::string_view bytes) { return CrcText(ModelCrc32(bytes)); }

std::string ModelDataLines(std::string_view source, std::int32_t lineLength) {
  std::string text;
  std::int32_t column = 0;
  for (const char c : source) {
    // The cast keeps the sum modulo 256: 0xD6 plus 42 is 256, so it becomes 0x00, which is
    // critical and goes out as "=@".
    const auto e = static_cast<unsigned char>(static_cast<unsigned char>(c) + 42);
    if (e == 0x00 || e == 0x09 || e == 0x0A || e == 0x0D || e == 0x2E || e == 0x3D) {
      text += '=';
      text += static_cast<char>(static_cast<unsigned char>(e + 64));
      column += 2;
    } else {
      text += static_cast<char>(e);
      column += 1;
    }
    // Tested only after a whole encoded byte, so a pair is never split: with length 3, an escape
    // arriving at column 2 gives a line of 4.
    if (column >= lineLength) {
      text += "\r\n";
      column = 0;
    }
  }
  // Closes a line left short; a full one already has its break, and empty data gives no line at
  // all.
  if (column > 0) text += "\r\n";
  return text;
}

std::vector<std::string> ModelBlockChunks(const BlockFields &fields, std::string_view data) {
  const std::string head = ControlLines(fields);
  const std::string text = head + ModelDataLines(data, fields.lineLength);

  // In data lines a CR is always half of a line break (CR and LF are escaped
  // in the data), and "=" always opens a pair: so the text shows where each
  // encoded byte ends, and the flush test follows each of them.
  std::vector<std::string> chunks;
  // The first chunk starts at the control lines, so their length counts toward the first flush
  // although the scan begins after them.
  std::size_t chunkStart = 0;
  std::size_t at = head.size();
  while (at < text.size()) {
    if (text[at] == '\r') {
      // No flush test follows a break, but its two bytes count as pending at the next one.
      at += 2;
      continue;
    }
    at += text[at] == '=' ? 2u : 1u;
    // A pair can step over the limit: from 8,191 pending bytes it goes to 8,193, and the chunk has
    // that size.
    if (at - chunkStart >= kFlushAt) {
      chunks.push_back(text.substr(chunkStart, at - chunkStart));
      chunkStart = at;
    }
  }
  if (chunkStart < text.size()) chunks.push_back(text.substr(chunkStart));
  chunks.push_back(EndLine(fields, ModelCrc32(data)));
  return chunks;
}

std::string ModelBlockText(const BlockFields &fields, std::string_view data) {
  std::string text;
  for (const std::string &chunk : ModelBlockChunks(fields, data)) text += chunk;
  return text;
}

std::vector<std::size_t> ChunkSizes(const std::vector<std::string> &chunks) {
  std::vector<std::size_t> sizes;
  for (const std::string &chunk : chunks) sizes.push_back(chunk.size());
  return sizes;
}

std::string WholeBlock(std::string_view name, std::string_view source, std::int32_t lineLength) {
  return ModelBlockText({lineLength, static_cast<std::int64_t>(source.size()), std::string(name)}, source);
}

std::string PartBlock(std::string_view name, std::string_view source, std::size_t partSize, std::size_t number,
                      std::int32_t lineLength) {
  // Part 3 in parts of 2 bytes starts at offset 4. `number` must be at least 1, and a start beyond
  // the source makes `substr` throw.
  const std::size_t begin = (number - 1) * partSize;
  // `substr` stops at the end of the source, so the last part may be shorter, and its fields take
  // the length really cut.
  const std::string_view part = source.substr(begin, partSize);
  const BlockFields fields{lineLength,
                           static_cast<std::int64_t>(source.size()),
                           std::string(name),
                           static_cast<std::int64_t>(number),
                           static_cast<std::int64_t>(begin),
                           static_cast<std::int64_t>(part.size())};
  return ModelBlockText(fields, part);
}

std::optional<DecodedBlock> DecodeBlock(std::string_view text) {
  DecodedBlock block;
  std::size_t at = 0;
  const auto first = NextLine(text, at);
  if (!first) return std::nullopt;
  auto begin = Keywords(*first, "=ybegin ");
  if (!begin) return std::nullopt;
  block.begin = std::move(*begin);
  while (const auto line = NextLine(text, at)) {
    // Encoded data cannot look like a control line: the model follows "=" only with "@", "I", "J",
    // "M", "n" or "}", never "y".
    if (line->starts_with("=ypart ")) {
      auto part = Keywords(*line, "=ypart ");
      if (!part) return std::nullopt;
      block.part = std::move(*part);
      continue;
    }
    if (line->starts_with("=yend ")) {
      auto end = Keywords(*line, "=yend ");
      // The cursor must stand at the end of the text here, which is how a second block or any
      // other trailing bytes are refused.
      if (!end || at != text.size()) return std::nullopt;
      block.end = std::move(*end);
      return block;
    }
    for (std::size_t i = 0; i < line->size(); ++i) {
      unsigned char c = static_cast<unsigned char>((*line)[i]);
      if (c == '=') {
        if (++i == line->size()) return std::nullopt;
        c = static_cast<unsigned char>(static_cast<unsigned char>((*line)[i]) - 64);
      }
      // Both subtractions wrap modulo 256, the inverse of the encoder: "=@" gives 0x40, then 0x00,
      // then 0xD6.
      block.data += static_cast<char>(static_cast<unsigned char>(c - 42));
    }
  }
  return std::nullopt;
}

}  // namespace yenc::test
