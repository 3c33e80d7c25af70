// The tests' oracle of yEnc text, deliberately simple and written from the
// format's rules alone, sharing nothing with the library: the CRC-32 bit by
// bit, data lines byte by byte, the whole blocks and parts a job must write,
// the chunks a pass hands its sink, and a decode of one block back into its
// keywords and bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yenc::test {

// CRC-32 of IEEE 802.3 (zlib's), bit by bit.
std::uint32_t ModelCrc32(std::string_view bytes);

// A CRC as the "=yend" line gives it: eight lowercase hexadecimal digits.
std::string CrcText(std::uint32_t crc);
std::string CrcText(std::string_view bytes);

// The data lines of `source`: each byte plus 42, the critical ones escaped,
// a line ended by CR LF once it holds `lineLength` characters or more.
std::string ModelDataLines(std::string_view source, std::int32_t lineLength);

struct BlockFields {
  std::int32_t lineLength = 128;
  std::int64_t sourceSize = 0;  // the " size=" of the "=ybegin" line
  std::string name;
  // Zero for a whole-file block; otherwise the 1-based part number, the
  // offset of the part's first byte and the length its trailer gives.
  std::int64_t partNumber = 0;
  std::int64_t partOffset = 0;
  std::int64_t partLength = 0;
};

// The block of `data` (the bytes that reached it, which may be fewer than its
// fields say), in the chunks a pass hands its sink: the text is flushed after
// the first encoded byte that leaves 8,192 or more bytes pending, so a line's
// CR LF may open the next chunk; the rest goes in one chunk and the "=yend"
// line alone in the last.
std::vector<std::string> ModelBlockChunks(const BlockFields &fields, std::string_view data);
std::string ModelBlockText(const BlockFields &fields, std::string_view data);
std::vector<std::size_t> ChunkSizes(const std::vector<std::string> &chunks);

// All of `source` as one block.
std::string WholeBlock(std::string_view name, std::string_view source, std::int32_t lineLength = 128);
// Part `number` (from 1) of `source` cut into parts of `partSize` bytes.
std::string PartBlock(std::string_view name, std::string_view source, std::size_t partSize, std::size_t number,
                      std::int32_t lineLength = 128);

// One block read back: the keywords of its "=ybegin", "=ypart" (none in a
// whole-file block) and "=yend" lines, as text, and the bytes its data lines
// carry.
struct DecodedBlock {
  std::map<std::string, std::string, std::less<>> begin, part, end;
  std::string data;
};

// `text` as exactly one block, or nothing when it is none: no "=ybegin" line
// first, no "=yend" line, anything after it, or an escape that ends a line.
// Lines end in CR LF or LF alone; "name=" takes the rest of its line.
std::optional<DecodedBlock> DecodeBlock(std::string_view text);

}  // namespace yenc::test
