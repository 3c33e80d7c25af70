// Opening FolderItems' files and the size read, on the emulated host and the
// platform's own KERNEL32 (Wine's for the Windows build).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "host/file_access.h"
#include "host/resolved_routines.h"
#include "support/hosted_files.h"
#include "support/kernel_fakes.h"

#ifndef _WIN32
#include "linux_kernel32/linux_kernel32.h"
#endif

namespace yenc::test {
namespace {

using emulated_host::PathAnswer;
using ::testing::ElementsAre;

// Windows 98: 4.10, the top bit set.
constexpr k32::DWORD kWindows98Version = 0x80000000u | 10u << 8 | 4u;

// Fixture for the open, size, seek and delete tests. Its helpers go two ways: Open takes the code
// under test, while OpenElsewhere goes around the recorded calls, so a test can hold or contend
// for the same file without adding to Kernel().opens.
class FileAccessTest : public HostedFilesTest {
 protected:
  // Opens through the recording seam, with CreateFileW or with CreateFileA.
  void Decide(bool wide) {
    // The fakes must be in place before DecideWideOpen runs, because the decision reads the
    // version. Only the narrow choice needs a forced version; otherwise the default plan is
    // expected to lead to CreateFileW.
    FakeKernel();
    if (!wide) Kernel().version = kWindows98Version;
    DecideWideOpen();
    ASSERT_EQ(WideOpen() != nullptr, wide);
    // A fresh plan drops the forced version and the calls made while deciding, so a test then
    // finds only its own opens recorded. The chosen routine is not part of the plan and stays in
    // force.
    Kernel() = KernelPlan{};
  }

  // Gives up the nameTaken flag; a test that needs it calls OpenFolderItemFile itself.
  static k32::HANDLE Open(void *item, bool forWriting) { return OpenFolderItemFile(item, forWriting).handle; }

  // Another open of the same file, straight through the system.
  static k32::HANDLE OpenElsewhere(const std::string &path, k32::DWORD access, k32::DWORD share) {
    // A refusal comes back here as the invalid-handle value, not as the null handle that Open
    // gives, so callers compare with InvalidHandle(). They also close the handle through
    // SystemRoutines().
    return k32::SystemRoutines().CreateFileA(path.c_str(), access, share, nullptr, k32::kOpenExisting,
                                             k32::kFileAttributeNormal, nullptr);
  }

