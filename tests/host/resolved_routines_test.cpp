/*
 * Checks how host routines are looked up by name, kept once found and sought again while missing.
 * Tests fill `offered` to steer what the resolver finds, then compare the names in `asked`, order
 * included. Global methods take a second step: REALLoadGlobalMethod is resolved first, and the
 * loader it gives then logs each declaration in `globalsAsked`. The fixture clears these logs and
 * installs the resolver anew before each test, and since KeepResolver also forgets routines kept
 * earlier, no test sees another's.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/resolved_routines.h"

namespace yenc {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A resolver of the test's own: it logs every name asked and offers the
// routines in `offered`.
std::vector<std::string> asked;
std::vector<std::string> globalsAsked;
std::map<std::string, void *> offered;

// Uses find rather than indexing, so asking for a missing name does not add it to the map.
void *Resolve(const char *name) {
  asked.emplace_back(name);
  const auto found = offered.find(name);
  return found == offered.end() ? nullptr : found->second;
}

double Version() { return 7.5; }
// Only its address matters here: a non-null result for Format. No test calls it.
HostString NoString(double, HostString) { return nullptr; }
// Answers 1 only when the second argument is 0, so a true result from FileExists also shows that
// zero was passed.
std::uint8_t Exists(void *, std::int32_t zero) { return zero == 0 ? 1 : 0; }
// Logs "module|declaration"; an empty module leaves a leading bar. rfind from position 0 matches
// only at the start, so Format alone is found.
void *LoadGlobal(const char *module, const char *declaration) {
  globalsAsked.push_back(std::string(module) + "|" + declaration);
  return std::string(declaration).rfind("Format(", 0) == 0 ? reinterpret_cast<void *>(NoString) : nullptr;
}
void Unused() {}

class HostRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    asked.clear();
    globalsAsked.clear();
    offered.clear();
    KeepResolver(Resolve);
  }
  void TearDown() override { KeepResolver(nullptr); }
};

TEST_F(HostRoutinesTest, StartupEntriesAreLookedUpOnceInTheirOrder) {
  for (const char *name : {"REALConvertString", "REALBuildString", "REALUnlockString", "REALUnlockObject",
                           "REALLockObject", "RuntimeAddString", "REALpathFromFolderItem"}) {
    offered[name] = reinterpret_cast<void *>(Unused);
  }
  EXPECT_TRUE(ResolveStartupEntries());
  EXPECT_THAT(asked, ElementsAre("REALConvertString", "REALBuildString", "REALUnlockString", "REALUnlockObject",
                                 "REALLockObject", "RuntimeAddString", "REALpathFromFolderItem"));
  // The same resolver now lacks one entry, and the false result shows that each call looks the
  // entries up afresh.
  offered.erase("RuntimeAddString");
  EXPECT_FALSE(ResolveStartupEntries());
}

TEST_F(HostRoutinesTest, MissingRoutinesAnswerSoftlyAndAreSoughtAgain) {
  HostString out = nullptr;
  EXPECT_EQ(HostVersion(), 0.0);
  EXPECT_FALSE(GetPropertyString(nullptr, "Name", &out));
  EXPECT_FALSE(FileExists(nullptr).has_value());
  EXPECT_EQ(StreamWriteRoutineOf(nullptr), nullptr);
  EXPECT_EQ(GlobalFormat(), nullptr);
  EXPECT_THAT(asked, ElementsAre("REALGetRBVersion", "REALGetPropValueString", "fileExistsGetter",
                                 "GetInterfaceRoutine", "REALLoadGlobalMethod"));
  // With the log emptied, a second request must ask for the name again: a miss is not remembered.
  asked.clear();
  EXPECT_EQ(HostVersion(), 0.0);
  EXPECT_THAT(asked, ElementsAre("REALGetRBVersion"));
}

TEST_F(HostRoutinesTest, FoundRoutinesAreKeptUntilANewResolver) {
  offered["REALGetRBVersion"] = reinterpret_cast<void *>(Version);
  offered["fileExistsGetter"] = reinterpret_cast<void *>(Exists);
  EXPECT_EQ(HostVersion(), 7.5);
  EXPECT_EQ(HostVersion(), 7.5);
  EXPECT_EQ(FileExists(nullptr), true);
  EXPECT_EQ(FileExists(nullptr), true);
  EXPECT_THAT(asked, ElementsAre("REALGetRBVersion", "fileExistsGetter"));

  // The same function is installed again, yet the kept 7.5 routine must be gone.
  KeepResolver(Resolve);
  offered.clear();
  asked.clear();
  EXPECT_EQ(HostVersion(), 0.0);
  EXPECT_THAT(asked, ElementsAre("REALGetRBVersion"));
}

TEST_F(HostRoutinesTest, GlobalMethodsAreLoadedByTheirExactDeclarations) {
  offered["REALLoadGlobalMethod"] = reinterpret_cast<void *>(LoadGlobal);
  EXPECT_NE(GlobalFormat(), nullptr);
  EXPECT_NE(GlobalFormat(), nullptr);
  // Hex appears twice in the log because its load failed, Format once because it was found. The
  // loader itself is resolved a single time.
  EXPECT_EQ(GlobalHex(), nullptr);
  EXPECT_EQ(GlobalHex(), nullptr);
  EXPECT_EQ(GlobalRight(), nullptr);
  EXPECT_EQ(GlobalLowercase(), nullptr);
  EXPECT_THAT(globalsAsked,
              ElementsAre("|Format(number as Double,format as String) as String", "|Hex(value as Integer) as String",
                          "|Hex(value as Integer) as String", "|Right(str as String,count as Integer) as String",
                          "|Lowercase(str as String) as String"));
  EXPECT_THAT(asked, ElementsAre("REALLoadGlobalMethod"));
}

TEST_F(HostRoutinesTest, NoResolverFindsNothing) {
  KeepResolver(nullptr);
  EXPECT_EQ(LookUpHostRoutine("REALBuildString"), nullptr);
  EXPECT_FALSE(ResolveStartupEntries());
  EXPECT_THAT(asked, IsEmpty());
}

}  // namespace
}  // namespace yenc
