// The emulated REALbasic host: the routines a plugin calls, served with
// strict accounting of strings and object references.
//
// The resolver handed to REALPluginMain takes no context, so the host is
// process-wide: a Host installs itself as the current one while it lives,
// and at most one lives at a time. Everything the plugin can reach is safe to
// call from several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "emulated_host/call_log.h"
#include "emulated_host/class_registry.h"
#include "emulated_host/host_objects.h"
#include "emulated_host/instance.h"
#include "emulated_host/object_table.h"
#include "emulated_host/problem_log.h"
#include "emulated_host/reference.h"
#include "emulated_host/renderings.h"
#include "emulated_host/string_table.h"

namespace emulated_host {

struct HostOptions {
  // What REALGetRBVersion gives. From 5.9 on, method records are four words
  // long; below, three. 5.9 is the first version with four.
  double version = 5.9;
  // The byte offset of the instance data within every object, written into
  // word 5 of each class definition; a multiple of 8.
  std::intptr_t dataOffset = 24;
  FormatZero formatZero = FormatZero::kDigit;
  HexNegative hexNegative = HexNegative::kBitPattern;
};

class Host {
 public:
  // std::logic_error when another Host lives; std::invalid_argument for a
  // data offset that is negative or not a multiple of 8.
  explicit Host(HostOptions options = {});
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;
  ~Host();

  // The Host that the resolver and the host routines serve; null when none lives.
  static Host *Current();

  const HostOptions &Options() const { return options_; }

  // Withholds an entry point (the resolver gives none for it) or a global
  // method (REALLoadGlobalMethod gives none for that declaration); Offer
  // serves it again.
  void Withhold(std::string_view nameOrDeclaration) { calls_.Withhold(nameOrDeclaration); }
  void Offer(std::string_view nameOrDeclaration) { calls_.Offer(nameOrDeclaration); }

  // Every name asked of the resolver, in order, withheld ones included.
  std::vector<std::string> LookUps() const { return calls_.LookUps(); }
  // Every declaration asked of REALLoadGlobalMethod, in order.
  std::vector<std::string> MethodLoads() const { return calls_.MethodLoads(); }

  // While tracing, every host call but the look-ups and REALLoadGlobalMethod
  // (logged above) is kept in order, e.g. `REALBuildString("#",1)`,
  // `REALBuildString(null,8292)`, `Format(25,"#")`, `Hex(-1)`,
  // `RuntimeAddString("00000000","ABCD")`, `Right("00000000ABCD",8)`,
  // `Lowercase("0000ABCD")`, `REALUnlockString("0000abcd")`,
  // `REALLockObject(StreamWriter#2)`, `Write(StreamWriter#2,<8292 bytes>)`.
  // Short printable texts appear in quotes, others by their size.
  void SetTracing(bool on) { calls_.SetTracing(on); }
  std::vector<std::string> Trace() const { return calls_.TraceLines(); }
  void ClearTrace() { calls_.ClearTrace(); }

  // Every version announced through RegisterPluginVersion, in order.
  std::vector<std::int32_t> PluginVersions() const { return classes_.PluginVersions(); }
  // The latest registered class of that name; null when there is none.
  const RegisteredClass *FindClass(std::string_view name) const { return classes_.Find(name); }

  // New objects, each with one reference: the creator's, which the Reference holds.
  Reference<FolderItem> NewFolderItem(std::filesystem::path path, PathAnswer answer = PathAnswer::kPath);
  Reference<StreamWriter> NewStreamWriter(StreamWriter::Forward forward = {});
  Reference<PlainObject> NewPlainObject();
  // An object of the class, its constructor run.
  Reference<Instance> NewInstance(const RegisteredClass &registered);

  // Every rule broken so far, then every string not released and every
  // object still referenced, each in words. Empty when all is clean.
  std::vector<std::string> Problems() const;
  // The same, one per line: EXPECT_EQ(host.ProblemReport(), "") shows them all.
  std::string ProblemReport() const;
  void AddProblem(std::string problem) { problems_.Add(std::move(problem)); }

  // The parts the host routines work on.
  StringTable &Strings() { return strings_; }
  ObjectTable &Objects() { return objects_; }
  ClassRegistry &Classes() { return classes_; }
  CallLog &Calls() { return calls_; }

 private:
  const HostOptions options_;
  ProblemLog problems_;
  CallLog calls_;
  StringTable strings_;
  ObjectTable objects_;
  ClassRegistry classes_;
};

}  // namespace emulated_host
