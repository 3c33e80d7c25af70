// Random sequences of YEncEncoder calls, run against the plugin linked in and
// against the model of class_model.h; any difference aborts.
//
// The input is read as a small program: a byte of host options, four source
// files, then operations on two objects: every method with nil, valid,
// existing, unreachable and unopenable arguments and any part size, writes of
// any LineLength, and the replacement of an object. After each operation the
// answers, LastError, LineLength, PartsDone, the handles held, the files in
// the folder, and every chunk that reached a stream or a file must agree.
// At the end no host string or reference may be left over.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "class_model.h"
#include "kernel32/kernel32.h"
#include "linux_kernel32/linux_kernel32.h"
#include "reliability/linked_plugin.h"
#include "sequence_input.h"
#include "support/temp_dir.h"

namespace yenc::fuzz {

namespace {

using emulated_host::PathAnswer;

constexpr int kObjects = 2;
constexpr int kMostOperations = 64;
constexpr std::size_t kLargestSource = 20'000;
// The first kSources names get their bytes before the operations start; the others exist once a
// job has created them. A destination can be any of them, so it may well exist already.
const char *const kNames[] = {"s0", "s1", "s2", "s3", "d0", "d1", "d2", "d3", "d4", "d5"};
constexpr std::size_t kSources = 4;
// Bytes whose encoding is escaped, or a space, which is not.

std::vector<std::size_t> writeSizes;
// The WriteFile that stood in the kernel32 table before RecordingWrite took its place.
k32::BOOL(K32_CALL *realWrite)(k32::HANDLE, const void *, k32::DWORD, k32::DWORD *, k32::Overlapped *) = nullptr;

// Notes the size asked for before passing the call on, so a write that fails is counted too. Step
// empties the list before each operation.
k32::BOOL K32_CALL RecordingWrite(k32::HANDLE file, const void *buffer, k32::DWORD toWrite, k32::DWORD *written,
                                  k32::Overlapped *overlapped) {
  writeSizes.push_back(toWrite);
  return realWrite(file, buffer, toWrite, written, overlapped);
}

// Aborting is what makes libFuzzer report the input and keep it.
[[noreturn]] void Differ(int operation, const std::string &what) {
  std::fprintf(stderr, "class_sequences: operation %d: %s\n", operation, what.c_str());
  std::abort();
}

std::string Shown(const std::vector<std::size_t> &sizes) {
  std::string text = "{";
  for (std::size_t size : sizes) text += " " + std::to_string(size);
  return text + " }";
}

std::vector<std::size_t> Sizes(const std::vector<std::string> &chunks) {
  std::vector<std::size_t> sizes;
  for (const std::string &chunk : chunks) sizes.push_back(chunk.size());
  return sizes;
}

std::string Joined(const std::vector<std::string> &chunks) {
  std::string text;
  for (const std::string &chunk : chunks) text += chunk;
  return text;
}

// Case 0 alone can give zero or a negative size. The others give 1 to 64, for many small parts,
// 8184 to 8200, on both sides of 8192, and 1 to 20,000, up to the largest source.
std::int32_t PartSize(Input &input) {
  switch (input.Byte() % 4) {
    case 0: return input.Integer();
    case 1: return 1 + input.Byte() % 64;
    case 2: return 8192 - 8 + input.Byte() % 17;
    default: return 1 + static_cast<std::int32_t>(input.Word() % kLargestSource);
  }
}

// Case 1 gives -4 to 135, which takes in zero, negative lengths and both neighbours of 128.
std::int32_t LineLength(Input &input) {
  switch (input.Byte() % 3) {
    case 0: return input.Integer();
    case 1: return static_cast<std::int32_t>(input.Byte() % 140) - 4;
    default: return 128;
  }
}

// Carries one input from its option byte to the final leak check. The disk folder dir_ belongs to
// the real objects and folder_ to the models; both start with the same sources and are then
// changed separately, so that comparing them after an operation shows where the two sides part.
class Run {
 public:
  Run(const std::uint8_t *data, std::size_t size) : input_(data, size) {}

