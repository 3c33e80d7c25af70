// The decoder through the loaded plugin on text that encoders this project
// did not write (uuenview, python3-yenc; see tests/decoder/samples): every
// good input decoded byte for byte, and each damage planted in a copy of a
// good set refused with its own code, leaving no destination behind.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "contract/yenc_decoder.h"
#include "plugin_fixture.h"

namespace yenc::plugin_test {
namespace {

using Files = std::vector<std::string>;
template <typename T>
using Reference = emulated_host::Reference<T>;

// The samples are looked up beside the plugin's file, so they must be placed in decoder_samples
// there before the tests run.
std::filesystem::path SampleFile(const std::string &name) {
  return PluginFile().parent_path() / "decoder_samples" / name;
}

std::string Sample(const std::string &name) { return test::ReadWholeFile(SampleFile(name)); }

// Numbers start at 1 and are padded to three digits: a count of 3 reads stem.001, stem.002 and
// stem.003.
Files Samples(const std::string &stem, int count) {
  Files files;
  for (int number = 1; number <= count; ++number) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    files.push_back(Sample(stem + suffix));
  }
  return files;
}

// One text is decoded as a file, several are joined as a set. `source` names the sample that the
// result must equal, and `declaredTotal` is 0 where no total is reported, even for a set of three
// parts.
struct GoodCase {
  const char *name;
  Files texts;
  const char *source;
  bool raw;
  const char *declaredName;
  std::int32_t declaredTotal;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages; without
// it, the object's raw bytes would be printed.
void PrintTo(const GoodCase &tested, std::ostream *out) { *out << tested.name; }

// Called while GoogleTest registers the parameters, before any SetUp, so it can use neither the
// host nor the fixture's folder. The samples are read at that point too.
std::vector<GoodCase> GoodCases() {
  return {
      {"UuenviewWholeLf", {Sample("uu_whole_lf.yenc")}, "small.bin", false, "small.bin", 0},
      {"UuenviewPartsLfCrcOnLast", Samples("uu_parts_lf", 3), "medium.bin", false, "medium.bin", 0},
      {"ArticleWithHeadersSpacedName", {Sample("py_article.eml")}, "small.bin", false, "spaced name.bin", 1},
      {"ArticlesWithTotalAndShortCrc", Samples("py_parts_total", 4), "medium.bin", false, "medium.bin", 4},
      {"SavedLeadingDots", {Sample("py_saved_dots.yenc")}, "dotted.bin", false, "dotted.bin", 0},
      {"RawServerDoubledDots", {Sample("py_raw_server.txt")}, "dotted.bin", true, "dotted.bin", 0},
      {"EscapesBeforeAnyByte", {Sample("py_escapes.yenc")}, "small.bin", false, "small.bin", 0},
  };
}

class DecoderSamplesTest : public PluginTest {
 protected:
  void SetUp() override { Start(); }

