// The loader against a tiny plugin built as a shared library: entry through
// REALPluginMain, class records read at the width the host version implies,
// objects made and driven through the records, and a fresh state per load.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <stdexcept>

#include "emulated_host/handle_count.h"
#include "emulated_host/loaded_plugin.h"
#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The test program and the fake plugin are built into the same folder.
std::filesystem::path FakePlugin() {
#ifdef _WIN32
  // A null module handle asks for the path of the running program, so the plugin is found whatever
  // the current directory is.
  wchar_t program[MAX_PATH];
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return std::filesystem::path(program).parent_path() / FAKE_PLUGIN_FILE;
#else
  // On Linux this link points at the running program, which again makes the lookup independent of
  // the current directory.
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / FAKE_PLUGIN_FILE;
#endif
}

// The fake plugin's per-object record: two Integers and a host string.
constexpr std::size_t kTallySize = 2 * sizeof(std::int32_t) + sizeof(void *);

// Reads the object's memory directly, past the property records, so a test can check where the
// data really lies. memcpy avoids assumptions about alignment and aliasing.
std::int32_t IntegerAt(const void *object, std::intptr_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, static_cast<const char *>(object) + offset, sizeof value);
  return value;
}

using LoaderTest = HostTest;

TEST_F(LoaderTest, PluginMainRegistersItsClassThroughTheResolver) {
  LoadedPlugin plugin(host_, FakePlugin());
  EXPECT_THAT(host_.PluginVersions(), ElementsAre(8));
  // The names appear in the order in which the fake plugin's REALPluginMain asks the resolver for
  // them.
  EXPECT_THAT(host_.LookUps(), ElementsAre("RegisterPluginVersion", "REALGetRBVersion", "REALBuildString",
                                           "REALUnlockString", "PluginRegisterClass"));
  ASSERT_THAT(plugin.Classes(), SizeIs(1));
  const RegisteredClass &tally = plugin.Class("Tally");
  EXPECT_EQ(host_.FindClass("Tally"), &tally);
  EXPECT_EQ(tally.InterfaceVersion(), 8);
  EXPECT_EQ(tally.InstanceSize(), kTallySize);
  // The plugin registers this word as 0 and the host fills in the offset. The plugin's DataOf adds
  // it to the object pointer, so constructor, methods and host must all agree on it.
  EXPECT_EQ(tally.Definition()[4], 24);
  EXPECT_EQ(tally.MethodRecordWords(), 4u);
  EXPECT_THAT(tally.Methods(), ElementsAre(Field(&MethodRecord::declaration, "Add(amount as Integer) as Integer"),
                                           Field(&MethodRecord::declaration, "Reset()")));
  EXPECT_THAT(tally.Properties(),
              ElementsAre(Field(&PropertyRecord::name, "Total"), Field(&PropertyRecord::name, "Calls")));
}

TEST_F(LoaderTest, ObjectsAreMadeAndDrivenThroughTheRecords) {
  LoadedPlugin plugin(host_, FakePlugin());
  auto tally = host_.NewInstance(plugin.Class("Tally"));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(tally.Object()) % 16, 0u);
  // The constructor set Total to 7, and total is the first field of the record, so the same 7 is
  // found at offset 24 itself.
  EXPECT_EQ(tally->Get("Total"), 7);
  EXPECT_EQ(IntegerAt(tally.Object(), 24), 7);
  // Add returns the new total, 7 + 5 = 12, and also raises Calls to 1.
  EXPECT_EQ(tally->Call<std::int32_t>("Add", std::int32_t{5}), 12);
  EXPECT_EQ(tally->Get("Calls"), 1);
  EXPECT_TRUE(tally->Set("Total", -3));
  EXPECT_EQ(tally->Get("Total"), -3);
  // Calls is registered as read-only, so Set answers false and leaves the value at 1. A name that
  // is not registered throws instead.
  EXPECT_FALSE(tally->Set("Calls", 9));
  EXPECT_EQ(tally->Get("Calls"), 1);
  tally->Call<void>("Reset");
  EXPECT_EQ(tally->Get("Total"), 0);
  EXPECT_THROW(tally->Call<void>("Clear"), std::invalid_argument);
  EXPECT_THROW(tally->Get("Count"), std::invalid_argument);
}

