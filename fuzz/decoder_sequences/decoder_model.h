// A small model of YEncDecoder for the sequence fuzzer: which files hold the
// oracle's text as it was made and which were damaged, and what a join has
// taken. For text as made it knows every answer; for damaged text it knows
// only the rules that hold whatever the damage: a call that succeeds wrote
// the source's bytes, a call that fails left no destination.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace yenc::fuzz {

// One file of yEnc text: a whole block or part `part` (from 1) of the set.
struct TextFile {
  std::string name;
  int part = 0;  // 0: a whole block
  std::int64_t begin = 1;
  std::int64_t end = 0;
  bool damaged = false;
};

struct Expected {
  std::optional<bool> result;        // none: either answer may come
  std::optional<std::int32_t> code;  // none: any code that goes with the result
};

class DecoderModel {
 public:
  DecoderModel(std::string source, std::vector<TextFile> files, std::int64_t partCount)
      : source_(std::move(source)), files_(std::move(files)), partCount_(partCount) {}

  const std::string &Source() const { return source_; }
  const TextFile &File(std::size_t i) const { return files_[i]; }
  std::size_t FileCount() const { return files_.size(); }
  void Damage(std::size_t i) { files_[i].damaged = true; }

  Expected DecodeToFile(std::size_t file, bool destinationFree) const;
  Expected VerifyFile(std::size_t file) const;
  void BeginJoin() {
    joined_.clear();
    joining_ = true;
    brokenJoin_ = false;
  }
  // After the answer came: what the model expected of it, then it takes it in.
  Expected JoinPart(std::size_t file) const;
  void TakeJoinPart(std::size_t file, bool result, std::int32_t code);
  Expected EndJoin() const;
  bool JoinComplete() const;
  void EndJoinDone() {
    joining_ = false;
    joined_.clear();
  }
  bool Joining() const { return joining_; }

 private:
  std::string source_;
  std::vector<TextFile> files_;
  std::int64_t partCount_;
  bool joining_ = false;
  // A damaged part may have joined, or may have been refused after taking a
  // range: whether the set completes is then not known.
  bool brokenJoin_ = false;
  std::set<int> joined_;
};

}  // namespace yenc::fuzz
