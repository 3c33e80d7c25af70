// The records by which the host knows the class YEncEncoder: the class
// definition, its two property records and its seven method records. All are
// arrays of words, static, and live as long as the process; the host writes
// the data offset into word 5 of the class definition when it registers it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "encoder/encoder_data.h"

namespace yenc {

inline constexpr std::intptr_t kPluginInterfaceVersion = 8;

inline constexpr std::size_t kClassDefinitionWords = 21;
inline constexpr std::size_t kPropertyRecordWords = 10;
inline constexpr std::size_t kMethodRecordWords = 4;
inline constexpr std::size_t kShortMethodRecordWords = 3;
inline constexpr std::size_t kPropertyCount = 2;
inline constexpr std::size_t kMethodCount = 7;

// Word indices (word N is element N - 1).
inline constexpr std::size_t kDataOffsetWord = 4;
inline constexpr std::size_t kMethodTableWord = 9;
inline constexpr std::size_t kMethodCountWord = 10;

extern std::intptr_t EncoderClassDefinition[kClassDefinitionWords];
extern const std::intptr_t EncoderPropertyTable[kPropertyCount * kPropertyRecordWords];
extern const std::intptr_t EncoderMethodTable[kMethodCount * kMethodRecordWords];

// The object's record: its address plus the data offset the host filled in,
// read afresh at every call.
inline EncoderData &EncoderDataOf(void *object) {
  return *reinterpret_cast<EncoderData *>(static_cast<char *>(object) + EncoderClassDefinition[kDataOffsetWord]);
}

}  // namespace yenc
