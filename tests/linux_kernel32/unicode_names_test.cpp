/*
 * Creates files under UTF-16 names with CreateFileW and reads the folder back through
 * std::filesystem, so the bytes of the name on disk are judged apart from the layer's own
 * conversion. One parameterised test takes names that must convert and compares them with
 * hand-written UTF-8. Another takes names with an unpaired surrogate, which must be refused
 * without leaving a file. Two single tests cover a name that is too long and the byte names of
 * CreateFileA.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "layer_fixture.h"

namespace k32::linux_layer::testing {
namespace {

class UnicodeNameTest : public LayerTest {
 protected:
  // The folder's path is ASCII (mkdtemp), so widening each byte gives its UTF-16 form.
  std::u16string WidePathOf(const std::u16string &name) const {
    // The range constructor widens char by char and decodes nothing, so a folder path with bytes
    // above 0x7F would come out wrong.
    const std::string folder = folder_.string() + "/";
    return std::u16string(folder.begin(), folder.end()) + name;
  }

  // Share mode is 0, and the caller owns the handle returned.
  HANDLE OpenWide(const std::u16string &name, DWORD access, DWORD disposition) const {
    return CreateFileW(WidePathOf(name).c_str(), access, 0, nullptr, disposition, kFileAttributeNormal, nullptr);
  }

  // directory_iterator gives no fixed order, so compare the result only with a list of at most one
  // name, or sort it first.
  std::vector<std::string> EntryNames() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
};

struct NameCase {
  const char *label;
  std::u16string wide;
  std::string utf8;  // written out byte by byte, independent of the compiler's own conversion
};

class WideNameTest : public UnicodeNameTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(WideNameTest, LandsAsItsUtf8Bytes) {
  const NameCase &c = GetParam();
  {
    // Must be closed before the name is opened again below, since it shares nothing.
    const ScopedHandle file(OpenWide(c.wide, kGenericWrite, kCreateNew));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    ASSERT_EQ(WriteFile(file.get(), "payload", 7, &written, nullptr), 1);
  }
  EXPECT_EQ(EntryNames(), std::vector<std::string>{c.utf8});
  EXPECT_EQ(ReadContent(PathOf(c.utf8)), "payload");
  // Opening by the same wide name shows that lookup converts it just as creation did.
  const ScopedHandle again(OpenWide(c.wide, kGenericRead, kOpenExisting));
  EXPECT_TRUE(again.valid());
}

// U+DCE9 lands as the single byte E9, while the pair D834 DD1E is U+1D11E and takes four bytes.
// The first literal is split before "e" because \x9Fe would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Names, WideNameTest,
    ::testing::Values(
        NameCase{"LatinSymbolAndSurrogatePair", u"Gr\u00FC\u00DFe \u2713 \U0001D11E.bin",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xE2\x9C\x93 \xF0\x9D\x84\x9E.bin"},
        // Lone U+DC80..U+DCFF stand for bytes that are not UTF-8.
        NameCase{"EscapedBytes", {u'c', char16_t{0xDCE9}, u'.', char16_t{0xDC80}, char16_t{0xDCFF}}, "c\xE9.\x80\xFF"},
        NameCase{"EscapedBytesBesideAPair",
                 {char16_t{0xD834}, char16_t{0xDD1E}, char16_t{0xDCC3}},
                 "\xF0\x9D\x84\x9E\xC3"},
        NameCase{"EncodingLengthBoundaries", u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
                 "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"}),
    CaseLabel());

struct SurrogateCase {
  const char *label;
  std::u16string wide;
};

class UnpairedSurrogateTest : public UnicodeNameTest, public ::testing::WithParamInterface<SurrogateCase> {};

TEST_P(UnpairedSurrogateTest, FailsTheOpenAndCreatesNothing) {
  // kCreateAlways would make the file if the name were accepted, so the empty folder is a real
  // check.
  EXPECT_TRUE(Refused(OpenWide(GetParam().wide, kGenericWrite, kCreateAlways)));
  EXPECT_TRUE(FolderIsEmpty());
}

// DC7F lies one below the escaped range DC80..DCFF and DD1E lies above it. In TwoHighs the last
// two units form a pair, but the first is still alone.
INSTANTIATE_TEST_SUITE_P(Names, UnpairedSurrogateTest,
                         ::testing::Values(SurrogateCase{"HighAtEnd", {u'a', char16_t{0xD834}}},
                                           SurrogateCase{"HighBeforeOrdinaryUnit", {char16_t{0xD834}, u'a'}},
                                           SurrogateCase{"LoneLow", {u'a', char16_t{0xDD1E}, u'b'}},
                                           SurrogateCase{"LoneLowBelowTheEscapedBytes", {u'a', char16_t{0xDC7F}}},
                                           SurrogateCase{"LowBeforeHigh", {char16_t{0xDD1E}, char16_t{0xD834}}},
                                           SurrogateCase{"TwoHighs",
                                                         {char16_t{0xD834}, char16_t{0xD834}, char16_t{0xDD1E}}}),
                         CaseLabel());

TEST_F(UnicodeNameTest, TooLongForAPathFails) {
  // Each U+00E9 takes two bytes in UTF-8, so the name has 10000 bytes, past the 4096 of Linux's
  // PATH_MAX.
  EXPECT_TRUE(Refused(OpenWide(std::u16string(5000, u'\u00E9'), kGenericWrite, kCreateAlways)));
}

TEST_F(UnicodeNameTest, CreateFileATakesTheBytesAsTheyStand) {
  const std::string latin1 = "caf\xE9.bin";  // not UTF-8: no conversion may touch it
  {
    const ScopedHandle file(Open(latin1, kGenericWrite, 0, kCreateNew));
    ASSERT_TRUE(file.valid());
  }
  EXPECT_EQ(EntryNames(), std::vector<std::string>{latin1});
}

}  // namespace
}  // namespace k32::linux_layer::testing
