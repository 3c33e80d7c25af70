// The files of -d and -t sorted into the sets that their blocks declare, by
// name and size, each set joined by a YEncDecoder object of its own as its
// files come, in any order. yenc reads none of the text itself: a join
// refuses a block of another set (-2010) once it has read its header, and
// says what the block declared, so the file goes to its own set's join next.
//
// A set's join ends as soon as every byte of it has come, so that only sets
// still under way hold a join. A file of a set that has ended is checked on
// its own and noted as a repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulated_host/host.h"
#include "emulated_host/yenc_decoder_object.h"

namespace yenc_cli {

// One join: a decoder object and the file it writes, none when it only verifies.
struct Join {
  std::unique_ptr<emulated_host::YEncDecoderObject> decoder;
  std::string staged;
};

struct DecodeSet {
  std::string name;  // the bytes that its text declares
  std::int64_t size = 0;
  std::int32_t total = 0;        // the parts it declares; 0 when no part says
  bool whole = false;            // one block without part fields
  std::set<std::int32_t> parts;  // the numbers of the parts joined
  std::int64_t textBytes = 0;    // of its files
  double seconds = 0;            // spent on its files
  std::string firstFile;
  std::vector<std::string> failedFiles;
  Join join;  // none before a part named it, and once it ended
  bool ended = false;
};

// What became of one file.
struct FileResult {
  std::int32_t code = 0;       // the class's LastError for it
  DecodeSet *set = nullptr;    // none when the file's header could not be read
  std::int32_t part = 0;       // the part it declares; 0 for a whole block
  double longestLine = 0;      // of its data lines
  std::int32_t crcDigits = 0;  // of its shortest CRC field; 0 for none
  bool repeat = false;         // of a part that its set has already
};

class SetJoins {
 public:
  // `stage` gives a new free path for a join to write; without it the joins only verify.
  using Stage = std::function<std::string()>;
  SetJoins(emulated_host::Host &host, const emulated_host::RegisteredClass &decoderClass, Stage stage)
      : host_(host), decoderClass_(decoderClass), stage_(std::move(stage)) {}

  FileResult Add(const std::string &path, std::int64_t bytes);

  // Ends the set's join: its LastError, kResultOk when the set is complete and
  // its file (if any) flushed. A join that fails removes its file.
  std::int32_t End(DecodeSet &set);

  const std::vector<std::unique_ptr<DecodeSet>> &Sets() const { return sets_; }

 private:
  struct Attempt {
    std::int32_t code = 0;
    std::string name;
    std::int64_t size = 0;
    std::int32_t part = 0;
    std::int32_t total = 0;
    double longestLine = 0;
    std::int32_t crcDigits = 0;
    bool headerRead = false;
  };

  Join NewJoin();
  Attempt Try(Join &join, void *source);
  FileResult JoinNewSet(void *source);
  DecodeSet *Find(const std::string &name, std::int64_t size);
  FileResult Record(DecodeSet *set, const Attempt &attempt);

  emulated_host::Host &host_;
  const emulated_host::RegisteredClass &decoderClass_;
  const Stage stage_;
  std::vector<std::unique_ptr<DecodeSet>> sets_;
  DecodeSet *last_ = nullptr;  // the set joined last, whose join is tried first
  Join spare_;                 // a join that no part has named yet
  std::string file_;           // the file being added, as messages name it
  std::int64_t bytes_ = 0;     // and its size
};

}  // namespace yenc_cli