  // Binary mode keeps the bytes free of newline translation on Windows. A file that cannot be
  // opened reads as an empty string.
  std::string Content(const char *name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Reads from the handle's current position in blocks of up to 256 bytes. The end of the file is
  // a successful read of zero bytes; a failed read ends the loop as well and leaves the text
  // gathered so far.
  static std::string ReadAll(k32::HANDLE file) {
    char block[256];
    k32::DWORD count = 0;
    std::string text;
    while (k32::kernel32.ReadFile(file, block, sizeof block, &count, nullptr) != 0 && count > 0) {
      text.append(block, count);
    }
    return text;
  }
};

// One way of opening, with the routine, access, share mode and disposition it must lead to.
struct OpenCase {
  const char *label;
  bool wide;
  bool forWriting;
  k32::DWORD access;
  k32::DWORD share;
  k32::DWORD disposition;
};

class OpenArguments : public FileAccessTest, public ::testing::WithParamInterface<OpenCase> {};

// A destination is created new (CREATE_NEW), never opened over an existing file.
TEST_P(OpenArguments, AreThoseOfTheMode) {
  const OpenCase &c = GetParam();
  Decide(c.wide);
  // The destination's name must still be free, since CREATE_NEW fails on an existing file; a
  // source has to be there first for OPEN_EXISTING.
  void *item = c.forWriting ? Item("new.bin") : Source("old.bin", "abc");
  const k32::HANDLE file = Open(item, c.forWriting);
  ASSERT_NE(file, nullptr);
  EXPECT_NE(file, k32::InvalidHandle());
  // The name is compared with the same PathBytes for both routines, so the recorded form does not
  // depend on whether a wide or a narrow string was passed.
  const OpenCall expected{c.wide ? "CreateFileW" : "CreateFileA",
                          PathBytes(item),
                          c.access,
                          c.share,
                          c.disposition,
                          k32::kFileAttributeNormal,
                          true,
                          true};
  // A single element also rules out a second attempt with other arguments.
  EXPECT_THAT(Kernel().opens, ElementsAre(expected));
  CloseFile(file, false);
}

// Reading shares only reading, and writing shares nothing (0). The routine changes between the
// wide and narrow rows, the other arguments do not. Labels become part of the test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, OpenArguments,
    ::testing::Values(OpenCase{"wide_reading", true, false, k32::kGenericRead, k32::kFileShareRead, k32::kOpenExisting},
                      OpenCase{"wide_writing", true, true, k32::kGenericWrite, 0, k32::kCreateNew},
                      OpenCase{"narrow_reading", false, false, k32::kGenericRead, k32::kFileShareRead,
                               k32::kOpenExisting},
                      OpenCase{"narrow_writing", false, true, k32::kGenericWrite, 0, k32::kCreateNew}),
    [](const auto &param) { return std::string(param.param.label); });

// A way for an open to fail. openCalls tells the two kinds apart: 1 when the system was asked and
// refused, 0 when the path could not be had and the system was never asked.
struct FailedOpenCase {
  const char *label;
  bool wide;
  bool forWriting;
  const char *name;
  PathAnswer answer;
  std::optional<std::string> existing;  // the bytes of a file already there
  std::size_t openCalls;
  bool nameTaken;  // the system refused the name because the file exists
};

class FailedOpens : public FileAccessTest, public ::testing::WithParamInterface<FailedOpenCase> {};

// Every failure gives none, never the invalid-handle value; a file that was
// there keeps its bytes, and none is created. Both path strings are released
// either way, or the host's accounting fails the test.
TEST_P(FailedOpens, GiveNone) {
  const FailedOpenCase &c = GetParam();
  Decide(c.wide);
  // The rows for sources without a path do have the file on disk, so their failure comes from the
  // missing path and not from a missing file.
  if (c.existing) dir.Write(c.name, *c.existing);
  void *item = Item(c.name, c.answer);
  // Called directly rather than through Open, because nameTaken is checked too.
  const OpenedFile opened = OpenFolderItemFile(item, c.forWriting);
  EXPECT_EQ(opened.handle, nullptr);
  EXPECT_EQ(opened.nameTaken, c.nameTaken);
  EXPECT_EQ(Kernel().opens.size(), c.openCalls);
  if (c.existing) {
    // An open that truncated the existing file would still leave it there, so the bytes are
    // compared and not just its presence.
    EXPECT_EQ(ReadWholeFile(dir / c.name), *c.existing);
  } else {
    EXPECT_FALSE(std::filesystem::exists(dir / c.name));
  }
}

// For example, destination_that_exists makes one call, which CREATE_NEW refuses, and sets
// nameTaken; destination_in_missing_folder also makes one call, but its name was not taken. With
// kNoUtf16 the wide rows stop at 0 calls.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedOpens,
    ::testing::Values(
        FailedOpenCase{"missing_source", true, false, "missing.bin", PathAnswer::kPath, std::nullopt, 1, false},
        FailedOpenCase{"missing_source_narrow", false, false, "missing.bin", PathAnswer::kPath, std::nullopt, 1, false},
        FailedOpenCase{"destination_in_missing_folder", true, true, "no-folder/new.bin", PathAnswer::kPath,
                       std::nullopt, 1, false},
        FailedOpenCase{"destination_that_exists", true, true, "there.bin", PathAnswer::kPath,
                       std::string("old content, longer than any new"), 1, true},
        FailedOpenCase{"destination_that_exists_narrow", false, true, "there.bin", PathAnswer::kPath,
                       std::string("old content"), 1, true},
        FailedOpenCase{"source_without_path", true, false, "a.bin", PathAnswer::kNoPath, std::string("abc"), 0, false},
        FailedOpenCase{"source_without_path_narrow", false, false, "a.bin", PathAnswer::kNoPath, std::string("abc"), 0,
                       false},
        FailedOpenCase{"destination_without_path", true, true, "new.bin", PathAnswer::kNoPath, std::nullopt, 0, false},
        FailedOpenCase{"source_without_utf16_path", true, false, "a.bin", PathAnswer::kNoUtf16, std::string("abc"), 0,
                       false},
        FailedOpenCase{"destination_without_utf16_path", true, true, "new.bin", PathAnswer::kNoUtf16, std::nullopt, 0,
                       false}),
    [](const auto &param) { return std::string(param.param.label); });

// CreateFileA needs no UTF-16 form of the path.
TEST_F(FileAccessTest, PathWithoutUtf16FormOpensThroughCreateFileA) {
  Decide(false);
  dir.Write("a.bin", "abc");
  // The same kNoUtf16 answer makes the open fail in the wide rows of FailedOpens; here it must go
  // unnoticed.
  const k32::HANDLE file = Open(Item("a.bin", PathAnswer::kNoUtf16), false);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(file), "abc");
  CloseFile(file, false);
}

