// A test on the emulated host: the library's host routines are those of a
// fresh Host, and at the end no string, object reference or file handle may
// be left over, and no rule of the host broken.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "emulated_host/handle_count.h"
#include "emulated_host/host.h"
#include "emulated_host/resolver.h"
#include "host/file_access.h"
#include "host/resolved_routines.h"

namespace yenc::test {

class HostedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.emplace(Options());
    handlesAtStart_ = emulated_host::OpenHandleCount();
    KeepResolver(emulated_host::Resolve);
    ASSERT_TRUE(ResolveStartupEntries());
    DecideWideOpen();
  }

  void TearDown() override {
    EXPECT_EQ(host_->ProblemReport(), "");
    EXPECT_EQ(emulated_host::OpenHandleCount(), handlesAtStart_) << "a file handle was left open";
    KeepResolver(nullptr);
    host_.reset();
  }

  virtual emulated_host::HostOptions Options() const { return {}; }

  emulated_host::Host &host() { return *host_; }

 private:
  std::optional<emulated_host::Host> host_;
  std::size_t handlesAtStart_ = 0;
};

}  // namespace yenc::test
