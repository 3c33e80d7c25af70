// A hosted test with a record, a fresh folder and FolderItems for files in
// it; the KERNEL32 seam is put back and the record cleaned up at the end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "emulated_host/host.h"
#include "encoder/encoder_data.h"
#include "support/hosted_test.h"
#include "support/seam_override.h"
#include "support/temp_dir.h"

namespace yenc::test {

class HostedFilesTest : public HostedTest {
 protected:
  void SetUp() override {
    HostedTest::SetUp();
    InitialiseEncoderData(data);
  }
  void TearDown() override {
    CleanUpEncoderData(data);
    items_.clear();  // before the host goes
    HostedTest::TearDown();
  }

  // A FolderItem for the file of that name in the folder; it need not exist.
  void *Item(std::string_view name, emulated_host::PathAnswer answer = emulated_host::PathAnswer::kPath) {
    items_.push_back(host().NewFolderItem(dir / name, answer));
    return items_.back().Object();
  }
  // The same, for a file of these bytes written first.
  void *Source(std::string_view name, std::string_view bytes) {
    dir.Write(name, bytes);
    return Item(name);
  }
  // The item's path as the host gives it.
  std::string PathBytes(void *item) const {
    for (const auto &held : items_) {
      if (held.Object() == item) return held->PathBytes();
    }
    return {};
  }

  std::string SourceName() const { return std::string(StringView(data.SourceName)); }

  EncoderData data{};
  TempDir dir;
  SeamOverride seam;

 private:
  std::vector<emulated_host::Reference<emulated_host::FolderItem>> items_;
};

}  // namespace yenc::test