TEST_F(FileAccessTest, NameOutsideTheAnsiCodePageOpensForReadingAndWriting) {
  // Takes the routine already chosen instead of calling Decide. CreateFileW is required, as a name
  // in the ANSI code page could not carry these characters.
  ASSERT_NE(WideOpen(), nullptr);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one. The characters take two, three and four bytes in UTF-8; the last lies
  // above U+FFFF and so becomes a surrogate pair in UTF-16.
  const std::string name =
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x9C\x93 \xF0\x9D\x84\x9E.bin";  // "Grüße ✓ 𝄞.bin"
  const k32::HANDLE source = Open(Source(name, "content"), false);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(ReadAll(source), "content");
  CloseFile(source, false);

  // A second name, since a destination must not exist yet.
  const std::string newName = "neu \xE2\x9C\x93 \xF0\x9D\x84\x9E.txt";
  const k32::HANDLE destination = Open(Item(newName), true);
  ASSERT_NE(destination, nullptr);
  k32::DWORD written = 0;
  ASSERT_NE(k32::kernel32.WriteFile(destination, "written", 7, &written, nullptr), 0);
  CloseFile(destination, true);
  // Read only after the close: the destination is open with share mode 0, which on Windows keeps
  // out other opens.
  EXPECT_EQ(ReadWholeFile(dir / newName), "written");
}

// What the faked system offers, and the calls the decision may make. An empty version leaves the
// default, which the nt_family row expects to count as the NT family.
struct DecideCase {
  const char *label;
  std::optional<k32::DWORD> version;
  bool noModule;
  bool noCreateFileW;
  bool wide;
  std::size_t versionCalls, procedureCalls, freeCalls;
};

class DecideWideOpenCases : public FileAccessTest, public ::testing::WithParamInterface<DecideCase> {};

// The decision (CreateFileW and DeleteFileW looked up on the NT family),
// then an open that follows it; FreeLibrary drops exactly the one module
// reference that LoadLibraryA took.
TEST_P(DecideWideOpenCases, ChoosesTheOpenRoutine) {
  const DecideCase &c = GetParam();
  FakeKernel();
  Kernel().version = c.version;
  Kernel().noModule = c.noModule;
  Kernel().noCreateFileW = c.noCreateFileW;
#ifndef _WIN32
  // Taken before the decision, so that the comparison after it shows a net change of zero. Only
  // the Linux layer offers this count.
  const std::size_t references = k32::linux_layer::ModuleReferenceCount();
#endif
  DecideWideOpen();
  EXPECT_EQ(WideOpen() != nullptr, c.wide);
  // One load under this exact name is expected in every row, also where the module is refused.
  EXPECT_THAT(Kernel().libraries, ElementsAre("Kernel32.dll"));
  EXPECT_EQ(Kernel().Calls("GetVersion"), c.versionCalls);
  EXPECT_EQ(Kernel().Calls("GetProcAddress"), c.procedureCalls);
  EXPECT_EQ(Kernel().Calls("FreeLibrary"), c.freeCalls);
#ifndef _WIN32
  EXPECT_EQ(k32::linux_layer::ModuleReferenceCount(), references);
#endif

  // A file is opened after each decision to show that a negative one still leaves a working open,
  // through CreateFileA, even when the module could not be loaded.
  void *item = Source("a.bin", "abc");
  const k32::HANDLE file = Open(item, false);
  ASSERT_NE(file, nullptr);
  // Fatal, because the lines below index the first element.
  ASSERT_EQ(Kernel().opens.size(), 1u);
  EXPECT_EQ(Kernel().opens[0].routine, c.wide ? "CreateFileW" : "CreateFileA");
  EXPECT_EQ(Kernel().opens[0].name, PathBytes(item));
  EXPECT_EQ(ReadAll(file), "abc");
  CloseFile(file, false);
}

// nt_family asks for the version once, looks up two routines and frees the module once. windows_98
// stops after the version, so it makes no lookups but still frees. module_not_loaded has nothing
// to ask or free. no_create_file_w still makes both lookups, and then falls back to CreateFileA.
INSTANTIATE_TEST_SUITE_P(Systems, DecideWideOpenCases,
                         ::testing::Values(DecideCase{"nt_family", std::nullopt, false, false, true, 1, 2, 1},
                                           DecideCase{"windows_98", kWindows98Version, false, false, false, 1, 0, 1},
                                           DecideCase{"module_not_loaded", std::nullopt, true, false, false, 0, 0, 0},
                                           DecideCase{"no_create_file_w", std::nullopt, false, true, false, 1, 2, 1}),
                         [](const auto &param) { return std::string(param.param.label); });

