// The class YEncDecoder as hosts and scripts meet it: its name, the codes it
// leaves in LastError beside those it shares with YEncEncoder, the
// declarations of its methods and the properties the host reads in its
// record. The plugin registers exactly this; the emulated host's proxy
// expects it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "contract/yenc_encoder.h"

namespace yenc {

inline constexpr const char *kDecoderClassName = "YEncDecoder";

// Values of LastError that only the decoder leaves. The shared ones keep
// their meaning: -1001 source nil, -1002 source not opened, -1003
// destination nil, -1007 destination exists, -1602 destination not opened or
// not written, -10100 refused by the host or the object's state.
enum DecoderResultCode : std::int32_t {
  kResultPartRepeated = 2,            // the part was joined before, byte for byte: joined once, true
  kResultNoBegin = -2001,             // no "=ybegin" line
  kResultFieldMissing = -2002,        // a control line lacks line, size, name, begin, end or the trailer's size
  kResultFieldNotNumber = -2003,      // a field that is not a decimal number
  kResultLoneEscape = -2004,          // a data line ends in a lone "="
  kResultSizeMismatch = -2005,        // more or fewer bytes than the size or the part's range
  kResultCrcMismatch = -2006,         // a CRC that differs from the bytes'
  kResultCrcNotHex = -2007,           // a CRC field not hexadecimal, or of more than 8 digits
  kResultPartOutsideSize = -2008,     // a part's range lies outside 1 to size
  kResultPartOverlaps = -2009,        // a part's range overlaps one joined already, with other bytes
  kResultPartOfOtherSet = -2010,      // a part whose name or size differ from the set's
  kResultNoEnd = -2011,               // the block has no "=yend" line
  kResultControlLineTooLong = -2012,  // a control line longer than kMaxControlLine
  kResultTooManyParts = -2013,        // a set of more parts than kMaxJoinParts
  kResultTrailerMismatch = -2014,     // the trailer's part number differs from the header's
  kResultJoinIncomplete = -2015,      // EndJoin before every byte of the set came
};

// The longest control line read, its line end and the name included.
inline constexpr std::size_t kMaxControlLine = 4096;

// The most parts that one join tracks.
inline constexpr std::int64_t kMaxJoinParts = 65536;

// Declarations are exact texts, by which scripts call the methods.
inline constexpr const char *kDecodeToFile = "DecodeToFile(source as FolderItem,destination as FolderItem) as Boolean";
inline constexpr const char *kVerifyFile = "VerifyFile(source as FolderItem) as Boolean";
inline constexpr const char *kBeginJoin = "BeginJoin(destination as FolderItem) as Boolean";
inline constexpr const char *kBeginVerifyJoin = "BeginVerifyJoin() as Boolean";
inline constexpr const char *kJoinPart = "JoinPart(source as FolderItem) as Boolean";
inline constexpr const char *kJoinComplete = "JoinComplete() as Boolean";
inline constexpr const char *kEndJoin = "EndJoin() as Boolean";
inline constexpr const char *kDeclaredName = "DeclaredName() as String";

inline constexpr const char *kDecoderMethodDeclarations[] = {
    kDecodeToFile, kVerifyFile, kBeginJoin, kBeginVerifyJoin, kJoinPart, kJoinComplete, kEndJoin, kDeclaredName,
};

inline constexpr std::size_t kDecoderMethodCount = std::size(kDecoderMethodDeclarations);

// The properties, all read by the host in the object's record at the offsets
// the class's property records give; RawText alone is also written by it.
struct DecoderProperty {
  const char *name;
  const char *type;  // "Integer" (int32_t), "Boolean" (one byte), "Double" (double)
  bool writable;
};

inline constexpr DecoderProperty kDecoderProperties[] = {
    {"LastError", "Integer", false},    {"RawText", "Boolean", true},        {"DeclaredSize", "Double", false},
    {"DeclaredPart", "Integer", false}, {"DeclaredTotal", "Integer", false}, {"CrcMatched", "Boolean", false},
    {"LongestLine", "Double", false},   {"CrcDigits", "Integer", false},
};

inline constexpr std::size_t kDecoderPropertyCount = std::size(kDecoderProperties);

}  // namespace yenc