TEST_F(LoaderTest, DestructorRunsWithTheLastReference) {
  LoadedPlugin plugin(host_, FakePlugin());
  auto tally = host_.NewInstance(plugin.Class("Tally"));
  routines::REALLockObject(tally.Object());
  // The raw pointer is kept because Release gives up the creator's reference, while the lock taken
  // above still needs its unlock.
  void *object = tally.Object();
  tally.Release();
  // The constructor's string is still held: the destructor has not run yet.
  EXPECT_THAT(host_.Problems(), ElementsAre("string #1 \"tally\" was never released", "Tally#1 still has 1 reference"));
  // Dropping the last reference runs the destructor, which releases "tally". Both problems listed
  // above must then be gone, or TearDown fails.
  routines::REALUnlockObject(object);
}

class DataOffsetTest : public HostTest {
 protected:
  // Differs from the 24 seen in the other tests, so code that assumed a fixed offset would read
  // the wrong memory.
  DataOffsetTest() : HostTest({.dataOffset = 40}) {}
};

TEST_F(DataOffsetTest, HostsChosenOffsetIsWrittenAndUsed) {
  LoadedPlugin plugin(host_, FakePlugin());
  const RegisteredClass &tally = plugin.Class("Tally");
  EXPECT_EQ(tally.Definition()[4], 40);
  auto object = host_.NewInstance(tally);
  EXPECT_EQ(IntegerAt(object.Object(), 40), 7);
  EXPECT_EQ(object->Get("Total"), 7);
}

class OlderHostTest : public HostTest {
 protected:
  // Below 5.9 the fake plugin hands over its three-word method records, and the host has to read
  // them at the same width.
  OlderHostTest() : HostTest({.version = 5.8}) {}
};

TEST_F(OlderHostTest, MethodRecordsAreReadAsThreeWords) {
  LoadedPlugin plugin(host_, FakePlugin());
  const RegisteredClass &tally = plugin.Class("Tally");
  EXPECT_EQ(tally.MethodRecordWords(), 3u);
  EXPECT_THAT(tally.Methods(), ElementsAre(Field(&MethodRecord::name, "Add"), Field(&MethodRecord::name, "Reset")));
  auto object = host_.NewInstance(tally);
  // 7 + 1 = 8 shows that the function pointer was taken from the right word. At four words a
  // record, the second one would start a word too late.
  EXPECT_EQ(object->Call<std::int32_t>("Add", std::int32_t{1}), 8);
}

// The fake plugin keeps a static flag and returns at once when entered again. Each load registers
// its class only because it runs from its own copy of the file, with its own flag.
TEST_F(LoaderTest, EveryFreshCopyIsEnteredAfresh) {
  // Declared outside the scope so that the path can still be checked once both plugins are
  // unloaded.
  std::filesystem::path copy;
  {
    LoadedPlugin first(host_, FakePlugin());
    LoadedPlugin second(host_, FakePlugin());
    EXPECT_THAT(first.Classes(), SizeIs(1));
    EXPECT_THAT(second.Classes(), SizeIs(1));
    EXPECT_NE(first.LoadedFrom(), second.LoadedFrom());
    copy = first.LoadedFrom();
    EXPECT_TRUE(std::filesystem::exists(copy));
  }
  EXPECT_FALSE(std::filesystem::exists(copy));
  // Unloading also takes the classes out of the host, whose records would otherwise point into
  // unloaded memory.
  EXPECT_EQ(host_.FindClass("Tally"), nullptr);
}

TEST_F(LoaderTest, SamePathLoadedInPlaceTwiceIsOneLibrary) {
  LoadedPlugin first(host_, FakePlugin(), PluginCopy::kInPlace);
  // The system hands back the library already loaded from this path, so the flag is still set,
  // REALPluginMain returns early and the second load has no classes.
  LoadedPlugin second(host_, FakePlugin(), PluginCopy::kInPlace);
  EXPECT_EQ(first.LoadedFrom(), FakePlugin());
  EXPECT_THAT(first.Classes(), SizeIs(1));
  EXPECT_THAT(second.Classes(), IsEmpty());
}

TEST_F(LoaderTest, LoadingAndUnloadingLeavesNoHandleOpen) {
  { LoadedPlugin warmUp(host_, FakePlugin()); }
  // Counted after a complete load and unload, so handles that the process opens once and keeps are
  // not mistaken for a leak.
  const std::size_t before = OpenHandleCount();
  { LoadedPlugin plugin(host_, FakePlugin()); }
  EXPECT_EQ(OpenHandleCount(), before);
}

TEST_F(LoaderTest, FileThatIsNoPluginIsRefusedInWords) {
  EXPECT_THROW(LoadedPlugin(host_, Folder() / "missing.so"), std::runtime_error);
  // This file exists but holds plain text, so the failure comes from loading it as a library, not
  // from finding it.
  EXPECT_THROW(LoadedPlugin(host_, MakeFile("text.so", "not a library")), std::runtime_error);
}

}  // namespace
}  // namespace emulated_host::testing