  void Go() {
    const std::uint8_t options = input_.Byte();
    // Bit 3 withholds the routines that bits 0 to 2 name.
    const bool withholding = (options & 0x08) != 0;
    // Options 0x09 withhold the first routine, while 0x01 withholds nothing, as bit 3 is clear.
    // The models read these flags through a reference to host_, and the same flags drive the
    // Withhold calls below.
    host_.fileExists = !(withholding && (options & 0x01) != 0);
    host_.interfaces = !(withholding && (options & 0x02) != 0);
    host_.properties = !(withholding && (options & 0x04) != 0);
    emulated_host::HostOptions hostOptions;
    // The library writes numbers and the CRC itself where the host's own text would not do.
    hostOptions.formatZero =
        (options & 0x10) != 0 ? emulated_host::FormatZero::kEmpty : emulated_host::FormatZero::kDigit;
    hostOptions.hexNegative =
        (options & 0x20) != 0 ? emulated_host::HexNegative::kMinusSign : emulated_host::HexNegative::kBitPattern;

    for (std::size_t i = 0; i < kSources; ++i) {
      folder_[kNames[i]] = SourceBytes(input_, kLargestSource);
      dir_.Write(kNames[i], folder_[kNames[i]]);
    }
    // The baseline for the counts below, so that handles the process already had open are not
    // taken for the plugin's.
    handlesAtStart_ = k32::linux_layer::OpenHandleCount();
    {
      // The objects come from this host, so they live and die within its block.
      test::LinkedPluginHost linked(hostOptions);
      if (!host_.fileExists) linked.host().Withhold("fileExistsGetter");
      if (!host_.interfaces) linked.host().Withhold("GetInterfaceRoutine");
      if (!host_.properties) linked.host().Withhold("REALGetPropValueString");
      linked_ = &linked;
      for (int i = 0; i < kObjects; ++i) Renew(i);
      for (operation_ = 0; operation_ < kMostOperations && !input_.Empty(); ++operation_) Step();
      // Destroying the objects must close the sources they still hold and give up their
      // references, so this has to come before both the handle count and the problem report.
      for (auto &object : objects_) object.reset();
      if (k32::linux_layer::OpenHandleCount() != handlesAtStart_)
        Differ(operation_, "a handle is left open at the end");
      const std::string problems = linked.host().ProblemReport();
      if (!problems.empty()) Differ(operation_, "the host reports:\n" + problems);
      linked_ = nullptr;
    }
  }

 private:
  void Renew(int i) {
    // Without the reset, NewEncoder would run while the old object still lived and perhaps held
    // its source. The new model shares folder_, so files from earlier jobs remain on both sides.
    objects_[i].reset();
    objects_[i].emplace(linked_->NewEncoder());
    models_[i] = std::make_unique<ModelEncoder>(folder_, host_);
  }

  // One argument in both forms: what the plugin is handed and what the model is told. The
  // reference has to outlive the call; without one, Object gives null, which is nil to the plugin.
  struct Item {
    std::optional<emulated_host::Reference<emulated_host::FolderItem>> reference;
    ModelItem model;
    void *Object() const { return reference ? reference->Object() : nullptr; }
  };

  Item NewItem() {
    const std::uint8_t choice = input_.Byte();
    Item item;
    // 0 is nil, 1 to 10 pick from kNames, and 11 is a file in a folder that does not exist.
    const std::size_t which = choice % 12;
    if (which == 0) return item;
    item.model.nil = false;
    if (which == 11) {
      item.model.name = "lost";
      item.model.folderExists = false;
    } else {
      item.model.name = kNames[which - 1];
    }
    // Bits 4 to 6 pick the path answer: 6 and 7 spoil it, the rest leave it usable. Choice 0x65 is
    // 101, so 101 % 12 = 5 picks "d0", and 6 gives it no path.
    const std::uint8_t answer = (choice >> 4) % 8;
    const PathAnswer path = answer == 6 ? PathAnswer::kNoPath : answer == 7 ? PathAnswer::kNoUtf16 : PathAnswer::kPath;
    item.model.opens = path == PathAnswer::kPath;
    const auto where = item.model.folderExists ? dir_ / item.model.name : dir_ / "missing" / item.model.name;
    item.reference.emplace(linked_->host().NewFolderItem(where, path));
    return item;
  }

