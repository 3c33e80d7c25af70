/*
 * Resets the record to its defaults, and at its end abandons a join under way and releases the
 * name.
 */
#include "decoder/decoder_data.h"

#include "decoder/decoder_jobs.h"
#include "host/resolved_routines.h"

namespace yenc {

void InitialiseDecoderData(DecoderData &data) { data = DecoderData{}; }

void CleanUpDecoderData(DecoderData &data) {
  AbandonJoin(data);
  if (data.DeclaredName != nullptr) {
    UnlockString(data.DeclaredName);
    data.DeclaredName = nullptr;
  }
}

}  // namespace yenc
