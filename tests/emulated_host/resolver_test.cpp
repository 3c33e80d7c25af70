// The resolver: every entry point by name, the log of look-ups, withholding,
// and the global methods by their exact declarations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "emulated_host/resolver.h"
#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;

using ResolverTest = HostTest;

// Turns a pointer to any routine into a plain address, so that routines of different signatures
// fit one table column and compare with what Resolve returns. It leans on the platform letting
// function and object pointers convert into each other.
template <typename Routine>
void *Address(Routine routine) {
  return reinterpret_cast<void *>(routine);
}

// Compares addresses rather than only asking for a non-null answer, so a name bound to the wrong
// routine fails as surely as a missing one.
TEST_F(ResolverTest, ServesEveryEntryPoint) {
  const struct {
    const char *name;
    void *routine;
  } cases[] = {
      {"RegisterPluginVersion", Address(&routines::RegisterPluginVersion)},
      {"REALGetRBVersion", Address(&routines::REALGetRBVersion)},
      {"PluginRegisterClass", Address(&routines::PluginRegisterClass)},
      {"REALBuildString", Address(&routines::REALBuildString)},
      {"REALUnlockString", Address(&routines::REALUnlockString)},
      {"REALLockObject", Address(&routines::REALLockObject)},
      {"REALUnlockObject", Address(&routines::REALUnlockObject)},
      {"RuntimeAddString", Address(&routines::RuntimeAddString)},
      {"REALpathFromFolderItem", Address(&routines::REALpathFromFolderItem)},
      {"REALConvertString", Address(&routines::REALConvertString)},
      {"REALGetPropValueString", Address(&routines::REALGetPropValueString)},
      {"fileExistsGetter", Address(&routines::fileExistsGetter)},
      {"GetInterfaceRoutine", Address(&routines::GetInterfaceRoutine)},
      {"REALLoadGlobalMethod", Address(&routines::REALLoadGlobalMethod)},
  };
  for (const auto &entry : cases) EXPECT_EQ(Resolve(entry.name), entry.routine) << entry.name;
  // A name that differs from a served one only in its last word must still come back null.
  EXPECT_EQ(Resolve("REALGetPropValueInteger"), nullptr);
}

// Three look-ups, of which one is served, one withheld and one unknown, must leave three log
// entries in call order.
TEST_F(ResolverTest, LogsEveryNameInOrderWithheldOnesIncluded) {
  host_.Withhold("REALGetRBVersion");
  Resolve("RegisterPluginVersion");
  EXPECT_EQ(Resolve("REALGetRBVersion"), nullptr);
  Resolve("NoSuchRoutine");
  EXPECT_THAT(host_.LookUps(), ElementsAre("RegisterPluginVersion", "REALGetRBVersion", "NoSuchRoutine"));
}

TEST_F(ResolverTest, WithheldEntryPointIsServedAgainOnceOffered) {
  host_.Withhold("fileExistsGetter");
  EXPECT_EQ(Resolve("fileExistsGetter"), nullptr);
  host_.Offer("fileExistsGetter");
  EXPECT_EQ(Resolve("fileExistsGetter"), Address(&routines::fileExistsGetter));
}

// A declaration is matched by its text, spaces included: the served Right has no blank after its
// comma, and the same line with a blank gives null.
TEST_F(ResolverTest, GlobalMethodsByExactDeclarationOnly) {
  const struct {
    const char *declaration;
    void *routine;
  } cases[] = {
      {"Format(number as Double,format as String) as String", Address(&routines::Format)},
      {"Hex(value as Integer) as String", Address(&routines::Hex)},
      {"Right(str as String,count as Integer) as String", Address(&routines::Right)},
      {"Lowercase(str as String) as String", Address(&routines::Lowercase)},
      {"Hex(value as Integer, digits as Integer) as String", nullptr},
      {"Right(str as String, count as Integer) as String", nullptr},
      {"Uppercase(str as String) as String", nullptr},
  };
  for (const auto &method : cases) {
    EXPECT_EQ(routines::REALLoadGlobalMethod("", method.declaration), method.routine) << method.declaration;
  }
  // This declaration was served just above with an empty first argument, so here the non-empty one
  // alone makes the answer null.
  EXPECT_EQ(routines::REALLoadGlobalMethod("Strings", "Hex(value as Integer) as String"), nullptr);
  // Refused loads are logged as well: seven table entries and the call above make eight.
  EXPECT_EQ(host_.MethodLoads().size(), std::size(cases) + 1);
}

// Withhold takes a full declaration as well as an entry point name, and leaves the other global
// methods available.
TEST_F(ResolverTest, WithheldGlobalMethodIsNotLoaded) {
  host_.Withhold("Hex(value as Integer) as String");
  EXPECT_EQ(routines::REALLoadGlobalMethod("", "Hex(value as Integer) as String"), nullptr);
  EXPECT_NE(routines::REALLoadGlobalMethod("", "Lowercase(str as String) as String"), nullptr);
}

TEST_F(ResolverTest, RuntimeEntriesAnswerAsConfigured) {
  EXPECT_EQ(routines::REALGetRBVersion(), 5.9);
  routines::RegisterPluginVersion(8);
  EXPECT_THAT(host_.PluginVersions(), ElementsAre(8));
}

// No fixture here, since the test must look at Host::Current before a host exists and after it is
// gone.
TEST(CurrentHostTest, OnlyOneHostLivesAtATime) {
  EXPECT_EQ(Host::Current(), nullptr);
  EXPECT_EQ(Resolve("REALBuildString"), nullptr);
  {
    Host host;
    EXPECT_EQ(Host::Current(), &host);
    EXPECT_THROW(Host{}, std::logic_error);
  }
  EXPECT_EQ(Host::Current(), nullptr);
}

// 12 is a multiple of four but not of eight. The second check makes sure that a constructor that
// throws does not leave a half-built host as the current one.
TEST(CurrentHostTest, DataOffsetMustBeAMultipleOfEight) {
  EXPECT_THROW(Host({.dataOffset = 12}), std::invalid_argument);
  EXPECT_EQ(Host::Current(), nullptr);
}

}  // namespace
}  // namespace emulated_host::testing
