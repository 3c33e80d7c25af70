// A small model of a YEncEncoder object as a script sees it: what each
// method answers, what LastError and PartsDone then say, whether the object
// holds its source open, and every chunk of text that reaches a stream or a
// file. Written from the class's rules alone; the yEnc text comes from the
// test oracle of support/yenc_oracle.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace yenc::fuzz {

// The files of the test folder: name to bytes.
using ModelFolder = std::map<std::string, std::string>;

// What the host offers of the routines whose absence the class answers for.
struct ModelHost {
  bool fileExists = true;
  bool interfaces = true;
  bool properties = true;
};

// A FolderItem argument: nil, or an item for a file name in the folder (or
// in a folder that does not exist), for which the host may give no path or
// no UTF-16 form of it.
struct ModelItem {
  bool nil = true;
  std::string name;
  bool folderExists = true;
  bool opens = true;  // the host gives a path in a form the open can use
};

enum class ModelStream { kNil, kWriter, kNoInterface };

struct ModelAnswer {
  bool result = false;
  std::vector<std::string> chunks;  // to the stream, or written to the new file
  bool createdFile = false;
};

class ModelEncoder {
 public:
  ModelEncoder(ModelFolder &folder, const ModelHost &host) : folder_(folder), host_(host) {}

  ModelAnswer EncodeToFile(const ModelItem &source, const ModelItem &destination);
  ModelAnswer EncodeToStream(const ModelItem &source, ModelStream stream);
  ModelAnswer BeginMultiPart(const ModelItem &source, std::int32_t partSize);
  void EndMultiPart() { sourceOpen_ = false; }
  ModelAnswer EncodePartToFile(const ModelItem &destination);
  ModelAnswer EncodePartToStream(ModelStream stream);
  bool PartsDone() const { return !(multiPart_ && partsEncoded_ < partCount_); }

  std::int32_t lineLength = 128;
  std::int32_t LastError() const { return lastError_; }
  bool HoldsSource() const { return sourceOpen_; }

 private:
  bool CheckNewDestination(const ModelItem &destination);
  bool CheckStream(ModelStream stream);
  void StartAfresh();
  bool OpenSource(const ModelItem &source);
  bool OpenDestination(const ModelItem &destination, ModelAnswer &answer);
  ModelAnswer WholeJob(const ModelItem &source, const ModelItem *destination);
  ModelAnswer PartJob(const ModelItem *destination);
  void Deliver(ModelAnswer &answer, const ModelItem *destination, std::vector<std::string> chunks);
  bool Refuse(std::int32_t code);

  ModelFolder &folder_;
  const ModelHost &host_;
  std::int32_t lastError_ = 0;
  bool multiPart_ = true;  // a new object answers as if its (empty) job were done
  std::int64_t partCount_ = 0;
  std::int64_t partsEncoded_ = 0;
  std::int32_t partSize_ = 0;
  bool sourceOpen_ = false;
  std::string sourceName_;
  std::string sourceBytes_;
};

}  // namespace yenc::fuzz
