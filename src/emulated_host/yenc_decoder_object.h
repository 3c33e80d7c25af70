// A YEncDecoder object driven as the host drives it: every call goes through
// the class's records (methods by name, properties at their offsets), so it
// works with the plugin loaded from its file as with one linked in.
#pragma once

#include <cstdint>
#include <string>

#include "emulated_host/host.h"

namespace emulated_host {

class YEncDecoderObject {
 public:
  // A new object, its constructor run. std::invalid_argument, before anything
  // is made, when the class lacks one of the methods with its exact
  // declaration, or one of the properties with its type and access.
  YEncDecoderObject(Host &host, const RegisteredClass &decoderClass);

  void *Object() const { return instance_.Object(); }

  // Arguments are object addresses (Reference::Object()), null for nil. A
  // Boolean result other than 0 or 1 is recorded as a problem of the host.
  bool DecodeToFile(void *source, void *destination);
  bool VerifyFile(void *source);
  bool BeginJoin(void *destination);
  bool BeginVerifyJoin();
  bool JoinPart(void *source);
  bool JoinComplete();
  bool EndJoin();
  // The text of the string the method returns, which the host then releases.
  std::string DeclaredName();

  std::int32_t LastError() const { return instance_->Get("LastError"); }
  bool RawText() const { return Boolean("RawText"); }
  void SetRawText(bool raw) { instance_->SetBoolean("RawText", raw); }
  double DeclaredSize() const { return instance_->GetDouble("DeclaredSize"); }
  std::int32_t DeclaredPart() const { return instance_->Get("DeclaredPart"); }
  std::int32_t DeclaredTotal() const { return instance_->Get("DeclaredTotal"); }
  bool CrcMatched() const { return Boolean("CrcMatched"); }
  double LongestLine() const { return instance_->GetDouble("LongestLine"); }
  std::int32_t CrcDigits() const { return instance_->Get("CrcDigits"); }

  // Drops the creator's reference now: the destructor runs unless the plugin still holds one.
  void Release() { instance_.Release(); }

 private:
  template <typename... Arguments>
  bool CallBoolean(const char *declaration, Arguments... arguments);
  // A Boolean property; one the plugin left other than 0 or 1 is a problem.
  bool Boolean(const char *name) const;

  Host &host_;
  Reference<Instance> instance_;
};

}  // namespace emulated_host