// An empty `reported` leaves the real size of `bytes` to be read; an empty `size` means
// ReadFileSize must report a failure.
struct SizeCase {
  const char *label;
  std::string bytes;
  std::optional<std::uint64_t> reported;  // what GetFileSize gives, when faked
  bool fails;                             // GetFileSize fails instead
  std::optional<std::int64_t> size;
};

class SizeRead : public FileAccessTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeRead, JoinsBothHalvesOrTellsAFailure) {
  const SizeCase &c = GetParam();
  FakeKernel();
  // Only the size is faked, the open is real. The rows with a faked size use an empty file, so the
  // large number can have come only from GetFileSize's two halves: a high half of 3 and a low half
  // of 7 give 0x3'0000'0007.
  Kernel().fileSize = c.reported;
  Kernel().failSize = c.fails;
  const k32::HANDLE file = Open(Source("a.bin", c.bytes), false);
  ASSERT_NE(file, nullptr);
  // The low half has to be widened as unsigned: for 0x1'8000'0000 it is 0x8000'0000, and sign
  // extension would spoil the high half.
  EXPECT_EQ(ReadFileSize(file), c.size);
  CloseFile(file, false);
}

// A low half of INVALID_FILE_SIZE is a size when the last error is NO_ERROR,
// and a failure otherwise.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SizeRead,
    ::testing::Values(SizeCase{"empty", "", std::nullopt, false, 0}, SizeCase{"small", "abcde", std::nullopt, false, 5},
                      SizeCase{"high_half", "", 0x3'0000'0007u, false, 0x3'0000'0007},
                      SizeCase{"low_half_top_bit", "", 0x1'8000'0000u, false, 0x1'8000'0000},
                      SizeCase{"just_below_4_gib", "", 0xFFFF'FFFFu, false, 0xFFFF'FFFF},
                      SizeCase{"above_4_gib_low_half_all_set", "", 0x2'FFFF'FFFFu, false, 0x2'FFFF'FFFF},
                      SizeCase{"failed", "abc", std::nullopt, true, std::nullopt}),
    [](const auto &param) { return std::string(param.param.label); });

// The system's share modes, with the other handle opened straight through it.
struct HeldCase {
  // How another handle holds the file, and whether a source can still be opened beside it.
  const char *label;
  k32::DWORD access, share;
  bool sourceOpens;
};

class SourceHeldElsewhere : public FileAccessTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(SourceHeldElsewhere, OpensOnlyAlongsideReaders) {
  const HeldCase &c = GetParam();
  void *item = Source("held.bin", "abc");
  // The other handle comes first, so it is the source's open that meets the sharing check.
  const k32::HANDLE other = OpenElsewhere(PathBytes(item), c.access, c.share);
  ASSERT_NE(other, k32::InvalidHandle());
  const k32::HANDLE file = Open(item, false);
  EXPECT_EQ(file != nullptr, c.sourceOpens);
  if (file != nullptr) CloseFile(file, false);
  k32::SystemRoutines().CloseHandle(other);
}

// Windows checks sharing both ways. The writer shares everything needed, but the source shares
// only reading and so cannot join an existing writer. The reader sharing nothing refuses the
// source's own read access.
INSTANTIATE_TEST_SUITE_P(
    Holders, SourceHeldElsewhere,
    ::testing::Values(HeldCase{"writer", k32::kGenericWrite, k32::kFileShareRead | k32::kFileShareWrite, false},
                      HeldCase{"reader_sharing_reading", k32::kGenericRead, k32::kFileShareRead, true},
                      HeldCase{"reader_sharing_all", k32::kGenericRead, k32::kFileShareRead | k32::kFileShareWrite,
                               true},
                      HeldCase{"reader_sharing_nothing", k32::kGenericRead, 0, false}),
    [](const auto &param) { return std::string(param.param.label); });

// The reverse of HeldCase: the file under test is open first, and the other open is the one that
// may be refused.
struct WhileOpenCase {
  const char *label;
  bool forWriting;
  k32::DWORD access;
  bool otherOpens;
};

// By its label: GoogleTest would otherwise print the bytes of the struct, padding included.
void PrintTo(const WhileOpenCase &c, std::ostream *out) { *out << c.label; }

class OtherOpenWhileOpen : public FileAccessTest, public ::testing::WithParamInterface<WhileOpenCase> {};

