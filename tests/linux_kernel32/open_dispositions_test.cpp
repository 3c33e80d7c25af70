/*
 * Opens files through the layer with each creation disposition, and with arguments that must be
 * refused, then checks what happened to the file on disk. The checks on disk use the standard
 * library instead of the layer, so they see the real file and are not bound by share modes. Two
 * tables drive the parameterised tests, and the single tests after them cover writing over old
 * content, folders, missing parents and null or empty names. Refused opens go through the
 * fixture's Refused, which closes a handle that opened by mistake.
 */
#include <filesystem>
#include <string>

#include "layer_fixture.h"
#include "linux_kernel32/last_error.h"

namespace k32::linux_layer::testing {
namespace {

constexpr const char *kOldContent = "old content";

// One open and its expected outcome. An empty `contentAfter` means that the file exists with no
// bytes, which is not the same as null. `error` is compared only when `opens` is false, so the
// rows that open carry 0.
struct DispositionCase {
  const char *label;
  DWORD disposition;
  bool fileExists;
  bool opens;
  const char *contentAfter;  // null: no file afterwards
  DWORD error;               // the last error after a failed open
};

class DispositionTest : public LayerTest, public ::testing::WithParamInterface<DispositionCase> {};

// A failed open leaves Windows' reason, whatever an earlier call left.
TEST_P(DispositionTest, OpensCreatesAndTruncatesAsWindowsDoes) {
  const DispositionCase &c = GetParam();
  if (c.fileExists) WriteContent(PathOf("file.bin"), kOldContent);
  {
    // A call on a bad handle comes first, so that an open which fails without setting its own last
    // error cannot pass on a value that happened to be right.
    GetFileSize(InvalidHandle(), nullptr);
    const ScopedHandle file(Open("file.bin", kReadWrite, 0, c.disposition));
    EXPECT_EQ(file.valid(), c.opens);
    // Holds for both outcomes: a failed open gives InvalidHandle(), not null, so a caller that
    // tests for null would miss the failure.
    EXPECT_NE(file.get(), nullptr);
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // The handle is closed by now, so this is the state that the open leaves behind.
  if (c.contentAfter == nullptr) {
    EXPECT_FALSE(std::filesystem::exists(PathOf("file.bin")));
  } else {
    EXPECT_EQ(ReadContent(PathOf("file.bin")), c.contentAfter);
  }
}

// In the first row the file holds "old content" and kCreateNew must fail with kErrorFileExists and
// leave those bytes alone. Every disposition appears twice, once with the file present and once
// without it.
INSTANTIATE_TEST_SUITE_P(
    Dispositions, DispositionTest,
    ::testing::Values(
        DispositionCase{"CreateNewOnExisting", kCreateNew, true, false, kOldContent, kErrorFileExists},
        DispositionCase{"CreateNewOnMissing", kCreateNew, false, true, "", 0},
        DispositionCase{"CreateAlwaysOnExisting", kCreateAlways, true, true, "", 0},
        DispositionCase{"CreateAlwaysOnMissing", kCreateAlways, false, true, "", 0},
        DispositionCase{"OpenExistingOnExisting", kOpenExisting, true, true, kOldContent, 0},
        DispositionCase{"OpenExistingOnMissing", kOpenExisting, false, false, nullptr, kErrorFileNotFound},
        DispositionCase{"OpenAlwaysOnExisting", kOpenAlways, true, true, kOldContent, 0},
        DispositionCase{"OpenAlwaysOnMissing", kOpenAlways, false, true, "", 0},
        DispositionCase{"TruncateExistingOnExisting", kTruncateExisting, true, true, "", 0},
        DispositionCase{"TruncateExistingOnMissing", kTruncateExisting, false, false, nullptr, kErrorFileNotFound}),
    CaseLabel());

// kOpenAlways neither truncates nor appends: the 3 bytes of "NEW" replace "old" and the other 8 of
// the 11 bytes stay.
TEST_F(LayerTest, OpenAlwaysWritesOverAnExistingFileFromItsFirstByte) {
  WriteContent(PathOf("file.bin"), kOldContent);
  {
    const ScopedHandle file(Open("file.bin", kGenericWrite, 0, kOpenAlways));
    DWORD written = 0;
    ASSERT_EQ(WriteFile(file.get(), "NEW", 3, &written, nullptr), 1);
  }
  // Read only after the block has closed the handle, because the layer may gather writes before
  // they reach the file.
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "NEW content");
}

// Truncation follows from the disposition, not from the access asked for. POSIX leaves O_TRUNC
// together with O_RDONLY undefined, so this pairing deserves its own test.
TEST_F(LayerTest, CreateAlwaysTruncatesForAReadingHandleToo) {
  WriteContent(PathOf("file.bin"), kOldContent);
  const ScopedHandle file(Open("file.bin", kGenericRead, kFileShareRead, kCreateAlways));
  ASSERT_TRUE(file.valid());
  EXPECT_EQ(ReadContent(PathOf("file.bin")), "");
  DWORD written = 9;
  EXPECT_EQ(WriteFile(file.get(), "x", 1, &written, nullptr), 0) << "the handle still only reads";
}

struct RefusedCase {
  const char *label;
  DWORD access;
  DWORD share;
  DWORD disposition;
  DWORD flags;
};

class RefusedArgumentsTest : public LayerTest, public ::testing::WithParamInterface<RefusedCase> {};

// Each is tried on an existing file, which must stay as it was, and on a missing one, which must not appear.
TEST_P(RefusedArgumentsTest, FailWithoutTouchingTheFile) {
  const RefusedCase &c = GetParam();
  WriteContent(PathOf("existing.bin"), kOldContent);
  // Several rows use a disposition that would create the missing file, and kCreateAlways would
  // also empty the existing one. Arguments checked only after the system's open would therefore
  // leave a trace here.
  for (const char *name : {"existing.bin", "missing.bin"}) {
    // Calls CreateFileA directly because the fixture's Open fixes the flags, which vary here.
    EXPECT_TRUE(Refused(CreateFileA(PathOf(name).c_str(), c.access, c.share, nullptr, c.disposition, c.flags, nullptr)))
        << name;
  }
  EXPECT_EQ(ReadContent(PathOf("existing.bin")), kOldContent);
  EXPECT_FALSE(std::filesystem::exists(PathOf("missing.bin")));
}

// Valid dispositions run from 1 to 5, so 0 and 6 are the values just outside. kTruncateExisting
// needs write access, unlike kCreateAlways, which the test above accepts with read access alone.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedArgumentsTest,
    ::testing::Values(RefusedCase{"NoAccess", 0, 0, kOpenAlways, kFileAttributeNormal},
                      RefusedCase{"ExecuteAccess", 0x20000000u, 0, kOpenAlways, kFileAttributeNormal},
                      RefusedCase{"UnknownShareBit", kGenericWrite, 0x8u, kOpenAlways, kFileAttributeNormal},
                      RefusedCase{"DispositionZero", kGenericWrite, 0, 0, kFileAttributeNormal},
                      RefusedCase{"DispositionSix", kGenericWrite, 0, 6, kFileAttributeNormal},
                      RefusedCase{"OverlappedFlag", kGenericWrite, 0, kCreateAlways, 0x40000000u},
                      RefusedCase{"TruncateWithoutWriteAccess", kGenericRead, 0, kTruncateExisting,
                                  kFileAttributeNormal}),
    CaseLabel());

// On Linux open(2) succeeds on a folder when only reading is asked for, so the kGenericRead rounds
// need a refusal by the layer itself.
TEST_F(LayerTest, FoldersDoNotOpen) {
  std::filesystem::create_directory(PathOf("folder"));
  for (const DWORD access : {kGenericRead, kGenericWrite, kReadWrite}) {
    for (const DWORD disposition : {kOpenExisting, kOpenAlways, kCreateAlways}) {
      EXPECT_TRUE(Refused(Open("folder", access, kShareBoth, disposition)))
          << "access " << access << ", disposition " << disposition;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("folder")));
}

TEST_F(LayerTest, AFileInAMissingFolderIsNotCreated) {
  EXPECT_TRUE(Refused(Open("no/such/file.bin", kGenericWrite, 0, kOpenAlways)));
  // Also shows that no parent folder was made on the way.
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(LayerTest, NullAndEmptyNamesFail) {
  // kOpenAlways would create a file that is merely missing, so these failures come from the name
  // and not from the disposition.
  EXPECT_TRUE(Refused(CreateFileA(nullptr, kGenericRead, 0, nullptr, kOpenAlways, 0, nullptr)));
  EXPECT_TRUE(Refused(CreateFileW(nullptr, kGenericRead, 0, nullptr, kOpenAlways, 0, nullptr)));
  EXPECT_TRUE(Refused(CreateFileA("", kGenericRead, 0, nullptr, kOpenAlways, 0, nullptr)));
  EXPECT_TRUE(Refused(CreateFileW(u"", kGenericRead, 0, nullptr, kOpenAlways, 0, nullptr)));
}

}  // namespace
}  // namespace k32::linux_layer::testing
