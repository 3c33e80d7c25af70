// One file encoded to standard output by one YEncEncoder object, through a
// writer object whose Write hands each chunk on: EncodeToStream for a whole
// file, BeginMultiPart and EncodePartToStream for its parts. The blocks come
// out exactly as the files of EncodeToFiles would hold them, in order.
#pragma once

#include <cstdio>
#include <string_view>

#include "cli/encoding_context.h"
#include "cli/file_plan.h"

namespace yenc_cli {

// Where the chunks go, and whether every one of them got there.
class OutputStream {
 public:
  explicit OutputStream(std::FILE *file) : file_(file) {}

  void Write(std::string_view chunk);
  // False once a write failed; the reason is in errno terms.
  bool Healthy() const { return error_ == 0; }
  int Error() const { return error_; }

 private:
  std::FILE *file_;
  int error_ = 0;
};

FileOutcome EncodeToStream(const FilePlan &plan, EncodingContext &context, OutputStream &output);

}  // namespace yenc_cli
