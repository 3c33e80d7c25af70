/*
 * Encodes one planned file into an output stream that successive files share. The encoder writes
 * to a host stream writer, whose callback counts each chunk and passes it to the OutputStream. An
 * encoder failure gives a message and a fresh outcome, while a write failure stays recorded in the
 * stream, where the caller finds it between files.
 */
#include "cli/encode_to_stream.h"

#include <cerrno>

#include "cli/failure_reasons.h"
#include "cli/result_messages.h"
#include "emulated_host/yenc_encoder_object.h"

namespace yenc_cli {

void OutputStream::Write(std::string_view chunk) {
  // Once a write has failed, later chunks are dropped, so error_ keeps the first reason and no
  // text follows a gap.
  if (error_ != 0) return;
  if (std::fwrite(chunk.data(), 1, chunk.size(), file_) != chunk.size()) error_ = errno != 0 ? errno : EIO;
}

namespace {

// Calls one encoding method with a writer that counts what it hands on.
template <typename Call>
bool WithWriter(EncodingContext &context, OutputStream &output, std::int64_t &bytesOut, Call call) {
  auto writer = context.host.NewStreamWriter([&](std::string_view chunk) {
    // Counted before the write, so chunks that a failed stream drops are in the total too.
    bytesOut += static_cast<std::int64_t>(chunk.size());
    output.Write(chunk);
  });
  return call(writer.Object());
}

}  // namespace

FileOutcome EncodeToStream(const FilePlan &plan, EncodingContext &context, OutputStream &output) {
  emulated_host::YEncEncoderObject encoder(context.host, context.yencClass);
  encoder.SetLineLength(context.lineLength);
  auto source = context.host.NewFolderItem(plan.path);
  FileOutcome outcome;
  const auto fail = [&](std::int32_t code) {
    context.console.Message(plan.path + ": " + DescribeFailure(code, plan.path, ""));
    // The parts and bytes counted before the failure are discarded with the old outcome.
    return FileOutcome{};
  };

  // A file that fits into one part is one whole block, as in its file.
  if (!context.partSize || !plan.size || plan.WholeFile()) {
    context.progress.Starting(plan.path, 1, 1);
    const bool encoded = WithWriter(context, output, outcome.bytesOut,
                                    [&](void *writer) { return encoder.EncodeToStream(source.Object(), writer); });
    if (!encoded || encoder.LastError() != yenc::kResultOk) return fail(encoder.LastError());
    outcome.parts = 1;
  } else {
    if (!encoder.BeginMultiPart(source.Object(), *context.partSize)) return fail(encoder.LastError());
    // The encoder decides when the set ends; plan.partCount only feeds the progress display.
    while (!encoder.PartsDone()) {
      context.progress.Starting(plan.path, outcome.parts + 1, plan.partCount);
      const bool encoded = WithWriter(context, output, outcome.bytesOut,
                                      [&](void *writer) { return encoder.EncodePartToStream(writer); });
      if (!encoded || encoder.LastError() != yenc::kResultOk) {
        encoder.EndMultiPart();
        return fail(encoder.LastError());
      }
      ++outcome.parts;
    }
    encoder.EndMultiPart();
  }
  context.progress.Advanced(plan.size.value_or(0));
  outcome.encoded = true;
  outcome.bytesIn = plan.size.value_or(0);
  return outcome;
}

}  // namespace yenc_cli