// While a source is open others may read it but not write it; nobody can
// open a destination while it is being written.
TEST_P(OtherOpenWhileOpen, FollowsTheShareMode) {
  const WhileOpenCase &c = GetParam();
  void *item = c.forWriting ? Item("out.bin") : Source("in.bin", "abc");
  const k32::HANDLE file = Open(item, c.forWriting);
  ASSERT_NE(file, nullptr);
  // The other open shares reading and writing, so a refusal comes from the share mode of the first
  // handle and not from its own.
  const k32::HANDLE other = OpenElsewhere(PathBytes(item), c.access, k32::kFileShareRead | k32::kFileShareWrite);
  EXPECT_EQ(other != k32::InvalidHandle(), c.otherOpens);
  if (other != k32::InvalidHandle()) k32::SystemRoutines().CloseHandle(other);
  CloseFile(file, c.forWriting);
}

// A source shares reading, which lets the reader in and keeps the writer out. A destination shares
// nothing, so both are refused.
INSTANTIATE_TEST_SUITE_P(Others, OtherOpenWhileOpen,
                         ::testing::Values(WhileOpenCase{"reader_of_source", false, k32::kGenericRead, true},
                                           WhileOpenCase{"writer_of_source", false, k32::kGenericWrite, false},
                                           WhileOpenCase{"reader_of_destination", true, k32::kGenericRead, false},
                                           WhileOpenCase{"writer_of_destination", true, k32::kGenericWrite, false}),
                         [](const auto &param) { return std::string(param.param.label); });

// A position beyond 4 GiB goes through SetFilePointer's high half, and a
// byte written there lands there; then the file is deleted by its item.
TEST_F(FileAccessTest, SeeksBeyond4GiBAndDeletesTheFile) {
  void *item = Item("sparse.bin");
  const k32::HANDLE file = Open(item, true);
  ASSERT_NE(file, nullptr);
  // 2^32 + 5 splits into a high half of 1 and a low half of 5. Were the high half lost, the "z"
  // would land at offset 5.
  constexpr std::int64_t kOffset = (std::int64_t{1} << 32) + 5;
  ASSERT_TRUE(SeekFile(file, kOffset));
  EXPECT_TRUE(WriteBytes(file, "z", 1));
  // Going back to write near the start must not shorten the file: its size stays one more than the
  // offset of the "z".
  ASSERT_TRUE(SeekFile(file, 1));
  EXPECT_TRUE(WriteBytes(file, "a", 1));
  EXPECT_EQ(ReadFileSize(file), kOffset + 1);
  EXPECT_FALSE(DeleteFolderItemFile(item)) << "a file open without delete sharing stays";
  CloseFile(file, true);
  std::ifstream written(dir / "sparse.bin", std::ios::binary);
  // Starts as a value that neither check expects, so a failed first read cannot pass.
  char byte = 0;
  written.seekg(1).get(byte);
  EXPECT_EQ(byte, 'a');
  written.seekg(kOffset).get(byte);
  EXPECT_EQ(byte, 'z');
  // On Windows a stream still open could itself keep the file from being deleted.
  written.close();
  EXPECT_TRUE(DeleteFolderItemFile(item));
  EXPECT_FALSE(std::filesystem::exists(dir / "sparse.bin"));
  EXPECT_FALSE(DeleteFolderItemFile(item)) << "a file that is gone";
}

// The file ends where asked, after the writes before it, and the next write
// goes on from there; a file that only reads is not cut.
TEST_F(FileAccessTest, EndsTheFileAtTheSizeGiven) {
  // Traced through: 8 bytes cut at 3 leave "abc", writing "XY" gives "abcXY", ending at 7
  // lengthens the file by two bytes, and ending at 4 leaves "abcX".
  void *item = Item("out.bin");
  const k32::HANDLE file = Open(item, true);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(WriteBytes(file, "abcdefgh", 8));
  ASSERT_TRUE(EndFileAt(file, 3));
  EXPECT_EQ(ReadFileSize(file), 3);
  // No seek comes before this write. If the position had stayed at 8, "XY" would land beyond a gap
  // instead of right after "abc".
  EXPECT_TRUE(WriteBytes(file, "XY", 2));
  // The size asked for lies past the five bytes there, so this call has to lengthen the file.
  ASSERT_TRUE(EndFileAt(file, 7));
  EXPECT_EQ(ReadFileSize(file), 7);
  ASSERT_TRUE(EndFileAt(file, 4));
  CloseFile(file, true);
  EXPECT_EQ(Content("out.bin"), "abcX");

  const k32::HANDLE source = Open(Source("in.bin", "abc"), false);
  ASSERT_NE(source, nullptr);
  // A source handle has only GENERIC_READ, and moving the end of a file needs write access.
  EXPECT_FALSE(EndFileAt(source, 1));
  CloseFile(source, false);
  EXPECT_EQ(Content("in.bin"), "abc");
}

}  // namespace
}  // namespace yenc::test
