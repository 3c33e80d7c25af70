// Random sequences of YEncDecoder calls on the oracle's text of a random
// source, whole and in parts, some of it damaged, run against the plugin
// linked in and against the model of decoder_model.h; any difference aborts.
//
// The input is read as a small program: the source's bytes, its part size
// and line length, damage to plant (a flipped byte, a cut, an inserted
// byte, anywhere in a file), then operations on one object: DecodeToFile,
// VerifyFile, BeginJoin, BeginVerifyJoin, JoinPart, JoinComplete, EndJoin
// and RawText. Whatever the damage, a call that succeeds must have written
// the source's bytes, and one that fails must leave no destination. At the
// end no handle, host string or reference may be left over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "contract/yenc_decoder.h"
#include "decoder_model.h"
#include "linux_kernel32/linux_kernel32.h"
#include "reliability/linked_plugin.h"
#include "sequence_input.h"
#include "support/temp_dir.h"
#include "support/yenc_oracle.h"

namespace yenc::fuzz {

namespace {

constexpr int kMostOperations = 48;
constexpr std::size_t kLargestSource = 12'000;
constexpr std::size_t kMostParts = 6;

[[noreturn]] void Differ(int operation, const std::string &what) {
  std::fprintf(stderr, "decoder_sequences: operation %d: %s\n", operation, what.c_str());
  std::abort();
}

class Run {
 public:
  Run(const std::uint8_t *data, std::size_t size) : input_(data, size) {}

  void Go() {
    MakeFiles();
    const std::size_t handlesAtStart = k32::linux_layer::OpenHandleCount();
    {
      test::LinkedPluginHost linked;
      linked_ = &linked;
      decoder_.emplace(linked.NewDecoder());
      for (operation_ = 0; operation_ < kMostOperations && !input_.Empty(); ++operation_) Step();
      decoder_.reset();
      // The object's end abandons a join, and its destination with it.
      if (std::filesystem::exists(Destination())) Differ(operation_, "the object went, and its join's file stayed");
      if (k32::linux_layer::OpenHandleCount() != handlesAtStart) Differ(operation_, "a handle is left open");
      const std::string problems = linked.host().ProblemReport();
      if (!problems.empty()) Differ(operation_, "the host reports:\n" + problems);
      linked_ = nullptr;
    }
  }

 private:
  // The whole block first, then the parts.
  void MakeFiles() {
    const std::string source = SourceBytes(input_, kLargestSource);
    const std::size_t partSize = 1 + (input_.Word() % std::max<std::size_t>(source.size(), 1));
    const auto lineLength = static_cast<std::int32_t>(input_.Byte() % 140) - 4;
    // An empty source has no parts, as the encoder makes none.
    const std::size_t parts = (source.size() + partSize - 1) / partSize;
    std::vector<TextFile> files{{"whole", 0, 1, static_cast<std::int64_t>(source.size()), false}};
    texts_.push_back(test::WholeBlock("set.bin", source, lineLength));
    for (std::size_t number = 1; number <= parts && number <= kMostParts; ++number) {
      const auto begin = static_cast<std::int64_t>((number - 1) * partSize);
      const auto end =
          std::min<std::int64_t>(begin + static_cast<std::int64_t>(partSize), static_cast<std::int64_t>(source.size()));
      files.push_back({"part" + std::to_string(number), static_cast<int>(number), begin + 1, end, false});
      texts_.push_back(test::PartBlock("set.bin", source, partSize, number, lineLength));
    }
    // A set cut short of its parts is one whose last parts are missing.
    model_.emplace(source, files, static_cast<std::int64_t>(parts));
    for (int damage = input_.Byte() % 4; damage > 0; --damage) Damage();
    for (std::size_t i = 0; i < texts_.size(); ++i) dir_.Write(model_->File(i).name, texts_[i]);
  }

  void Damage() {
    const std::size_t file = input_.Byte() % texts_.size();
    std::string &text = texts_[file];
    if (text.empty()) return;
    const std::size_t at = input_.Word() % text.size();
    const std::uint8_t value = input_.Byte();
    switch (input_.Byte() % 3) {
      case 0:
        if (value == 0) return;
        text[at] = static_cast<char>(text[at] ^ value);
        break;
      case 1: text.resize(at); break;
      default: text.insert(at, 1, static_cast<char>(value)); break;
    }
    model_->Damage(file);
  }

  std::filesystem::path Destination() const { return dir_ / "decoded.bin"; }

  std::size_t AnyFile() { return input_.Byte() % model_->FileCount(); }
  // Joins take parts only: a whole block overlaps them all.
  std::size_t AnyPart() { return 1 + input_.Byte() % (model_->FileCount() - 1); }

