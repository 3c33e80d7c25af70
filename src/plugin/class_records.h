// The records by which the host knows the classes YEncEncoder and
// YEncDecoder: each class definition and its property records; the method
// records are those of script_methods.h and decoder_methods.h.
//
// The host reads each as an array of words. They are laid out here as
// structs of word-sized members so that they are constant data: nothing runs
// at load time. All are static and live as long as the process; the host
// writes the data offset into the class definition when it registers it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contract/yenc_decoder.h"
#include "decoder/decoder_data.h"
#include "encoder/encoder_data.h"
#include "plugin/method_records.h"

namespace yenc {

inline constexpr std::int32_t kPluginInterfaceVersion = 8;

inline constexpr std::size_t kShortMethodRecordWords = 3;

struct PropertyRecord {
  Word zero1;
  const char *name;
  const char *type;
  Word zero4;
  Word readRoutine;   // -1: the host reads the value at the data offset itself
  Word writeRoutine;  // -1: the host writes it itself; 0: read-only
  Word dataOffset;    // of the value within the object's record
  Word zero8, zero9, zero10;
};

struct ClassDefinition {
  Word version;
  const char *name;
  Word superclass;
  Word instanceSize;
  Word dataOffset;  // filled in by the host; read at every call of the class's routines
  void (*constructor)(void *);
  void (*destructor)(void *);
  const PropertyRecord *properties;
  Word propertyCount;
  const void *methods;  // the four-word table, or below 5.9 the three-word one
  Word methodCount;
  Word reserved[10];
};

static_assert(sizeof(PropertyRecord) == 10 * sizeof(Word));
static_assert(sizeof(ClassDefinition) == 21 * sizeof(Word));

extern ClassDefinition EncoderClassDefinition;
extern const PropertyRecord EncoderPropertyTable[2];
extern ClassDefinition DecoderClassDefinition;
extern const PropertyRecord DecoderPropertyTable[kDecoderPropertyCount];

// The object's record: its address plus the data offset the host filled in,
// read afresh at every call.
inline EncoderData &EncoderDataOf(void *object) {
  return *reinterpret_cast<EncoderData *>(static_cast<char *>(object) + EncoderClassDefinition.dataOffset);
}

inline DecoderData &DecoderDataOf(void *object) {
  return *reinterpret_cast<DecoderData *>(static_cast<char *>(object) + DecoderClassDefinition.dataOffset);
}

}  // namespace yenc
