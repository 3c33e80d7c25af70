// FolderItems: path bytes, the property Name, existence, and the two
// FolderItems whose path the plugin cannot use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace emulated_host::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// REALConvertString takes this value as its encoding; another one, such as 0x600, gives a null
// string and a reported problem, which HostTest's TearDown would turn into a failure.
constexpr std::uint32_t kUtf16 = 0x100;

// u8string() gives UTF-8 whatever the platform's native path encoding, but as char8_t, which does
// not convert to std::string; hence the cast and the explicit length.
std::string Utf8(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char *>(text.data()), text.size()};
}

using FolderItemTest = HostTest;

TEST_F(FolderItemTest, PathComesAsItsBytesEndingInAZeroByte) {
  const std::filesystem::path path = MakeFile("caf\xC3\xA9.bin");
  auto item = host_.NewFolderItem(path);
  const HostString bytes = routines::REALpathFromFolderItem(item.Object());
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(TextOf(bytes), Utf8(path));
  // This reads the byte just after the counted text, so the zero must be stored but must not be
  // included in size().
  EXPECT_EQ(TextOf(bytes).data()[TextOf(bytes).size()], '\0');
  const HostString wide = routines::REALConvertString(bytes, kUtf16);
  EXPECT_NE(wide, nullptr);
  routines::REALUnlockString(wide);
  routines::REALUnlockString(bytes);
}

TEST_F(FolderItemTest, NameIsTheFileName) {
  auto item = host_.NewFolderItem(MakeFile("two words \xC3\xA9.bin"));
  HostString name = nullptr;
  // The string handed back through the pointer belongs to the caller. Taken releases it; otherwise
  // TearDown would report it as never released.
  EXPECT_EQ(routines::REALGetPropValueString(item.Object(), "Name", &name), 1);
  EXPECT_EQ(Taken(name), "two words \xC3\xA9.bin");
}

TEST_F(FolderItemTest, OnlyNameOfAFolderItemIsServed) {
  auto item = host_.NewFolderItem(MakeFile("a.bin"));
  auto plain = host_.NewPlainObject();
  // One variable serves all three refused calls, so the null check at the end shows that none of
  // them wrote to it.
  HostString untouched = nullptr;
  EXPECT_EQ(routines::REALGetPropValueString(item.Object(), "ShellPath", &untouched), 0);
  EXPECT_EQ(routines::REALGetPropValueString(plain.Object(), "Name", &untouched), 0);
  EXPECT_EQ(routines::REALGetPropValueString(nullptr, "Name", &untouched), 0);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(routines::REALpathFromFolderItem(plain.Object()), nullptr);
}

TEST_F(FolderItemTest, ExistsForFilesAndFoldersOnly) {
  auto file = host_.NewFolderItem(MakeFile("there.bin"));
  auto folder = host_.NewFolderItem(Folder());
  // Folder() creates the folder itself, so only the last path component is missing here.
  auto missing = host_.NewFolderItem(Folder() / "missing.bin");
  auto plain = host_.NewPlainObject();
  EXPECT_EQ(routines::fileExistsGetter(file.Object(), 0), 1);
  EXPECT_EQ(routines::fileExistsGetter(folder.Object(), 0), 1);
  EXPECT_EQ(routines::fileExistsGetter(missing.Object(), 0), 0);
  EXPECT_EQ(routines::fileExistsGetter(plain.Object(), 0), 0);
  EXPECT_EQ(routines::fileExistsGetter(nullptr, 0), 0);
}

TEST_F(FolderItemTest, ItemWithoutPathGivesNoString) {
  // kNoPath withholds just the path string: the file exists and Name still answers "a.bin".
  auto item = host_.NewFolderItem(MakeFile("a.bin"), PathAnswer::kNoPath);
  EXPECT_EQ(routines::REALpathFromFolderItem(item.Object()), nullptr);
  HostString name = nullptr;
  EXPECT_EQ(routines::REALGetPropValueString(item.Object(), "Name", &name), 1);
  EXPECT_EQ(Taken(name), "a.bin");
}

TEST_F(FolderItemTest, PathWithoutUtf16FormConvertsToNothing) {
  auto item = host_.NewFolderItem(MakeFile("a.bin"), PathAnswer::kNoUtf16);
  const HostString bytes = routines::REALpathFromFolderItem(item.Object());
  ASSERT_NE(bytes, nullptr);
  // The failure shows up at the conversion, not at the path call, which still returned a string.
  // There is no converted string to release.
  EXPECT_EQ(routines::REALConvertString(bytes, kUtf16), nullptr);
  // A string joined from it is an ordinary string again.
  const HostString joined = routines::RuntimeAddString(bytes, nullptr);
  const HostString wide = routines::REALConvertString(joined, kUtf16);
  EXPECT_NE(wide, nullptr);
  for (HostString s : {bytes, joined, wide}) routines::REALUnlockString(s);
}

TEST(FolderItemRulesTest, ExistenceAskedWithOtherThanZeroIsReported) {
  Host host;
  {
    // The inner scope drops the item before Problems() is read. A live item would add its own
    // leftover reference, and ElementsAre accepts exactly one entry.
    auto item = host.NewFolderItem("/nowhere");
    routines::fileExistsGetter(item.Object(), 1);
  }
  EXPECT_THAT(host.Problems(), ElementsAre(HasSubstr("called with 1 instead of 0")));
}

}  // namespace
}  // namespace emulated_host::testing
