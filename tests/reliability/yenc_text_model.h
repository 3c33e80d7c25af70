// The text of one yEnc block as an independent oracle: control lines and CRC
// written here, data lines from the simple model of support/yenc_model.h, and
// the chunks a pass hands its sink worked out from that text alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yenc::test {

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

// CRC-32 of IEEE 802.3, bit by bit.
std::uint32_t ModelCrc32(std::string_view bytes);

// The block of `data` (the bytes that reached it, which may be fewer than its
// fields say), in the chunks a pass hands its sink: the text is flushed after
// the first encoded byte that leaves 8,192 or more bytes pending, so a line's
// CR LF may open the next chunk; the rest goes in one chunk and the "=yend"
// line alone in the last.
std::vector<std::string> ModelBlockChunks(const BlockFields &fields, std::string_view data);

std::string ModelBlockText(const BlockFields &fields, std::string_view data);

std::vector<std::size_t> ChunkSizes(const std::vector<std::string> &chunks);

}  // namespace yenc::test
