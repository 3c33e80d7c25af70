// A YEncEncoder object driven as the host drives it: every call goes through
// the class's records (methods by name, properties at their offsets), so it
// works with the plugin loaded from its file as with one linked in.
#pragma once

#include <cstdint>

#include "emulated_host/host.h"

namespace emulated_host {

class YEncEncoderObject {
 public:
  // A new object, its constructor run. std::invalid_argument, before anything
  // is made, when the class lacks one of the methods with its exact
  // declaration, or the Integer property LineLength or LastError.
  YEncEncoderObject(Host &host, const RegisteredClass &yencClass);

  // The address the plugin's routines are given.
  void *Object() const { return instance_.Object(); }
  Instance &AsInstance() { return *instance_; }

  // Arguments are object addresses (Reference::Object()), null for nil. A
  // Boolean result other than 0 or 1 is recorded as a problem of the host.
  bool EncodeToFile(void *source, void *destination);
  bool EncodeToStream(void *source, void *stream);
  bool BeginMultiPart(void *source, std::int32_t partSize);
  void EndMultiPart();
  bool EncodePartToFile(void *destination);
  bool EncodePartToStream(void *stream);
  bool PartsDone();
  // Makes part `number` the next that EncodePartToFile or EncodePartToStream
  // encodes, exactly as the job from its start gives it, and the parts after
  // it those that follow. Objects that each begin the same source can so
  // share out its parts, each seeking to its own before encoding them.
  bool SeekPart(std::int32_t number);

  std::int32_t LineLength() const { return instance_->Get("LineLength"); }
  // False when the class makes LineLength read-only.
  bool SetLineLength(std::int32_t value) { return instance_->Set("LineLength", value); }
  std::int32_t LastError() const { return instance_->Get("LastError"); }

  // Drops the creator's reference now: the destructor runs unless the plugin still holds one.
  void Release() { instance_.Release(); }

 private:
  // Calls the method of that declaration and checks that it answers a Boolean.
  template <typename... Arguments>
  bool CallBoolean(const char *declaration, Arguments... arguments);

  Host &host_;
  Reference<Instance> instance_;
};

}  // namespace emulated_host
