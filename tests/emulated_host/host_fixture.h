// A Host per test, whose accounting must be clean when the test ends, and a
// fresh folder for the files a test makes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "emulated_host/host.h"
#include "emulated_host/served_routines.h"

namespace emulated_host::testing {

inline std::string Text(HostString s) { return std::string(TextOf(s)); }

class HostTest : public ::testing::Test {
 protected:
  explicit HostTest(HostOptions options = {}) : host_(options) {}

  void TearDown() override {
    EXPECT_EQ(host_.ProblemReport(), "");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // The text of a string given back by a routine, which is then released.
  static std::string Taken(HostString s) {
    std::string text = Text(s);
    routines::REALUnlockString(s);
    return text;
  }

  const std::filesystem::path &Folder() {
    if (folder_.empty()) {
      folder_ =
          std::filesystem::temp_directory_path() / ("emulated-host-test-" + std::to_string(std::random_device{}()));
      std::filesystem::create_directories(folder_);
    }
    return folder_;
  }

  std::filesystem::path MakeFile(std::string_view name, std::string_view content = "data") {
    const std::filesystem::path path =
        Folder() / std::filesystem::path(std::u8string(reinterpret_cast<const char8_t *>(name.data()), name.size()));
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  Host host_;

 private:
  std::filesystem::path folder_;
};

}  // namespace emulated_host::testing