  // Files are numbered from 1, so texts[0] becomes in1.yenc. A second call in one test needs
  // another stem, or it names the same files again.
  std::vector<Reference<emulated_host::FolderItem>> Items(const Files &texts, const std::string &stem = "in") {
    std::vector<Reference<emulated_host::FolderItem>> items;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      items.push_back(host().NewFolderItem(folder().Write(stem + std::to_string(i + 1) + ".yenc", texts[i])));
    }
    return items;
  }
};

class GoodSampleTest : public DecoderSamplesTest, public ::testing::WithParamInterface<GoodCase> {};

// A whole file into a new file and verified; a set joined last part first
// into a new file, and joined again only to verify.
TEST_P(GoodSampleTest, DecodesByteForByte) {
  const GoodCase &c = GetParam();
  auto items = Items(c.texts);
  const auto decoded = folder() / "decoded.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  // Set before any decoding. The two dotted.bin cases differ here: one text has its leading dots
  // as saved, the other still has them doubled as the server sends them, and both must give the
  // same bytes.
  decoder.SetRawText(c.raw);
  if (items.size() == 1) {
    ASSERT_TRUE(decoder.DecodeToFile(items[0].Object(), destination.Object())) << decoder.LastError();
    // Verifying comes second on the same decoder, so the checks after the branches see the state
    // left by VerifyFile, not by DecodeToFile.
    EXPECT_TRUE(decoder.VerifyFile(items[0].Object())) << decoder.LastError();
  } else {
    // The pass that writes must come first: its file is what the final comparison reads, and the
    // second pass shows that the decoder can start a new join after EndJoin.
    for (const bool verifyOnly : {false, true}) {
      ASSERT_TRUE(verifyOnly ? decoder.BeginVerifyJoin() : decoder.BeginJoin(destination.Object()));
      for (auto item = items.rbegin(); item != items.rend(); ++item) {
        ASSERT_TRUE(decoder.JoinPart(item->Object())) << decoder.LastError();
      }
      EXPECT_TRUE(decoder.JoinComplete());
      ASSERT_TRUE(decoder.EndJoin()) << decoder.LastError();
    }
    // The parts were joined in reverse, so the block read last is part 1.
    EXPECT_EQ(decoder.DeclaredPart(), 1);
  }
  EXPECT_EQ(decoder.LastError(), kResultOk);
  EXPECT_TRUE(decoder.CrcMatched());
  EXPECT_EQ(decoder.DeclaredName(), c.declaredName);
  EXPECT_EQ(decoder.DeclaredTotal(), c.declaredTotal);
  const std::string source = Sample(c.source);
  EXPECT_EQ(decoder.DeclaredSize(), static_cast<double>(source.size()));
  EXPECT_TRUE(test::ReadWholeFile(decoded) == source) << "the decoded file differs from " << c.source;
}

// The names become part of the test names, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Encoders, GoodSampleTest, ::testing::ValuesIn(GoodCases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

// The digits of a block's CRC fields, as written: python3-yenc drops leading
// zeros, a last part carries both fields, and a trailer may carry none.
TEST_F(DecoderSamplesTest, CrcDigitsTellTheShortestCrcField) {
  // When both fields are present the shorter one counts: pcrc32=001fd5df has 8 digits and
  // crc32=1fd5df has 6, so the answer is 6, although both write the same value.
  const struct {
    const char *name;
    std::string text;
    std::int32_t digits;
  } cases[] = {
      {"short pcrc32", Sample("py_parts_total.001"), 7},
      {"pcrc32 and crc32", Sample("py_parts_total.004"), 8},
      {"uuenview", Sample("uu_whole_lf.yenc"), 8},
      {"none", "=ybegin line=128 size=3 name=x\r\nabc\r\n=yend size=3\r\n", 0},
      {"a short crc32 beside a full pcrc32",
       "=ybegin part=1 line=128 size=3 name=x\r\n=ypart begin=1 end=3\r\nahp\r\n"
       "=yend size=3 part=1 pcrc32=001fd5df crc32=1fd5df\r\n",
       6},
  };
  for (const auto &tested : cases) {
    SCOPED_TRACE(tested.name);
    auto source = host().NewFolderItem(folder().Write("block.yenc", tested.text));
    auto decoder = NewDecoder();
    // The result is ignored on purpose: the digits are what is tested, whether or not the block
    // itself verifies.
    decoder.VerifyFile(source.Object());
    EXPECT_EQ(decoder.CrcDigits(), tested.digits) << decoder.LastError();
  }
}

// Replaces the first match only, and the new text may have another length. When nothing matches,
// the test is marked failed and the text comes back unchanged; ASSERT_NE cannot be used in a
// function that returns a value.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" to plant the damage in";
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The offset of the n-th data line (0 the first) of a part's text.
std::size_t DataLine(const std::string &text, int n) {
  // The text must have an =ypart line and at least n line ends after it. A failed find gives npos,
  // and npos + 1 wraps to 0, so a wrong n leads back to the front of the text instead of to an
  // error.
  std::size_t at = text.find("\n", text.find("=ypart")) + 1;
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return at;
}

// `failingPart` counts from 1 in the list as `plant` leaves it, which may be shorter than four.
struct DamageCase {
  const char *name;
  std::function<void(Files &)> plant;  // on the four parts of py_parts_total, joined in order
  std::int32_t code;
  int failingPart;  // 0: every part joins, and EndJoin gives the code
};

void PrintTo(const DamageCase &tested, std::ostream *out) { *out << tested.name; }

// OverlappingPart moves its range down by 1000 but keeps its 15000 bytes, so only the clash with
// part 1 is wrong. ShortCrc is read as the number 9b87 and does not match, while NineDigitCrc
// keeps the value but is refused for its length. HugeSize and NameWithDotDot change part 2, when
// part 1 has already fixed the set's size and name, hence the code for a foreign part.
std::vector<DamageCase> DamageCases() {
  return {
      {"FlippedByte", [](Files &f) { f[1][DataLine(f[1], 3) + 10] ^= 0x01; }, kResultCrcMismatch, 2},
      {"LostLine",
       [](Files &f) {
         const std::size_t at = DataLine(f[2], 5);
         f[2].erase(at, DataLine(f[2], 6) - at);
       },
       kResultSizeMismatch, 3},
      {"TruncatedPart", [](Files &f) { f[0].resize(f[0].size() / 2); }, kResultNoEnd, 1},
      {"WrongCrc", [](Files &f) { f[1] = Replaced(f[1], "pcrc32=9b87388c", "pcrc32=9b87388d"); }, kResultCrcMismatch,
       2},
      {"ShortCrc", [](Files &f) { f[1] = Replaced(f[1], "pcrc32=9b87388c", "pcrc32=9b87"); }, kResultCrcMismatch, 2},
      {"NineDigitCrc", [](Files &f) { f[1] = Replaced(f[1], "pcrc32=9b87388c", "pcrc32=09b87388c"); }, kResultCrcNotHex,
       2},
      {"WholeCrcWrong", [](Files &f) { f[3] = Replaced(f[3], "crc32=7a2ca526", "crc32=7a2ca527"); }, kResultCrcMismatch,
       0},
      {"MissingPart", [](Files &f) { f.erase(f.begin() + 2); }, kResultJoinIncomplete, 0},
      {"OverlappingPart", [](Files &f) { f[1] = Replaced(f[1], "begin=15001 end=30000", "begin=14001 end=29000"); },
       kResultPartOverlaps, 2},
      {"LineEndingInEquals", [](Files &f) { f[1].insert(DataLine(f[1], 4) - 2, "="); }, kResultLoneEscape, 2},
      {"NameWithDotDot", [](Files &f) { f[1] = Replaced(f[1], "name=medium.bin", "name=../medium.bin"); },
       kResultPartOfOtherSet, 2},
      {"HugeSize", [](Files &f) { f[1] = Replaced(f[1], "size=60000", "size=4611686018427387904"); },
       kResultPartOfOtherSet, 2},
      {"RangeOutsideSize", [](Files &f) { f[3] = Replaced(f[3], "end=60000", "end=60001"); }, kResultPartOutsideSize,
       4},
      {"NoBegin", [](Files &f) { f[0] = Replaced(f[0], "=ybegin", "=ybegun"); }, kResultNoBegin, 1},
      {"NoEnd", [](Files &f) { f[2] = Replaced(f[2], "=yend", "=yent"); }, kResultNoEnd, 3},
      {"SizeNotANumber", [](Files &f) { f[0] = Replaced(f[0], "size=60000", "size=6e4"); }, kResultFieldNotNumber, 1},
  };
}

class DamagedSetTest : public DecoderSamplesTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedSetTest, RefusedWithItsCodeLeavingNoDestination) {
  Files texts = Samples("py_parts_total", 4);
  // Plant before Items writes the files, or the decoder would read the undamaged texts.
  GetParam().plant(texts);
  auto items = Items(texts);
  const auto decoded = folder() / "decoded.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  ASSERT_TRUE(decoder.BeginJoin(destination.Object()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With failingPart 0 this is never true, so every part must join. After a refused part the
    // later ones must still join and set the code back to kResultOk.
    const bool failing = static_cast<int>(i) + 1 == GetParam().failingPart;
    EXPECT_EQ(decoder.JoinPart(items[i].Object()), !failing) << "part " << i + 1;
    EXPECT_EQ(decoder.LastError(), failing ? GetParam().code : kResultOk) << "part " << i + 1;
  }
  // Every byte came when only the whole set's CRC is wrong; EndJoin checks that.
  EXPECT_EQ(decoder.JoinComplete(), GetParam().failingPart == 0 && GetParam().code == kResultCrcMismatch);
  EXPECT_FALSE(decoder.EndJoin());
  // A refused part leaves its range empty, so EndJoin reports an incomplete join instead of
  // repeating the part's own code.
  EXPECT_EQ(decoder.LastError(), GetParam().failingPart == 0 ? GetParam().code : kResultJoinIncomplete);
  EXPECT_FALSE(std::filesystem::exists(decoded));

  // A damaged block verified alone is refused the same way; one that is
  // only foreign to the set is a sound block on its own.
  if (GetParam().failingPart != 0) {
    // These two codes come from comparing a part with those joined before it. VerifyFile sees one
    // block alone, so the part moved to 14001..29000 passes there.
    const bool ofTheBlock = GetParam().code != kResultPartOfOtherSet && GetParam().code != kResultPartOverlaps;
    EXPECT_EQ(decoder.VerifyFile(items[static_cast<std::size_t>(GetParam().failingPart) - 1].Object()), !ofTheBlock);
    EXPECT_EQ(decoder.LastError(), ofTheBlock ? GetParam().code : kResultOk);
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSetTest, ::testing::ValuesIn(DamageCases()),
                         [](const auto &tested) { return std::string(tested.param.name); });

