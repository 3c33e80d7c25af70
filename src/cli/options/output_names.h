// Where the encoded text of each file goes.
//
// A whole file NAME becomes NAME.yenc; part i of n becomes NAME.i.yenc, with i
// zero-padded to the width of n, so the parts of a set sort in order. A file
// that fits into one part is one whole block (the class writes no part fields
// for it), so it takes the whole-file name. Names are made one at a time, as
// each is needed, so that a set of any number of parts costs no memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace yenc_cli {

// The number of parts of partSize bytes that hold size bytes; 0 for an empty file.
std::int64_t CountParts(std::int64_t size, std::int32_t partSize);

// The last component of a path, without trailing slashes.
std::string BaseName(std::string_view path);

// True when the name holds a byte below 0x20 or 0x7F (DEL): a line break in
// it would end the first line of the encoded text early, and the others have
// no place in a name that people and decoders read.
bool HoldsControlCharacter(std::string_view name);

// `name` in `folder`; the name alone when the folder is empty (the current one).
std::string InFolder(std::string_view folder, std::string_view name);

// The file name of part `part` (from 1) of `name`'s set: the whole-file name
// when partCount is 1 or less.
std::string OutputFileName(std::string_view name, std::int64_t part, std::int64_t partCount);

// Whether `fileName` is a name that some set of `name` takes, whole or in
// parts of any number and padding, other than those of a set of partCount
// parts: what an older set of the same name may have left beside it.
bool OfAnotherSet(std::string_view fileName, std::string_view name, std::int64_t partCount);

// The set name of which `name` would be a part's name, NAME for NAME.007,
// that is, `name` without a last component of digits; empty when it has none.
std::string_view PartOwner(std::string_view name);

}  // namespace yenc_cli
