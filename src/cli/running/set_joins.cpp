#include "cli/running/set_joins.h"

#include "contract/yenc_decoder.h"

namespace yenc_cli {

using emulated_host::YEncDecoderObject;

Join SetJoins::NewJoin() {
  Join join{std::make_unique<YEncDecoderObject>(host_, decoderClass_), ""};
  if (!stage_) {
    join.decoder->BeginVerifyJoin();
    return join;
  }
  join.staged = stage_();
  // A destination that cannot be made is told by the first part given to the join.
  auto destination = host_.NewFolderItem(join.staged);
  join.decoder->BeginJoin(join.staged.empty() ? nullptr : destination.Object());
  return join;
}

SetJoins::Attempt SetJoins::Try(Join &join, void *source) {
  YEncDecoderObject &decoder = *join.decoder;
  decoder.JoinPart(source);
  Attempt attempt{.code = decoder.LastError(),
                  .name = decoder.DeclaredName(),
                  .size = static_cast<std::int64_t>(decoder.DeclaredSize()),
                  .part = decoder.DeclaredPart(),
                  .total = decoder.DeclaredTotal(),
                  .longestLine = decoder.LongestLine(),
                  .crcDigits = decoder.CrcDigits()};
  // A job starts with nothing declared; a header that was read names a size or a name.
  attempt.headerRead = !attempt.name.empty() || attempt.size != 0;
  return attempt;
}

DecodeSet *SetJoins::Find(const std::string &name, std::int64_t size) {
  for (const auto &set : sets_) {
    if (set->name == name && set->size == size) return set.get();
  }
  return nullptr;
}

FileResult SetJoins::Add(const std::string &path, std::int64_t bytes) {
  file_ = path;
  bytes_ = bytes;
  auto source = host_.NewFolderItem(path);
  if (last_ == nullptr) return JoinNewSet(source.Object());
  const Attempt attempt = Try(last_->join, source.Object());
  if (attempt.code != yenc::kResultPartOfOtherSet) return Record(last_, attempt);
  DecodeSet *own = Find(attempt.name, attempt.size);
  if (own == nullptr || own->join.decoder == nullptr) return JoinNewSet(source.Object());
  last_ = own;
  return Record(own, Try(own->join, source.Object()));
}

// The spare join takes the file. Should the part pass, the join is its set's
// from now on, unless the set has ended, when the file was only checked.
// Should its header name a set that has a join already, that join takes it.
FileResult SetJoins::JoinNewSet(void *source) {
  if (spare_.decoder == nullptr) spare_ = NewJoin();
  const Attempt attempt = Try(spare_, source);
  if (!attempt.headerRead) return Record(nullptr, attempt);
  DecodeSet *own = Find(attempt.name, attempt.size);
  if (own == nullptr) {
    sets_.push_back(std::make_unique<DecodeSet>());
    own = sets_.back().get();
    own->name = attempt.name;
    own->size = attempt.size;
    own->firstFile = file_;
  }
  if (own->join.decoder != nullptr) {
    // The set has a join, which the spare's header now names as well: the spare goes.
    spare_ = {};
    last_ = own;
    return Record(own, Try(own->join, source));
  }
  // Only a part that passed names the join. One that failed may have left
  // bytes in the join's file anywhere in its range, so that join goes.
  const bool passed = attempt.code == yenc::kResultOk;
  if (passed && !own->ended) {
    own->join = std::move(spare_);
    last_ = own;
  }
  spare_ = {};
  return Record(own, attempt);
}

FileResult SetJoins::Record(DecodeSet *set, const Attempt &attempt) {
  FileResult result{.code = attempt.code,
                    .set = set,
                    .part = attempt.part,
                    .longestLine = attempt.longestLine,
                    .crcDigits = attempt.crcDigits};
  if (set == nullptr) return result;
  set->textBytes += bytes_;
  set->whole = set->whole || attempt.part == 0;
  const bool joined = attempt.code == yenc::kResultOk || attempt.code == yenc::kResultPartRepeated;
  result.repeat = attempt.code == yenc::kResultPartRepeated || (joined && set->ended);
  if (!joined) {
    set->failedFiles.push_back(file_);
    return result;
  }
  set->parts.insert(attempt.part);
  set->total = std::max(set->total, attempt.total);
  return result;
}

std::int32_t SetJoins::End(DecodeSet &set) {
  set.ended = true;
  if (last_ == &set) {
    last_ = nullptr;
    for (const auto &other : sets_) {
      if (other->join.decoder != nullptr && other.get() != &set) last_ = other.get();
    }
  }
  if (set.join.decoder == nullptr) return yenc::kResultJoinIncomplete;
  set.join.decoder->EndJoin();
  const std::int32_t code = set.join.decoder->LastError();
  set.join.decoder.reset();
  return code;
}

}  // namespace yenc_cli