  void Check(const char *call, const Expected &expected, bool result) {
    const std::int32_t code = decoder_->LastError();
    if (expected.result && *expected.result != result) {
      Differ(operation_,
             std::string(call) + " returned " + (result ? "true" : "false") + " with " + std::to_string(code));
    }
    if (expected.code && *expected.code != code) {
      Differ(operation_, std::string(call) + ": LastError " + std::to_string(code) + " where " +
                             std::to_string(*expected.code) + " was expected");
    }
    if (result != (code == kResultOk || code == kResultPartRepeated)) {
      Differ(operation_,
             std::string(call) + " returned " + (result ? "true" : "false") + " with " + std::to_string(code));
    }
  }

  // What a file call left: no file at all after a failure; after a success
  // the source's bytes, where a CRC vouched for them (damage may have taken
  // a CRC field away, and then wrong bytes pass uncounted).
  void CheckDestination(const char *call, bool result, bool vouched) {
    const bool exists = std::filesystem::exists(Destination());
    if (!result && exists) Differ(operation_, std::string(call) + " failed and left its destination");
    if (result && vouched && test::ReadWholeFile(Destination()) != model_->Source()) {
      Differ(operation_, std::string(call) + " succeeded with bytes other than the source's");
    }
  }

  void RemoveDestination() {
    if (!model_->Joining() || verifyOnly_) std::filesystem::remove(Destination());
  }

  void Step() {
    switch (input_.Byte() % 8) {
      case 0: {
        const std::size_t file = AnyFile();
        const bool free = !std::filesystem::exists(Destination());
        auto source = linked_->host().NewFolderItem(dir_ / model_->File(file).name);
        auto destination = linked_->host().NewFolderItem(Destination());
        const bool result = decoder_->DecodeToFile(source.Object(), destination.Object());
        Check("DecodeToFile", model_->DecodeToFile(file, free), result);
        if (free) {
          CheckDestination("DecodeToFile", result, !model_->File(file).damaged || decoder_->CrcMatched());
          RemoveDestination();
        }
        break;
      }
      case 1: {
        const std::size_t file = AnyFile();
        auto source = linked_->host().NewFolderItem(dir_ / model_->File(file).name);
        const bool result = decoder_->VerifyFile(source.Object());
        Check("VerifyFile", model_->VerifyFile(file), result);
        if (result && !model_->File(file).damaged && !decoder_->CrcMatched()) {
          Differ(operation_, "VerifyFile passed the oracle's text without its CRC");
        }
        break;
      }
      case 2:
      case 3: {
        // A new join abandons the one before, whose destination goes.
        const bool verifyOnly = input_.Byte() % 2 == 0;
        bool result = false;
        if (verifyOnly) {
          result = decoder_->BeginVerifyJoin();
        } else {
          std::filesystem::remove(Destination());
          auto destination = linked_->host().NewFolderItem(Destination());
          result = decoder_->BeginJoin(destination.Object());
        }
        if (!result) Differ(operation_, "a join did not start: " + std::to_string(decoder_->LastError()));
        model_->BeginJoin();
        verifyOnly_ = verifyOnly;
        break;
      }
      case 4:
      case 5: {
        if (model_->FileCount() == 1) break;
        const std::size_t file = AnyPart();
        auto source = linked_->host().NewFolderItem(dir_ / model_->File(file).name);
        const Expected expected = model_->JoinPart(file);
        const bool result = decoder_->JoinPart(source.Object());
        Check("JoinPart", expected, result);
        model_->TakeJoinPart(file, result, decoder_->LastError());
        break;
      }
      case 6: {
        const bool complete = decoder_->JoinComplete();
        const Expected ended = model_->EndJoin();
        if (ended.result && *ended.result != complete && model_->Joining()) {
          Differ(operation_, std::string("JoinComplete answered ") + (complete ? "true" : "false"));
        }
        const bool result = decoder_->EndJoin();
        Check("EndJoin", ended, result);
        if (model_->Joining() && !verifyOnly_) CheckDestination("EndJoin", result, ended.result.has_value());
        model_->EndJoinDone();
        RemoveDestination();
        break;
      }
      default: decoder_->SetRawText(input_.Byte() % 2 == 0); break;
    }
  }

  Input input_;
  test::TempDir dir_;
  std::vector<std::string> texts_;
  std::optional<DecoderModel> model_;
  test::LinkedPluginHost *linked_ = nullptr;
  std::optional<emulated_host::YEncDecoderObject> decoder_;
  bool verifyOnly_ = false;
  int operation_ = 0;
};

}  // namespace

}  // namespace yenc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  yenc::fuzz::Run(data, size).Go();
  return 0;
}
