/*
 * Builds the expected text of a block and cuts it where a pass would flush. ModelBlockChunks joins
 * the control lines to the modelled data lines, walks that text one encoded byte at a time, and
 * adds the trailer as a chunk of its own. ModelBlockText is those chunks joined again, so text and
 * chunks cannot disagree.
 */
#include "reliability/yenc_text_model.h"

#include <cstdio>

#include "support/yenc_model.h"

namespace yenc::test {

namespace {

constexpr std::size_t kFlushAt = 8192;

std::string Number(std::int64_t value) { return std::to_string(value); }

std::string CrcText(std::uint32_t crc) {
  // Eight digits and the terminator; leading zeros are kept, so 0x1f gives "0000001f".
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
  return text;
}

std::string ControlLines(const BlockFields &f) {
  std::string lines = "=ybegin";
  if (f.partNumber > 0) lines += " part=" + Number(f.partNumber);
  lines += " line=" + Number(f.lineLength) + " size=" + Number(f.sourceSize) + " name=" + f.name + "\r\n";
  if (f.partNumber > 0) {
    // Offsets count from 0 but "=ypart" counts from 1 with an inclusive end: offset 10,000 and
    // length 10,000 give begin=10001 end=20000.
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

}  // namespace

std::uint32_t ModelCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // The cast keeps a byte of 0x80 or more from being sign-extended into the upper 24 bits. Empty
    // input gives 0.
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

std::vector<std::string> ModelBlockChunks(const BlockFields &fields, std::string_view data) {
  const std::string head = ControlLines(fields);
  const std::string text = head + ModelDataLines(data, fields.lineLength);

  // In data lines a CR is always half of a line break (CR and LF are escaped
  // in the data), and "=" always opens a pair: so the text shows where each
  // encoded byte ends, and the flush test follows each of them.
  std::vector<std::string> chunks;
  // The first chunk starts at 0, not after the head, so the control lines count towards its flush.
  std::size_t chunkStart = 0;
  std::size_t at = head.size();
  while (at < text.size()) {
    if (text[at] == '\r') {
      // No flush test follows a line break. With 8,191 bytes pending, a CR LF and then an escaped
      // pair make a chunk of 8,195.
      at += 2;
      continue;
    }
    at += text[at] == '=' ? 2u : 1u;
    if (at - chunkStart >= kFlushAt) {
      chunks.push_back(text.substr(chunkStart, at - chunkStart));
      chunkStart = at;
    }
  }
  // With no data this still sends the control lines; after a flush at the very end it adds no
  // empty chunk.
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

}  // namespace yenc::test
