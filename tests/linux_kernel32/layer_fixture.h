// A fresh folder per test, and the check after each test that the layer left no handle,
// no module reference and no file descriptor behind.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "linux_kernel32/linux_kernel32.h"

namespace k32::linux_layer::testing {

inline constexpr DWORD kReadWrite = kGenericRead | kGenericWrite;
inline constexpr DWORD kShareBoth = kFileShareRead | kFileShareWrite;
inline constexpr DWORD kTruncateExisting = 5u;

// The entries of a folder of /proc/self: its descriptors, or its threads.
inline std::size_t EntryCount(const char *folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

inline std::size_t OpenDescriptorCount() { return EntryCount("/proc/self/fd"); }
inline std::size_t ThreadCount() { return EntryCount("/proc/self/task"); }

inline void WriteContent(const std::filesystem::path &path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadContent(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names each case of a table by its `label`.
struct CaseLabel {
  template <typename Info>
  std::string operator()(const Info &testCase) const {
    return testCase.param.label;
  }
};

// Closes the handle it holds, if the open succeeded.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ScopedHandle(const ScopedHandle &) = delete;
  ScopedHandle &operator=(const ScopedHandle &) = delete;
  ~ScopedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != InvalidHandle(); }

 private:
  HANDLE handle_;
};

class LayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "linux_kernel32.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    descriptors_ = OpenDescriptorCount();
  }

  void TearDown() override {
    EXPECT_EQ(OpenHandleCount(), 0u) << "a handle was left open";
    EXPECT_EQ(ModuleReferenceCount(), 0u) << "a LoadLibraryA went without its FreeLibrary";
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << "a file descriptor leaked";
    std::filesystem::remove_all(folder_);
  }

  std::filesystem::path PathOf(std::string_view name) const { return folder_ / name; }

  HANDLE Open(std::string_view name, DWORD access, DWORD share, DWORD disposition) const {
    return CreateFileA(PathOf(name).c_str(), access, share, nullptr, disposition, kFileAttributeNormal, nullptr);
  }

  // True when the open failed as it should; a handle that opened anyway is closed,
  // so that the fault shows in its own test only.
  static bool Refused(HANDLE handle) {
    if (handle == InvalidHandle()) return true;
    CloseHandle(handle);
    return false;
  }

  bool FolderIsEmpty() const { return std::filesystem::is_empty(folder_); }

  std::filesystem::path folder_;

 private:
  std::size_t descriptors_ = 0;
};

}  // namespace k32::linux_layer::testing
