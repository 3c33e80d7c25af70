// A record with an open source file and a recording sink, on the emulated host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "encoder/encoder_data.h"
#include "host/resolved_routines.h"
#include "support/hosted_files.h"
#include "support/recording_sink.h"

namespace yenc::test {

class PassTest : public HostedFilesTest {
 protected:
  // Opens a source of these bytes and gives the record its size and name.
  void OpenSource(std::string_view bytes, std::string_view name = "src.bin") {
    const auto path = dir.Write("source", bytes).string();
    data.SourceFile = k32::kernel32.CreateFileA(path.c_str(), k32::kGenericRead, k32::kFileShareRead, nullptr,
                                                k32::kOpenExisting, k32::kFileAttributeNormal, nullptr);
    ASSERT_NE(data.SourceFile, k32::InvalidHandle());
    data.SourceSize = static_cast<std::int64_t>(bytes.size());
    data.SourceName = BuildString(name.data(), static_cast<std::int32_t>(name.size()));
  }

  void SetUpParts(std::int32_t partSize) {
    data.MultiPart = 1;
    data.PartSize = partSize;
    data.PartCount = data.SourceSize / partSize + (data.SourceSize % partSize != 0 ? 1 : 0);
  }

  RecordingSink sink;
};

}  // namespace yenc::test