  struct Stream {
    std::optional<emulated_host::Reference<emulated_host::StreamWriter>> writer;
    std::optional<emulated_host::Reference<emulated_host::PlainObject>> plain;
    ModelStream model = ModelStream::kNil;
    void *Object() const { return writer ? writer->Object() : plain ? plain->Object() : nullptr; }
  };

  Stream NewStream() {
    Stream stream;
    // One value in eight is nil and one an object without the stream interface; the other six give
    // a working writer.
    switch (input_.Byte() % 8) {
      case 0: break;
      case 1:
        stream.plain.emplace(linked_->host().NewPlainObject());
        stream.model = ModelStream::kNoInterface;
        break;
      default: stream.writer.emplace(linked_->host().NewStreamWriter()); stream.model = ModelStream::kWriter;
    }
    return stream;
  }

  // Bit 4 of the byte picks the object and the remainder by 9 the method: 0x17 is 23, which is
  // EncodePartToStream (5) on object 1.
  void Step() {
    const std::uint8_t op = input_.Byte();
    const int i = (op >> 4) & 1;
    emulated_host::YEncEncoderObject &object = *objects_[i];
    ModelEncoder &model = *models_[i];
    writeSizes.clear();
    switch (op % 9) {
      case 0: {
        const Item source = NewItem();
        const Item destination = NewItem();
        // C++ may evaluate the two calls in either order. That does no harm, since the object
        // works on dir_ and the model on folder_. The same holds for the other cases.
        Compare(object.EncodeToFile(source.Object(), destination.Object()),
                model.EncodeToFile(source.model, destination.model), nullptr, "EncodeToFile");
        CompareFile(destination.model);
        break;
      }
      case 1: {
        const Item source = NewItem();
        const Stream stream = NewStream();
        Compare(object.EncodeToStream(source.Object(), stream.Object()),
                model.EncodeToStream(source.model, stream.model), &stream, "EncodeToStream");
        break;
      }
      case 2: {
        const Item source = NewItem();
        const std::int32_t partSize = PartSize(input_);
        Compare(object.BeginMultiPart(source.Object(), partSize), model.BeginMultiPart(source.model, partSize), nullptr,
                "BeginMultiPart(" + std::to_string(partSize) + ")");
        break;
      }
      case 3: {
        const Item destination = NewItem();
        Compare(object.EncodePartToFile(destination.Object()), model.EncodePartToFile(destination.model), nullptr,
                "EncodePartToFile");
        CompareFile(destination.model);
        break;
      }
      case 4:
      case 5: {
        const Stream stream = NewStream();
        Compare(object.EncodePartToStream(stream.Object()), model.EncodePartToStream(stream.model), &stream,
                "EncodePartToStream");
        break;
      }
      case 6:
        // There is no answer to compare; a source left open shows up in the handle count of
        // CompareStates.
        object.EndMultiPart();
        model.EndMultiPart();
        break;
      case 7: {
        const std::int32_t lineLength = LineLength(input_);
        if (!object.SetLineLength(lineLength)) Differ(operation_, "LineLength cannot be set");
        model.lineLength = lineLength;
        break;
      }
      // This destroys the model that the reference above names, so nothing after the switch may
      // use it; CompareStates goes through the arrays again.
      default: Renew(i);
    }
    CompareStates();
  }

