/*
 * Checks the module side of the layer: LoadLibraryA, GetProcAddress and FreeLibrary around the
 * single kernel32 module, and the number GetVersion reports. Each successful load takes a
 * reference that the same test has to give back, because the fixture's TearDown expects a
 * reference count of zero. Routines are compared as FARPROC values, and the last test turns such a
 * value back into a typed pointer and opens a file with it.
 */
#include <string>

#include "layer_fixture.h"

namespace k32::linux_layer::testing {
namespace {

template <typename Routine>
FARPROC AsFarProc(Routine routine) {
  // The step through void (*)() matters to GCC's -Wcast-function-type, which accepts that type as
  // a match for every function type.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(routine));
}

template <typename Routine>
Routine FromFarProc(FARPROC address) {
  // The result may be called only if Routine is the true type of the function behind the address;
  // a call through another type is undefined.
  return reinterpret_cast<Routine>(reinterpret_cast<void (*)()>(address));
}

class KernelNameTest : public LayerTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(KernelNameTest, LoadsTheOneModule) {
  // The second load uses a fixed spelling, so equal handles show that neither case nor a left-out
  // ".dll" matters. The count of 2 shows that loads add up even though the handle is the same.
  const HMODULE first = LoadLibraryA(GetParam());
  const HMODULE second = LoadLibraryA("Kernel32.dll");
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ModuleReferenceCount(), 2u);
  EXPECT_EQ(FreeLibrary(first), 1);
  EXPECT_EQ(FreeLibrary(second), 1);
}

INSTANTIATE_TEST_SUITE_P(Names, KernelNameTest,
                         ::testing::Values("Kernel32.dll", "KERNEL32.DLL", "kernel32", "KeRnEl32.DlL"));

class OtherNameTest : public LayerTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(OtherNameTest, LoadsNothing) {
  EXPECT_EQ(LoadLibraryA(GetParam()), nullptr);
  EXPECT_EQ(ModuleReferenceCount(), 0u);
}

// Near misses of the accepted names: a doubled or shortened suffix, a trailing space, a leading
// letter. They would get through a comparison that looked only at a prefix or a part of the name.
INSTANTIATE_TEST_SUITE_P(Names, OtherNameTest,
                         ::testing::Values("", "user32.dll", "kernel32.dll.dll", "kernel32.dl", "kernel3", ".dll",
                                           "kernel32 ", "xkernel32.dll"));

TEST_F(LayerTest, LoadLibraryOfNullLoadsNothing) { EXPECT_EQ(LoadLibraryA(nullptr), nullptr); }

TEST_F(LayerTest, FreeLibraryDropsOnlyReferencesThatWereTaken) {
  const HMODULE module = LoadLibraryA("kernel32.dll");
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(FreeLibrary(module), 0) << "a second FreeLibrary has no reference to drop";
  EXPECT_EQ(FreeLibrary(nullptr), 0);
  EXPECT_EQ(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)), 0);
}

TEST_F(LayerTest, GetProcAddressGivesEachRoutineOfTheLayer) {
  const HMODULE module = LoadLibraryA("kernel32.dll");
  const struct {
    const char *name;
    FARPROC address;
  } exports[] = {
      {"CreateFileW", AsFarProc(&CreateFileW)},
      {"CreateFileA", AsFarProc(&CreateFileA)},
      {"ReadFile", AsFarProc(&ReadFile)},
      {"WriteFile", AsFarProc(&WriteFile)},
      {"FlushFileBuffers", AsFarProc(&FlushFileBuffers)},
      {"CloseHandle", AsFarProc(&CloseHandle)},
      {"GetFileSize", AsFarProc(&GetFileSize)},
      {"LoadLibraryA", AsFarProc(&LoadLibraryA)},
      {"GetVersion", AsFarProc(&GetVersion)},
      {"GetProcAddress", AsFarProc(&GetProcAddress)},
      {"FreeLibrary", AsFarProc(&FreeLibrary)},
  };
  for (const auto &[name, address] : exports) EXPECT_EQ(GetProcAddress(module, name), address) << name;
  EXPECT_EQ(FreeLibrary(module), 1);
}

TEST_F(LayerTest, GetProcAddressFindsNothingElse) {
  const HMODULE module = LoadLibraryA("kernel32.dll");
  // Export names must match exactly: wrong case, a missing W and a trailing space each find
  // nothing.
  for (const char *name : {"createfilew", "CreateFile", "CreateFileW ", "MoveFileA", ""}) {
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
  }
  // Windows lets a caller pass a small number in place of the name pointer. It must be recognised
  // before it is read as text, since address 1 cannot be read.
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<const char *>(1)), nullptr) << "an ordinal";
  EXPECT_EQ(GetProcAddress(nullptr, "CreateFileW"), nullptr);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(0x1234), "CreateFileW"), nullptr);
  EXPECT_EQ(FreeLibrary(module), 1);
}

TEST_F(LayerTest, GetVersionIsWindowsXp) {
  // The low byte is the major version, the next byte the minor one and the high word the build,
  // with the top bit clear for NT. Version 5.1 build 2600 is therefore 0x0A280105.
  const DWORD version = GetVersion();
  EXPECT_EQ(version & 0x80000000u, 0u) << "the NT family";
  EXPECT_EQ(version & 0xFFu, 5u);
  EXPECT_EQ((version >> 8) & 0xFFu, 1u);
  EXPECT_EQ(version >> 16, 2600u);
}

// The start-up sequence of the library: load, check the family, take CreateFileW, release.
TEST_F(LayerTest, TheWideOpenFoundAtStartUpStaysUsableAfterFreeLibrary) {
  const HMODULE module = LoadLibraryA("Kernel32.dll");
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(GetVersion() & 0x80000000u, 0u);
  const auto wideOpen = FromFarProc<CreateFileWRoutine>(GetProcAddress(module, "CreateFileW"));
  // The release comes before the first use on purpose: the pointer has to work with no module
  // reference left.
  ASSERT_EQ(FreeLibrary(module), 1);
  const std::string path = PathOf("wide.bin").string();
  // Each byte becomes one UTF-16 unit, which is a correct conversion only for an ASCII path.
  const std::u16string widePath(path.begin(), path.end());
  const ScopedHandle file(
      wideOpen(widePath.c_str(), kGenericWrite, 0, nullptr, kCreateNew, kFileAttributeNormal, nullptr));
  EXPECT_TRUE(file.valid());
}

}  // namespace
}  // namespace k32::linux_layer::testing
