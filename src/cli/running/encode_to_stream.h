// One file encoded to standard output by one YEncEncoder object, through a
// writer object whose Write hands each chunk on: EncodeToStream for a whole
// file, BeginMultiPart and EncodePartToStream for its parts. The blocks come
// out exactly as the files of EncodeToFiles would hold them, in order.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "cli/running/encoding_context.h"
#include "cli/sources/file_plan.h"

namespace yenc_cli {

// Where the chunks go, gathered into blocks of 1 MiB so that the system is
// called once per block rather than once per chunk of 8 KiB; and whether
// every byte got there.
class OutputStream {
 public:
  explicit OutputStream(int descriptor);

  void Write(std::string_view chunk);
  // Hands on what is gathered. False once any write failed.
  bool Flush();
  bool Healthy() const { return error_ == 0; }
  // The failed write's reason, in errno terms; EPIPE when the reader is gone.
  int Error() const { return error_; }

 private:
  void WriteOut(const char *bytes, std::size_t count);

  static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
  // A chunk of this size costs little more to write on its own than as part of a block.
  static constexpr std::size_t kStraightBytes = std::size_t{64} << 10;

  int descriptor_;
  std::unique_ptr<char[]> block_;
  std::size_t gathered_ = 0;
  int error_ = 0;
};

// `job` is the file's place on the command line. The file's text is flushed
// before it counts as encoded.
FileOutcome EncodeToStream(const FilePlan &plan, EncodingContext &context, OutputStream &output, std::size_t job);

}  // namespace yenc_cli
