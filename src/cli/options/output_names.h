// Where the encoded text of each file goes.
//
// A whole file NAME becomes NAME.yenc; part i of n becomes NAME.i.yenc, with i
// zero-padded to the width of n, so the parts of a set sort in order. A file
// that fits into one part is one whole block (the class writes no part fields
// for it), so it takes the whole-file name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yenc_cli {

// The number of parts of partSize bytes that hold size bytes; 0 for an empty file.
std::int64_t CountParts(std::int64_t size, std::int32_t partSize);

// The last component of a path, without trailing slashes.
std::string BaseName(std::string_view path);

// True when the name holds a byte below 0x20 or 0x7F (DEL): a line break in
// it would end the first line of the encoded text early, and the others have
// no place in a name that people and decoders read.
bool HoldsControlCharacter(std::string_view name);

// The destination names of one file, in order: one whole-file name when
// partCount is 1 or less, else one name per part.
std::vector<std::string> OutputNames(std::string_view folder, std::string_view name, std::int64_t partCount);

}  // namespace yenc_cli