// Damage to a single block that holds a whole file, so there is no part number to expect, only the
// code DecodeToFile must give.
struct WholeDamageCase {
  const char *name;
  std::function<void(std::string &)> plant;  // on uu_whole_lf.yenc
  std::int32_t code;
};

void PrintTo(const WholeDamageCase &tested, std::ostream *out) { *out << tested.name; }

class DamagedFileTest : public DecoderSamplesTest, public ::testing::WithParamInterface<WholeDamageCase> {};

// The destination is made once the header is read, and deleted again when the block is refused.
TEST_P(DamagedFileTest, DecodeToFileLeavesNoDestination) {
  std::string text = Sample("uu_whole_lf.yenc");
  GetParam().plant(text);
  auto source = host().NewFolderItem(folder().Write("damaged.yenc", text));
  const auto decoded = folder() / "decoded.bin";
  auto destination = host().NewFolderItem(decoded);
  auto decoder = NewDecoder();
  EXPECT_FALSE(decoder.DecodeToFile(source.Object(), destination.Object()));
  EXPECT_EQ(decoder.LastError(), GetParam().code);
  // Checked after the code, since a refusal with the right code could still leave a partly written
  // file.
  EXPECT_FALSE(std::filesystem::exists(decoded));
}

// Truncated drops the last 60 characters, enough to take the =yend line with it. FlippedByte
// changes one character in the middle and keeps the length, so only the CRC can tell.
INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    ::testing::Values(
        WholeDamageCase{"FlippedByte", [](std::string &text) { text[text.size() / 2] ^= 0x01; }, kResultCrcMismatch},
        WholeDamageCase{"Truncated", [](std::string &text) { text.resize(text.size() - 60); }, kResultNoEnd},
        WholeDamageCase{"HugeSize",
                        [](std::string &text) {
                          // The pattern includes "name" to tie it to the header; the size in the
                          // trailer stays 5000 and no longer agrees with it.
                          text = Replaced(text, "size=5000 name", "size=4611686018427387904 name");
                        },
                        kResultSizeMismatch},
        WholeDamageCase{"NoBegin", [](std::string &text) { text = Replaced(text, "=ybegin", "=ybeg1n"); },
                        kResultNoBegin},
        WholeDamageCase{"NotWholeFile",
                        [](std::string &text) {
                          // The block is now a part that covers 1..5000 of a file of 9000 bytes.
                          // Its own range fits its data, but DecodeToFile wants the whole file and
                          // refuses it.
                          text =
                              Replaced(text, "=ybegin line=128 size=5000 name=small.bin\n",
                                       "=ybegin part=1 line=128 size=9000 name=small.bin\n=ypart begin=1 end=5000\n");
                        },
                        kResultSizeMismatch}),
    [](const auto &tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace yenc::plugin_test