  // Compares chunk by chunk sizes as well as the text, so the same text cut differently is a
  // difference. `stream` is null for calls that take none.
  void Compare(bool result, const ModelAnswer &expected, const Stream *stream, const std::string &call) {
    if (result != expected.result) {
      Differ(operation_,
             call + " answered " + std::to_string(result) + ", the model " + std::to_string(expected.result));
    }
    const std::vector<std::size_t> sizes = Sizes(expected.chunks);
    // Without a created file no write at all is expected, which also catches a stream job or a
    // refused call that writes to a file.
    const std::vector<std::size_t> fileSizes = expected.createdFile ? sizes : std::vector<std::size_t>{};
    if (writeSizes != fileSizes) {
      Differ(operation_, call + " wrote chunks " + Shown(writeSizes) + " to files, the model " + Shown(fileSizes));
    }
    // A nil stream or a plain object has recorded nothing to look at. A writer is new for its
    // call, so its chunks are those of this call alone.
    if (stream != nullptr && stream->writer) {
      if ((*stream->writer)->ChunkSizes() != sizes) {
        Differ(operation_, call + " gave the stream chunks " + Shown((*stream->writer)->ChunkSizes()) + ", the model " +
                               Shown(sizes));
      }
      if ((*stream->writer)->Data() != Joined(expected.chunks))
        Differ(operation_, call + " gave the stream other text");
    }
  }

  // Only a file method's destination can have changed.
  void CompareFile(const ModelItem &destination) {
    // Reached after refused calls too: a destination that already existed must still hold its old
    // bytes.
    const auto file = folder_.find(destination.name);
    if (destination.nil || !destination.folderExists || file == folder_.end()) return;
    if (test::ReadWholeFile(dir_ / destination.name) != file->second) {
      Differ(operation_, destination.name + " holds other text");
    }
  }

  // Looks at both objects, not just the one called, so a call that disturbs the other object is
  // noticed.
  void CompareStates() {
    std::size_t held = 0;
    for (int i = 0; i < kObjects; ++i) {
      const std::string which = "object " + std::to_string(i) + ": ";
      if (objects_[i]->LastError() != models_[i]->LastError()) {
        Differ(operation_, which + "LastError " + std::to_string(objects_[i]->LastError()) + ", the model " +
                               std::to_string(models_[i]->LastError()));
      }
      if (objects_[i]->LineLength() != models_[i]->lineLength) Differ(operation_, which + "LineLength differs");
      if (objects_[i]->PartsDone() != models_[i]->PartsDone()) Differ(operation_, which + "PartsDone differs");
      held += models_[i]->HoldsSource() ? 1 : 0;
    }
    // A model that holds its source stands for one open handle. Were fewer handles open than at
    // the start, the unsigned difference would wrap to a huge number and still not match.
    const std::size_t open = k32::linux_layer::OpenHandleCount() - handlesAtStart_;
    if (open != held) {
      Differ(operation_, std::to_string(open) + " handles open, the model " + std::to_string(held));
    }
    for (const char *name : kNames) {
      // Checks both directions: a file left behind by a refused job, and one the model has but the
      // disk lacks.
      if (std::filesystem::exists(dir_ / name) != folder_.contains(name)) {
        Differ(operation_, std::string(name) + " exists only on one side");
      }
    }
  }

  Input input_;
  test::TempDir dir_;
  // The models keep references to folder_ and host_, which must stay declared before models_ so
  // that they are destroyed after it.
  ModelFolder folder_;
  ModelHost host_;
  // Points to a local of Go and is valid only inside its block, where Renew, NewItem and NewStream
  // use it.
  test::LinkedPluginHost *linked_ = nullptr;
  std::optional<emulated_host::YEncEncoderObject> objects_[kObjects];
  std::unique_ptr<ModelEncoder> models_[kObjects];
  int operation_ = 0;
  std::size_t handlesAtStart_ = 0;
};

}  // namespace

}  // namespace yenc::fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // libFuzzer calls this once, before the first input. The old pointer must be saved before it is
  // replaced, or RecordingWrite would end up calling itself.
  yenc::fuzz::realWrite = k32::kernel32.WriteFile;
  k32::kernel32.WriteFile = yenc::fuzz::RecordingWrite;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // A new Run for each input gives it a folder, models and objects of its own, so an input behaves
  // the same when replayed alone.
  yenc::fuzz::Run(data, size).Go();
  return 0;
}
