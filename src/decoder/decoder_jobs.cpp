#include "decoder/decoder_jobs.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "contract/yenc_decoder.h"
#include "decoder/block_reader.h"
#include "decoder/crc32_combine.h"
#include "host/file_access.h"
#include "host/resolved_routines.h"

namespace yenc {

namespace {

void ReleaseString(HostString &s) {
  if (s != nullptr) UnlockString(s);
  s = nullptr;
}

// Every job starts with nothing declared.
void ForgetDeclared(DecoderData &data) {
  data.LastError = kResultOk;
  data.CrcMatched = 0;
  data.DeclaredPart = 0;
  data.DeclaredTotal = 0;
  data.DeclaredSize = 0;
  data.LongestLine = 0;
  data.CrcDigits = 0;
  ReleaseString(data.DeclaredName);
}

void KeepDeclared(DecoderData &data, const BlockHeader &header) {
  ReleaseString(data.DeclaredName);
  data.DeclaredName = BuildString(header.begin.name.data(), static_cast<std::int32_t>(header.begin.name.size()));
  data.DeclaredSize = static_cast<double>(header.begin.size);
  data.DeclaredPart = header.begin.part;
  data.DeclaredTotal = header.begin.total;
}

k32::HANDLE OpenSourceFile(DecoderData &data, void *source) {
  if (source == nullptr) {
    data.LastError = kResultSourceNil;
    return nullptr;
  }
  const k32::HANDLE file = OpenFolderItemFile(source, false).handle;
  if (file == nullptr) data.LastError = kResultOpenFailed;
  return file;
}

// Feeds the source to the reader until its block ends or is refused, then
// closes it; the text after the block is not read. A failed read refuses the
// block as a source that could not be read.
std::int32_t ReadBlock(DecoderData &data, k32::HANDLE source, BlockReader &reader) {
  std::uint8_t block[kFileBlockSize + kDecodeSlack];
  std::int32_t code = kResultOk;
  for (;;) {
    k32::DWORD count = 0;
    if (k32::kernel32.ReadFile(source, block, kFileBlockSize, &count, nullptr) == 0) {
      code = kResultOpenFailed;
      break;
    }
    if (count == 0) {
      code = reader.Finish();
      break;
    }
    code = reader.Read(block, count);
    if (code != kResultOk || reader.Ended()) break;
  }
  CloseFile(source, false);
  data.CrcMatched = code == kResultOk && reader.CrcMatched() ? 1 : 0;
  data.LongestLine = static_cast<double>(reader.LongestLine());
  data.CrcDigits = reader.Ended() ? reader.Trailer().crcDigits : 0;
  return code;
}

// A whole file decoded into a new destination, or only checked when there is none.
struct FileJob {
  DecoderData &data;
  void *destination;
  bool wholeOnly;
  k32::HANDLE file = nullptr;
};

std::int32_t FileJobHeader(void *context, const BlockHeader &header) {
  auto &job = *static_cast<FileJob *>(context);
  KeepDeclared(job.data, header);
  // A part alone holds fewer bytes than the file it belongs to.
  if (job.wholeOnly && header.Length() != header.begin.size) return kResultSizeMismatch;
  if (job.destination == nullptr) return kResultOk;
  const OpenedFile opened = OpenFolderItemFile(job.destination, true);
  job.file = opened.handle;
  if (job.file != nullptr) return kResultOk;
  // A file that took the name since the method's check is someone else's: it is left alone.
  return opened.nameTaken ? kResultDestinationExists : kResultDestinationNotWritten;
}

bool FileJobBytes(void *context, const std::uint8_t *bytes, std::size_t count) {
  const auto &job = *static_cast<const FileJob *>(context);
  return job.file == nullptr || WriteBytes(job.file, bytes, static_cast<std::uint32_t>(count));
}

bool RunFileJob(DecoderData &data, void *source, FileJob &job) {
  ForgetDeclared(data);
  const k32::HANDLE sourceFile = OpenSourceFile(data, source);
  if (sourceFile == nullptr) return false;
  BlockReader reader(data.RawText != 0, BlockEvents{FileJobHeader, FileJobBytes, &job});
  std::int32_t code = ReadBlock(data, sourceFile, reader);
  if (job.file != nullptr) {
    // Only a block that passed is flushed; the file of one that failed goes.
    if (!CloseFile(job.file, code == kResultOk) && code == kResultOk) code = kResultDestinationNotWritten;
    if (code != kResultOk) DeleteFolderItemFile(job.destination);
  }
  data.LastError = code;
  return code == kResultOk;
}

// The parts of a join lie in a host string's text, which has no alignment:
// each is copied in and out.
JoinedPart PartAt(const JoinState &join, std::int64_t index) {
  JoinedPart part;
  std::memcpy(&part, StringBytes(join.parts) + index * static_cast<std::int64_t>(sizeof part), sizeof part);
  return part;
}

void InsertPart(JoinState &join, std::int64_t index, const JoinedPart &part) {
  char *at = StringBytes(join.parts) + index * static_cast<std::int64_t>(sizeof part);
  std::memmove(at + sizeof part, at, static_cast<std::size_t>(join.partCount - index) * sizeof part);
  std::memcpy(at, &part, sizeof part);
  ++join.partCount;
}

// The first part joined whose range ends at or after `begin`.
std::int64_t FirstEndingFrom(const JoinState &join, std::int64_t begin) {
  std::int64_t low = 0;
  std::int64_t high = join.partCount;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    if (PartAt(join, middle).end < begin) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The set takes its name and size from its first part that passes, and room
// for as many parts as that part's total declares, or for the most a join
// tracks. Until one has passed, each part starts the set afresh.
std::int32_t StartSet(JoinState &join, const BlockHeader &header) {
  ReleaseString(join.name);
  ReleaseString(join.parts);
  if (header.begin.total > kMaxJoinParts) return kResultTooManyParts;
  const std::int64_t capacity = header.begin.total > 0 ? header.begin.total : kMaxJoinParts;
  join.parts =
      BuildString(nullptr, static_cast<std::int32_t>(capacity * static_cast<std::int64_t>(sizeof(JoinedPart))));
  if (join.parts == nullptr) return kResultRefused;
  join.capacity = capacity;
  join.name = BuildString(header.begin.name.data(), static_cast<std::int32_t>(header.begin.name.size()));
  join.size = header.begin.size;
  return kResultOk;
}

struct PartJob {
  DecoderData &data;
  bool repeated = false;     // the range was joined before: this copy is checked, not written
  std::int64_t slot = 0;     // where the part goes in the sorted parts, or the one it repeats
  std::int64_t written = 0;  // bytes of this copy written into the file, from its range's begin
};

std::int32_t PartJobHeader(void *context, const BlockHeader &header) {
  auto &job = *static_cast<PartJob *>(context);
  JoinState &join = job.data.Join;
  KeepDeclared(job.data, header);
  if (join.named == 0) {
    const std::int32_t refusal = StartSet(join, header);
    if (refusal != kResultOk) return refusal;
  } else if (header.begin.size != join.size || header.begin.name != StringView(join.name)) {
    return kResultPartOfOtherSet;
  }
  job.slot = FirstEndingFrom(join, header.part.begin);
  if (job.slot < join.partCount) {
    const JoinedPart found = PartAt(join, job.slot);
    if (found.begin <= header.part.end) {
      if (found.begin != header.part.begin || found.end != header.part.end) return kResultPartOverlaps;
      job.repeated = true;
      return kResultOk;
    }
  }
  if (join.partCount == join.capacity) return kResultTooManyParts;
  if (join.file != nullptr && !SeekFile(join.file, header.part.begin - 1)) {
    join.failed = 1;
    return kResultDestinationNotWritten;
  }
  return kResultOk;
}

bool PartJobBytes(void *context, const std::uint8_t *bytes, std::size_t count) {
  auto &job = *static_cast<PartJob *>(context);
  JoinState &join = job.data.Join;
  if (job.repeated || join.file == nullptr) return true;
  job.written += static_cast<std::int64_t>(count);
  if (WriteBytes(join.file, bytes, static_cast<std::uint32_t>(count))) return true;
  join.failed = 1;
  return false;
}

// A part refused after it wrote leaves its bytes in the file. Within the
// set's range the parts that pass write over them, as every byte of the set
// must come from one; beyond it they stay until EndJoin cuts the file.
void NoteRefusedBytes(JoinState &join, const PartJob &job, const BlockReader &reader) {
  if (job.written == 0) return;
  join.refusedEnd = std::max(join.refusedEnd, reader.Header().part.begin - 1 + job.written);
}

// Joins the part that passed its checks, or notes that it came before.
std::int32_t AddPart(JoinState &join, const PartJob &job, const BlockReader &reader) {
  if (job.repeated) return PartAt(join, job.slot).crc == reader.Crc() ? kResultPartRepeated : kResultPartOverlaps;
  const BlockHeader &header = reader.Header();
  InsertPart(join, job.slot, JoinedPart{header.part.begin, header.part.end, reader.Crc()});
  join.named = 1;
  join.bytesJoined += header.Length();
  if (header.begin.part > 0 && reader.Trailer().hasCrc) {
    join.hasCrc = 1;
    join.crc = reader.Trailer().crc;
  }
  return kResultOk;
}

// The CRC of the whole set, from those of its parts in their order.
std::uint32_t SetCrc(const JoinState &join) {
  std::uint32_t crc = 0;
  for (std::int64_t i = 0; i < join.partCount; ++i) {
    const JoinedPart part = PartAt(join, i);
    crc = Crc32Combine(crc, part.crc, part.end - part.begin + 1);
  }
  return crc;
}

void EndJoinState(JoinState &join, bool keepDestination) {
  if (join.file != nullptr) CloseFile(join.file, false);
  if (join.destination != nullptr) {
    if (!keepDestination) DeleteFolderItemFile(join.destination);
    UnlockObject(join.destination);
  }
  ReleaseString(join.name);
  ReleaseString(join.parts);
  join = JoinState{};
}

}  // namespace

bool DecodeFile(DecoderData &data, void *source, void *destination) {
  FileJob job{data, destination, true};
  return RunFileJob(data, source, job);
}

bool VerifyFile(DecoderData &data, void *source) {
  FileJob job{data, nullptr, false};
  return RunFileJob(data, source, job);
}

bool BeginJoin(DecoderData &data, void *destination) {
  AbandonJoin(data);
  ForgetDeclared(data);
  JoinState &join = data.Join;
  if (destination != nullptr) {
    const OpenedFile opened = OpenFolderItemFile(destination, true);
    if (opened.handle == nullptr) {
      data.LastError = opened.nameTaken ? kResultDestinationExists : kResultDestinationNotWritten;
      return false;
    }
    join.file = opened.handle;
    // Held until the join ends, when its file is kept or deleted.
    LockObject(destination);
    join.destination = destination;
  }
  join.active = 1;
  return true;
}

bool JoinPart(DecoderData &data, void *source) {
  if (data.Join.active == 0) {
    data.LastError = kResultRefused;
    return false;
  }
  ForgetDeclared(data);
  const k32::HANDLE sourceFile = OpenSourceFile(data, source);
  if (sourceFile == nullptr) return false;
  PartJob job{data};
  BlockReader reader(data.RawText != 0, BlockEvents{PartJobHeader, PartJobBytes, &job});
  std::int32_t code = ReadBlock(data, sourceFile, reader);
  if (code == kResultOk) {
    code = AddPart(data.Join, job, reader);
  } else {
    NoteRefusedBytes(data.Join, job, reader);
  }
  data.LastError = code;
  return code == kResultOk || code == kResultPartRepeated;
}

bool JoinComplete(const DecoderData &data) {
  const JoinState &join = data.Join;
  return join.active != 0 && join.named != 0 && join.failed == 0 && join.bytesJoined == join.size;
}

bool EndJoin(DecoderData &data) {
  JoinState &join = data.Join;
  if (join.active == 0) {
    data.LastError = kResultRefused;
    return false;
  }
  std::int32_t code = kResultOk;
  if (join.failed != 0) {
    code = kResultDestinationNotWritten;
  } else if (!JoinComplete(data)) {
    code = kResultJoinIncomplete;
  } else if (join.hasCrc != 0 && SetCrc(join) != join.crc) {
    code = kResultCrcMismatch;
  }
  if (code == kResultOk && join.file != nullptr) {
    // The set ends where its size says, whatever a refused part wrote beyond it.
    const bool ended = join.refusedEnd <= join.size || EndFileAt(join.file, join.size);
    if (!CloseFile(join.file, ended) || !ended) code = kResultDestinationNotWritten;
    join.file = nullptr;
  }
  EndJoinState(join, code == kResultOk);
  data.LastError = code;
  return code == kResultOk;
}

void AbandonJoin(DecoderData &data) {
  if (data.Join.active != 0) EndJoinState(data.Join, false);
}

}  // namespace yenc
