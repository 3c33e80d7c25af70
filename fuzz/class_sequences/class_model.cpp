/*
 * Predicts what a YEncEncoder call answers, with strings in memory standing for the files on disk.
 * The encoding calls check their destination or stream first; a whole job then opens its source,
 * while a part job goes on with the bytes and counters that BeginMultiPart left. The oracle cuts
 * the text into chunks and Deliver records them as the answer. Failing paths end in Refuse, so the
 * order of the checks decides which code LastError shows when several arguments are bad.
 */
#include "class_model.h"

#include <algorithm>

#include "contract/yenc_encoder.h"
#include "support/yenc_oracle.h"

namespace yenc::fuzz {

bool ModelEncoder::Refuse(std::int32_t code) {
  lastError_ = code;
  return false;
}

// Runs before StartAfresh, so a refusal here changes lastError_ alone and a multipart job in
// progress can go on.
bool ModelEncoder::CheckNewDestination(const ModelItem &destination) {
  if (destination.nil) return Refuse(kResultDestinationNil);
  if (!host_.fileExists) return Refuse(kResultRefused);
  if (destination.folderExists && folder_.contains(destination.name)) return Refuse(kResultDestinationExists);
  return true;
}

bool ModelEncoder::CheckStream(ModelStream stream) {
  if (stream != ModelStream::kWriter || !host_.interfaces) return Refuse(kResultStreamNil);
  return true;
}

// Every job starts afresh: an earlier job's source is closed and no multipart
// job is left.
void ModelEncoder::StartAfresh() {
  sourceOpen_ = false;
  lastError_ = kResultOk;
  multiPart_ = false;
  partCount_ = 0;
  partsEncoded_ = 0;
}

// Starting afresh comes before the checks: even a nil source ends the job before it.
bool ModelEncoder::OpenSource(const ModelItem &source) {
  StartAfresh();
  if (source.nil) return Refuse(kResultSourceNil);
  if (!host_.properties) return Refuse(kResultRefused);
  sourceName_ = source.name;
  const auto file = folder_.find(source.name);
  if (!source.folderExists || !source.opens || file == folder_.end()) return Refuse(kResultOpenFailed);
  sourceBytes_ = file->second;
  sourceOpen_ = true;
  return true;
}

bool ModelEncoder::OpenDestination(const ModelItem &destination, ModelAnswer &answer) {
  if (!destination.folderExists || !destination.opens) return Refuse(kResultDestinationNotWritten);
  folder_[destination.name] = "";
  answer.createdFile = true;
  return true;
}

void ModelEncoder::Deliver(ModelAnswer &answer, const ModelItem *destination, std::vector<std::string> chunks) {
  if (destination != nullptr) {
    for (const std::string &chunk : chunks) folder_[destination->name] += chunk;
  }
  answer.chunks = std::move(chunks);
  answer.result = true;
  lastError_ = kResultOk;
}

ModelAnswer ModelEncoder::WholeJob(const ModelItem &source, const ModelItem *destination) {
  ModelAnswer answer;
  if (!OpenSource(source)) return answer;
  if (destination != nullptr && !OpenDestination(*destination, answer)) {
    sourceOpen_ = false;
    return answer;
  }
  const test::BlockFields fields{lineLength, static_cast<std::int64_t>(sourceBytes_.size()), sourceName_};
  Deliver(answer, destination, test::ModelBlockChunks(fields, sourceBytes_));
  sourceOpen_ = false;
  return answer;
}

ModelAnswer ModelEncoder::PartJob(const ModelItem *destination) {
  ModelAnswer answer;
  // PartsDone is true without a job or after the last part. The second test catches EndMultiPart,
  // which closes the source but leaves the counters, so PartsDone still answers false then.
  if (PartsDone() || !sourceOpen_) {
    Refuse(kResultRefused);
    return answer;
  }
  // A destination that cannot be opened leaves partsEncoded_ and the source as they are, so the
  // same part can be asked for again.
  if (destination != nullptr && !OpenDestination(*destination, answer)) return answer;
  const auto size = static_cast<std::int64_t>(sourceBytes_.size());
  if (partCount_ == 1) {
    Deliver(answer, destination, test::ModelBlockChunks({lineLength, size, sourceName_}, sourceBytes_));
    // A job of one part closes its source here; with several parts it stays open after the last
    // one, until EndMultiPart or another job.
    sourceOpen_ = false;
  } else {
    // With 10 bytes and a part size of 4, the offsets are 0, 4 and 8 and the lengths 4, 4 and 2.
    const std::int64_t offset = partsEncoded_ * partSize_;
    const std::int64_t length = std::min<std::int64_t>(partSize_, size - offset);
    const test::BlockFields fields{lineLength, size, sourceName_, partsEncoded_ + 1, offset, length};
    Deliver(answer, destination,
            test::ModelBlockChunks(fields,
                                   std::string_view(sourceBytes_)
                                       .substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length))));
  }
  ++partsEncoded_;
  return answer;
}

ModelAnswer ModelEncoder::EncodeToFile(const ModelItem &source, const ModelItem &destination) {
  if (!CheckNewDestination(destination)) return {};
  return WholeJob(source, &destination);
}

ModelAnswer ModelEncoder::EncodeToStream(const ModelItem &source, ModelStream stream) {
  if (!CheckStream(stream)) return {};
  return WholeJob(source, nullptr);
}

ModelAnswer ModelEncoder::BeginMultiPart(const ModelItem &source, std::int32_t partSize) {
  ModelAnswer answer;
  // Tested ahead of the source, so a nil source with part size 0 gives kResultRefused, not
  // kResultSourceNil.
  if (partSize <= 0) {
    StartAfresh();
    Refuse(kResultRefused);
    return answer;
  }
  if (!OpenSource(source)) return answer;
  multiPart_ = true;
  partSize_ = partSize;
  const auto size = static_cast<std::int64_t>(sourceBytes_.size());
  // Rounds up in 64 bits: 10 bytes in parts of 4 give 13 / 4 = 3. An empty source gives 0 parts,
  // so the call succeeds, PartsDone is true at once and the source stays open.
  partCount_ = (size + partSize - 1) / partSize;
  answer.result = true;
  return answer;
}

ModelAnswer ModelEncoder::EncodePartToFile(const ModelItem &destination) {
  if (!CheckNewDestination(destination)) return {};
  return PartJob(&destination);
}

ModelAnswer ModelEncoder::EncodePartToStream(ModelStream stream) {
  if (!CheckStream(stream)) return {};
  return PartJob(nullptr);
}

}  // namespace yenc::fuzz
