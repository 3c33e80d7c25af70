// Start-up and registration of YEncEncoder, seen from the host: what the
// plugin asks for and in which order, which hosts get the class and with
// which method records, and the words of every record it hands over.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <utility>

#include "decoder/decoder_data.h"
#include "encoder/encoder_data.h"
#include "plugin_fixture.h"

namespace yenc::plugin_test {
namespace {

using emulated_host::LoadedPlugin;
using emulated_host::RegisteredClass;
using Word = std::intptr_t;
using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Order counts here: the strings are compared element by element with the YEncEncoder records, and
// the same index labels or selects a record in FourWordMethodRecords and SecondEntryTest. A method
// added, moved or reworded in the plugin's table needs the same change here; a new count also
// touches definition[10] and the 8 in NarrowedMethodTableTest.
const std::vector<std::string> kDeclarations = {
    "EncodeToFile(source as FolderItem,destination as FolderItem) as Boolean",
    "EncodeToStream(source as FolderItem,destination as IBinaryStreamWriter) as Boolean",
    "BeginMultiPart(source as FolderItem,partSize as Integer) as Boolean",
    "EndMultiPart()",
    "EncodePartToFile(destination as FolderItem) as Boolean",
    "EncodePartToStream(destination as IBinaryStreamWriter) as Boolean",
    "PartsDone() as Boolean",
    "SeekPart(number as Integer) as Boolean",
};

const std::vector<std::string> kDecoderDeclarations = {
    "DecodeToFile(source as FolderItem,destination as FolderItem) as Boolean",
    "VerifyFile(source as FolderItem) as Boolean",
    "BeginJoin(destination as FolderItem) as Boolean",
    "BeginVerifyJoin() as Boolean",
    "JoinPart(source as FolderItem) as Boolean",
    "JoinComplete() as Boolean",
    "EndJoin() as Boolean",
    "DeclaredName() as String",
};

// Compared in this order with the host's log of look-ups, so the sequence is part of the
// expectation. WithheldEntryTest also searches this list to tell a start-up entry from the other
// names it withholds.
const std::vector<std::string> kStartupEntries = {"REALConvertString",     "REALBuildString", "REALUnlockString",
                                                  "REALUnlockObject",      "REALLockObject",  "RuntimeAddString",
                                                  "REALpathFromFolderItem"};

// What an inert plugin asks for: the version announcement and the host's version.
const std::vector<std::string> kInertLookUps = {"RegisterPluginVersion", "REALGetRBVersion"};

// Builds the log of a registering start-up: two names from kInertLookUps, the seven start-up
// entries, then PluginRegisterClass, ten in all. REALGetRBVersion and PluginRegisterClass are
// called twice each on such a host, yet each name is looked up once.
std::vector<std::string> RegisteringLookUps() {
  std::vector<std::string> lookUps = kInertLookUps;
  lookUps.insert(lookUps.end(), kStartupEntries.begin(), kStartupEntries.end());
  lookUps.push_back("PluginRegisterClass");
  return lookUps;
}

const char *TextAt(Word word) { return reinterpret_cast<const char *>(word); }
const Word *TableAt(Word word) { return reinterpret_cast<const Word *>(word); }

// The declarations as the method table in word 10 reads now, at the given record width.
std::vector<std::string> DeclarationsInTable(const Word *definition, std::size_t recordWords) {
  std::vector<std::string> declarations;
  // definition[9] holds the table's address and definition[10] the number of records. Going
  // through the definition rather than a kept pointer shows the table as it stands at the moment
  // of the call.
  const Word *table = TableAt(definition[9]);
  for (Word record = 0; record < definition[10]; ++record) {
    // The declaration is the third word at both widths, so just the stride differs: record 2 has
    // its text at word 2 * 3 + 2 = 8 in a three-word table and at 2 * 4 + 2 = 10 in a four-word
    // one. A wrong width would treat some other word as a text pointer.
    declarations.emplace_back(TextAt(table[static_cast<std::size_t>(record) * recordWords + 2]));
  }
  return declarations;
}

// Takes the declarations from the RegisteredClass, where DeclarationsInTable goes to the raw
// words; the version test compares both with the same list.
std::vector<std::string> DeclarationsOf(const RegisteredClass &registered) {
  std::vector<std::string> declarations;
  for (const auto &method : registered.Methods()) declarations.push_back(method.declaration);
  return declarations;
}

struct VersionCase {
  const char *name;
  double version;
  std::size_t methodRecordWords;  // 0: no class registered
};

void PrintTo(const VersionCase &tested, std::ostream *out) { *out << tested.version; }

class VersionGateTest : public PluginTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionGateTest, ClassIsRegisteredFrom55WithRecordsOfTheHostsWidth) {
  Start({.version = GetParam().version});
  EXPECT_THAT(host().PluginVersions(), ElementsAre(8));
  // Width 0 stands for a host that gets no class. Such a start-up still announces version 8 and
  // asks for the host's version, then stops. The return skips the checks below, which need two
  // registered classes.
  if (GetParam().methodRecordWords == 0) {
    EXPECT_EQ(host().LookUps(), kInertLookUps);
    EXPECT_THAT(host().Trace(), ElementsAre("RegisterPluginVersion(8)", "REALGetRBVersion()"));
    EXPECT_THAT(plugin().Classes(), IsEmpty());
    return;
  }
  EXPECT_EQ(host().LookUps(), RegisteringLookUps());
  // The look-ups list names requested, the trace lists calls made. A registering host is asked for
  // its version twice, an inert one once, and the encoder is registered before the decoder.
  EXPECT_THAT(host().Trace(), ElementsAre("RegisterPluginVersion(8)", "REALGetRBVersion()", "REALGetRBVersion()",
                                          "PluginRegisterClass(YEncEncoder)", "PluginRegisterClass(YEncDecoder)"));
  ASSERT_EQ(plugin().Classes().size(), 2u);
  const std::pair<const RegisteredClass *, const std::vector<std::string> *> classes[] =
      {{&YEncClass(), &kDeclarations}, {&DecoderClass(), &kDecoderDeclarations}};
  for (const auto &[registered, declarations] : classes) {
    SCOPED_TRACE(registered->Name());
    // An ASSERT, because DeclarationsInTable walks raw memory with this width and would follow the
    // wrong words if it did not match.
    ASSERT_EQ(registered->MethodRecordWords(), GetParam().methodRecordWords);
    EXPECT_EQ(DeclarationsOf(*registered), *declarations);
    EXPECT_EQ(DeclarationsInTable(registered->Definition(), GetParam().methodRecordWords), *declarations);
  }
}

INSTANTIATE_TEST_SUITE_P(HostVersions, VersionGateTest,
                         ::testing::Values(VersionCase{"Version5_0", 5.0, 0}, VersionCase{"JustBelow5_5", 5.4999, 0},
                                           VersionCase{"Exactly5_5", 5.5, 3}, VersionCase{"Version5_8", 5.8, 3},
                                           VersionCase{"JustBelow5_9", 5.8999, 3}, VersionCase{"Exactly5_9", 5.9, 4},
                                           VersionCase{"Version2008", 2008.1, 4}),
                         [](const auto &tested) { return std::string(tested.param.name); });

// A host without one entry point. Every object needs all the start-up
// entries, so a host missing one gets no class.
struct WithheldCase {
  const char *entry;
  bool registered;
};

void PrintTo(const WithheldCase &tested, std::ostream *out) { *out << tested.entry; }

class WithheldEntryTest : public PluginTest, public ::testing::WithParamInterface<WithheldCase> {};

TEST_P(WithheldEntryTest, StartUpGoesOnOrStopsQuietly) {
  const std::string entry = GetParam().entry;
  // 5.5 gets the classes when nothing is withheld, as VersionGateTest shows, so a missing class
  // here comes from the withheld entry and not from the version gate.
  Start({.version = 5.5}, {entry});
  if (entry == "RegisterPluginVersion") {
    EXPECT_THAT(host().PluginVersions(), IsEmpty());
  } else {
    EXPECT_THAT(host().PluginVersions(), ElementsAre(8));
  }
  if (entry == "REALGetRBVersion") {
    EXPECT_EQ(host().LookUps(), kInertLookUps);
  } else if (std::find(kStartupEntries.begin(), kStartupEntries.end(), entry) != kStartupEntries.end()) {
    // Fixes that the missing entry was asked for and that PluginRegisterClass was not reached.
    // Whether the start-up entries after the missing one are still looked up is left open.
    EXPECT_THAT(host().LookUps(), Contains(entry));
    EXPECT_THAT(host().LookUps(), Not(Contains("PluginRegisterClass")));
  } else {
    // Reached for RegisterPluginVersion and PluginRegisterClass. Both names are expected in the
    // log, since a look-up is recorded even when the host withholds the entry.
    EXPECT_EQ(host().LookUps(), RegisteringLookUps());
  }
  if (GetParam().registered) {
    ASSERT_EQ(plugin().Classes().size(), 2u);
    EXPECT_EQ(DeclarationsOf(YEncClass()), kDeclarations);
    EXPECT_EQ(DeclarationsOf(DecoderClass()), kDecoderDeclarations);
    // RegisterPluginVersion is the one case that gets here. A call on a new object shows that the
    // skipped announcement leaves the class usable.
    auto encoder = NewEncoder();
    EXPECT_FALSE(encoder.EncodeToFile(nullptr, nullptr));
    EXPECT_EQ(encoder.LastError(), kResultDestinationNil);
  } else {
    EXPECT_THAT(plugin().Classes(), IsEmpty());
    EXPECT_EQ(Calls(host().Trace(), "PluginRegisterClass("), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, WithheldEntryTest,
    ::testing::Values(WithheldCase{"RegisterPluginVersion", true}, WithheldCase{"REALGetRBVersion", false},
                      WithheldCase{"PluginRegisterClass", false}, WithheldCase{"REALConvertString", false},
                      WithheldCase{"REALBuildString", false}, WithheldCase{"REALUnlockString", false},
                      WithheldCase{"REALUnlockObject", false}, WithheldCase{"REALLockObject", false},
                      WithheldCase{"RuntimeAddString", false}, WithheldCase{"REALpathFromFolderItem", false}),
    [](const auto &tested) { return std::string(tested.param.entry); });

class SecondEntryTest : public PluginTest, public ::testing::WithParamInterface<double> {};

TEST_P(SecondEntryTest, SecondCallOfPluginMainChangesNothing) {
  Start({.version = GetParam()});
  const RegisteredClass &registered = YEncClass();
  const Word *definition = registered.Definition();
  // Copied by value before the second entry, while definition stays a pointer into the plugin's
  // memory, so a table word replaced later would differ from this copy.
  const Word table = definition[9];
  const std::size_t words = registered.MethodRecordWords();
  const auto lookUps = host().LookUps();
  const auto trace = host().Trace();
  {
    // The same file again is the same library, entered a second time.
    LoadedPlugin again(host(), plugin().LoadedFrom(), emulated_host::PluginCopy::kInPlace);
    EXPECT_THAT(again.Classes(), IsEmpty());
  }
  EXPECT_EQ(host().LookUps(), lookUps);
  EXPECT_EQ(host().Trace(), trace);
  EXPECT_EQ(definition[9], table);
  // Matters most at 5.5, where the records are three words wide: another narrowing pass, reading
  // four words per record, would take record 1 from word 4 instead of word 3 and shift the texts
  // and routines after it.
  EXPECT_EQ(DeclarationsInTable(definition, words), kDeclarations);
  for (std::size_t record = 0; record < registered.Methods().size(); ++record) {
    EXPECT_EQ(TableAt(table)[record * words], registered.Methods()[record].routine) << kDeclarations[record];
  }
  auto encoder = NewEncoder();
  EXPECT_TRUE(encoder.PartsDone());
  EXPECT_FALSE(encoder.EncodePartToStream(nullptr));
  EXPECT_EQ(encoder.LastError(), kResultStreamNil);
}

INSTANTIATE_TEST_SUITE_P(NarrowedAndFull, SecondEntryTest, ::testing::Values(5.5, 5.9),
                         [](const auto &tested) { return tested.param < 5.9 ? "Host5_5" : "Host5_9"; });

using RecordsTest = PluginTest;

TEST_F(RecordsTest, ClassDefinitionWords) {
  Start();
  const Word *definition = YEncClass().Definition();
  EXPECT_EQ(definition[0], 8);
  EXPECT_STREQ(TextAt(definition[1]), "YEncEncoder");
  EXPECT_EQ(definition[2], 0);
  EXPECT_EQ(definition[3], static_cast<Word>(sizeof(EncoderData)));
  // 24 is the data offset of a host started without options; DataOffsetTest sets others and finds
  // them in this same word.
  EXPECT_EQ(definition[4], 24);
  EXPECT_NE(definition[5], 0);
  EXPECT_NE(definition[6], 0);
  EXPECT_NE(definition[5], definition[6]);
  EXPECT_NE(definition[7], 0);
  EXPECT_EQ(definition[8], 2);
  EXPECT_NE(definition[9], 0);
  EXPECT_EQ(definition[10], 8);
  EXPECT_THAT(std::vector<Word>(definition + 11, definition + 21), Each(0));
}

TEST_F(RecordsTest, PropertyRecordWords) {
  Start();
  const Word *records = TableAt(YEncClass().Definition()[7]);
  struct Expected {
    const char *name;
    // 0 means that the host cannot set the property, -1 that it stores the value itself at offset.
    Word writeRoutine;
    Word offset;
  };
  // LastError first: read-only at byte 4; LineLength read and written by the host at byte 0.
  const Expected expected[] = {{"LastError", 0, 4}, {"LineLength", -1, 0}};
  for (std::size_t i = 0; i < 2; ++i) {
    // Property records are ten words wide, so LineLength, the second one, starts at word 10.
    const Word *record = records + i * 10;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(record[0], 0);
    EXPECT_STREQ(TextAt(record[1]), expected[i].name);
    EXPECT_STREQ(TextAt(record[2]), "Integer");
    EXPECT_EQ(record[3], 0);
    EXPECT_EQ(record[4], -1);
    EXPECT_EQ(record[5], expected[i].writeRoutine);
    EXPECT_EQ(record[6], expected[i].offset);
    EXPECT_THAT(std::vector<Word>(record + 7, record + 10), Each(0));
  }
}

TEST_F(RecordsTest, DecoderClassDefinitionWords) {
  Start();
  const Word *definition = DecoderClass().Definition();
  EXPECT_EQ(definition[0], 8);
  EXPECT_STREQ(TextAt(definition[1]), "YEncDecoder");
  EXPECT_EQ(definition[2], 0);
  EXPECT_EQ(definition[3], static_cast<Word>(sizeof(DecoderData)));
  EXPECT_EQ(definition[4], 24);
  EXPECT_NE(definition[5], 0);
  EXPECT_NE(definition[6], 0);
  EXPECT_NE(definition[5], YEncClass().Definition()[5]) << "each class has its own constructor";
  EXPECT_EQ(definition[8], 8);
  EXPECT_EQ(definition[10], 8);
  EXPECT_THAT(std::vector<Word>(definition + 11, definition + 21), Each(0));
}

// Every property read by the host in the record, at the field that holds it;
// RawText alone written by it too.
TEST_F(RecordsTest, DecoderPropertyRecordWords) {
  Start();
  const Word *records = TableAt(DecoderClass().Definition()[7]);
  struct Expected {
    const char *name;
    const char *type;
    Word writeRoutine;
    Word offset;
  };
  // Rows follow the order of the records. The offsets come from offsetof, so moving a field in
  // DecoderData moves the expectation with it, while a record that points at the wrong field still
  // fails.
  const Expected expected[] = {
      {"LastError", "Integer", 0, offsetof(DecoderData, LastError)},
      {"RawText", "Boolean", -1, offsetof(DecoderData, RawText)},
      {"DeclaredSize", "Double", 0, offsetof(DecoderData, DeclaredSize)},
      {"DeclaredPart", "Integer", 0, offsetof(DecoderData, DeclaredPart)},
      {"DeclaredTotal", "Integer", 0, offsetof(DecoderData, DeclaredTotal)},
      {"CrcMatched", "Boolean", 0, offsetof(DecoderData, CrcMatched)},
      {"LongestLine", "Double", 0, offsetof(DecoderData, LongestLine)},
      {"CrcDigits", "Integer", 0, offsetof(DecoderData, CrcDigits)},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Word *record = records + i * 10;
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(record[0], 0);
    EXPECT_STREQ(TextAt(record[1]), expected[i].name);
    EXPECT_STREQ(TextAt(record[2]), expected[i].type);
    EXPECT_EQ(record[3], 0);
    EXPECT_EQ(record[4], -1);
    EXPECT_EQ(record[5], expected[i].writeRoutine);
    EXPECT_EQ(record[6], expected[i].offset);
    EXPECT_THAT(std::vector<Word>(record + 7, record + 10), Each(0));
  }
}

TEST_F(RecordsTest, FourWordMethodRecords) {
  // Needs 5.9 or later: below that the records have three words, and the stride of 4 would read
  // across them.
  Start({.version = 5.9});
  const Word *records = TableAt(YEncClass().Definition()[9]);
  std::vector<Word> routines;
  for (std::size_t i = 0; i < kDeclarations.size(); ++i) {
    const Word *record = records + i * 4;
    SCOPED_TRACE(kDeclarations[i]);
    EXPECT_NE(record[0], 0);
    EXPECT_EQ(record[1], 0);
    EXPECT_STREQ(TextAt(record[2]), kDeclarations[i].c_str());
    EXPECT_EQ(record[3], 0);
    routines.push_back(record[0]);
  }
  // adjacent_find compares neighbours, so the sort has to come first for two equal routine
  // addresses to meet.
  std::sort(routines.begin(), routines.end());
  EXPECT_EQ(std::adjacent_find(routines.begin(), routines.end()), routines.end()) << "two methods share a routine";
}

// The start of the loaded library that holds `address`.
Word LibraryBase(const void *address) {
#ifdef _WIN32
  HMODULE module = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module instead of a name, hence
  // the cast. UNCHANGED_REFCOUNT leaves the load count alone, so no FreeLibrary call is owed. The
  // resulting HMODULE is the module's base address.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(address), &module);
  return reinterpret_cast<Word>(module);
#else
  Dl_info info{};
  dladdr(address, &info);
  return reinterpret_cast<Word>(info.dli_fbase);
#endif
}

// The method table a host of this version receives, routine and text words
// taken relative to the library's start, so that two loads compare.
std::vector<Word> MethodTableFromTheLibrary(double version, const char *className) {
  // A host of its own, outside the fixture, lets one test load the library under two versions.
  // Declared before the inner block, it outlives the plugin, and its problem report is read after
  // the plugin is gone.
  emulated_host::Host host({.version = version});
  std::vector<Word> words;
  {
    LoadedPlugin plugin(host, PluginFile());
    const Word *definition = plugin.Class(className).Definition();
    const Word base = LibraryBase(definition);
    const std::size_t recordWords = version < 5.9 ? 3 : 4;
    const Word *table = TableAt(definition[9]);
    for (std::size_t i = 0; i < static_cast<std::size_t>(definition[10]) * recordWords; ++i) {
      // Words 0 and 2 of a record are addresses and change with the load address; the others are
      // copied as they are. At width 3, i = 8 gives 8 % 3 = 2, a text; at width 4, i = 7 gives 7 %
      // 4 = 3 and stays raw.
      const bool address = i % recordWords == 0 || i % recordWords == 2;
      words.push_back(address ? table[i] - base : table[i]);
    }
  }
  EXPECT_EQ(host.ProblemReport(), "");
  return words;
}

TEST(NarrowedMethodTableTest, HoldsTheFirstThreeWordsOfEachFourWordRecordInOrder) {
  const std::pair<const char *, std::size_t> classes[] = {{"YEncEncoder", 8}, {"YEncDecoder", 8}};
  for (const auto &[className, methods] : classes) {
    SCOPED_TRACE(className);
    const std::vector<Word> full = MethodTableFromTheLibrary(5.9, className);
    const std::vector<Word> narrowed = MethodTableFromTheLibrary(5.5, className);
    // Guards the iterator arithmetic below: 8 methods of 4 words must give 32 words, or the copies
    // would run past the end.
    ASSERT_EQ(full.size(), methods * 4);
    std::vector<Word> expected;
    for (std::size_t record = 0; record < methods; ++record) {
      // Keeps words 0 to 2 of a record and drops the fourth: record 2 contributes words 8, 9 and
      // 10 and skips 11. Eight records leave 24 words.
      expected.insert(expected.end(), full.begin() + static_cast<std::ptrdiff_t>(record * 4),
                      full.begin() + static_cast<std::ptrdiff_t>(record * 4 + 3));
    }
    EXPECT_THAT(narrowed, ElementsAreArray(expected));
  }
}

std::int32_t IntegerAt(const unsigned char *bytes, std::intptr_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

class DataOffsetTest : public PluginTest, public ::testing::WithParamInterface<std::intptr_t> {};

TEST_P(DataOffsetTest, PropertiesLieAtTheHostsOffsetInEveryObject) {
  const std::intptr_t offset = GetParam();
  Start({.dataOffset = offset});
  EXPECT_EQ(YEncClass().Definition()[4], offset);
  auto encoder = NewEncoder();
  const auto *bytes = static_cast<const unsigned char *>(encoder.Object());
  // A snapshot of the bytes in front of the plugin's data, taken before the method calls. At
  // offset 0 it is empty and the checks on it hold trivially.
  const std::vector<unsigned char> hostsOwn(bytes, bytes + offset);
  // With offset 40, LineLength lies at byte 40 and LastError at byte 44; a new object starts with
  // 128 and 0.
  EXPECT_EQ(IntegerAt(bytes, offset), 128);
  EXPECT_EQ(IntegerAt(bytes, offset + 4), 0);

  EXPECT_FALSE(encoder.EncodeToFile(nullptr, nullptr));
  EXPECT_EQ(IntegerAt(bytes, offset + 4), kResultDestinationNil);

  // LineLength as the host stores it reaches the plugin's passes.
  ASSERT_TRUE(encoder.SetLineLength(5));
  EXPECT_EQ(IntegerAt(bytes, offset), 5);
  auto source = host().NewFolderItem(folder().Write("abc.bin", "abc"));
  auto stream = host().NewStreamWriter();
  EXPECT_TRUE(encoder.EncodeToStream(source.Object(), stream.Object()));
  EXPECT_EQ(IntegerAt(bytes, offset + 4), kResultOk);
  EXPECT_THAT(stream->Data(), StartsWith("=ybegin line=5 size=3 name=abc.bin\r\n"));
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + offset), hostsOwn) << "the plugin wrote before its data";
  EXPECT_THAT(hostsOwn, Each(0));

  // The decoder's record lies at the same offset in its own objects.
  auto decoder = NewDecoder();
  const auto *decoderBytes = static_cast<const unsigned char *>(decoder.Object());
  EXPECT_FALSE(decoder.VerifyFile(nullptr));
  // The decoder keeps LastError at the start of its record, the encoder four bytes in, so this
  // reads at offset and not at offset + 4. The property read next must agree with the raw bytes.
  EXPECT_EQ(IntegerAt(decoderBytes, offset), kResultSourceNil);
  EXPECT_EQ(decoder.LastError(), kResultSourceNil);
  EXPECT_THAT(std::vector<unsigned char>(decoderBytes, decoderBytes + offset), Each(0));
}

INSTANTIATE_TEST_SUITE_P(Offsets, DataOffsetTest, ::testing::Values(0, 24, 40),
                         [](const auto &tested) { return "Offset" + std::to_string(tested.param); });

}  // namespace
}  // namespace yenc::plugin_test
