#include "decoder_model.h"

#include "contract/yenc_decoder.h"

namespace yenc::fuzz {

Expected DecoderModel::DecodeToFile(std::size_t file, bool destinationFree) const {
  if (!destinationFree) return {false, kResultDestinationExists};
  const TextFile &text = files_[file];
  if (text.damaged) return {};
  // A part alone holds fewer bytes than the file, unless it is the only one.
  if (text.part != 0 && partCount_ > 1) return {false, kResultSizeMismatch};
  return {true, kResultOk};
}

Expected DecoderModel::VerifyFile(std::size_t file) const {
  if (files_[file].damaged) return {};
  return {true, kResultOk};
}

Expected DecoderModel::JoinPart(std::size_t file) const {
  if (!joining_) return {false, kResultRefused};
  const TextFile &text = files_[file];
  if (text.damaged || brokenJoin_) return {};
  if (joined_.count(text.part) != 0) return {true, kResultPartRepeated};
  return {true, kResultOk};
}

void DecoderModel::TakeJoinPart(std::size_t file, bool result, std::int32_t code) {
  if (!joining_) return;
  const TextFile &text = files_[file];
  if (text.damaged) {
    // Refused as foreign or overlapping, or taken: in either case the model
    // no longer knows which ranges stand.
    if (result || code == kResultPartOfOtherSet || code == kResultPartOverlaps) brokenJoin_ = true;
    return;
  }
  if (result) joined_.insert(text.part);
}

bool DecoderModel::JoinComplete() const {
  return joining_ && partCount_ > 0 && static_cast<std::int64_t>(joined_.size()) == partCount_;
}

Expected DecoderModel::EndJoin() const {
  if (!joining_) return {false, kResultRefused};
  if (brokenJoin_) return {};
  if (JoinComplete()) return {true, kResultOk};
  return {false, kResultJoinIncomplete};
}

}  // namespace yenc::fuzz
