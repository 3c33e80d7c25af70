/*
 * Gives each decoded file a numbered path in a staging folder, then moves it to its final name. An
 * object registers its output folder when built and signs off when destroyed; in between, a caller
 * takes a path from Staged, writes there and hands it to Place.
 */
#include "cli/outputs/decoded_outputs.h"

#include <sys/stat.h>

#include "cli/options/output_names.h"
#include "cli/reporting/failure_reasons.h"
#include "cli/reporting/shown_names.h"

namespace yenc_cli {

DecodedOutputs::DecodedOutputs(std::string outputFolder, bool force, const FileIdentities &inputs,
                               StagingFolders &staging)
    : outputFolder_(std::move(outputFolder)), force_(force), inputs_(inputs), staging_(staging) {
  // Paired with Done in the destructor: the count keeps the staging folder until the last user of
  // this output folder is gone.
  staging_.Expect(outputFolder_);
}

DecodedOutputs::~DecodedOutputs() { staging_.Done(outputFolder_); }

std::string DecodedOutputs::Final(const std::string &name) const { return InFolder(outputFolder_, name); }

std::string DecodedOutputs::Staged(std::string &problem) {
  int error = 0;
  const std::string folder = staging_.In(outputFolder_, error);
  if (folder.empty()) {
    problem = "a private folder cannot be made in " + ShownName(outputFolder_.empty() ? "." : outputFolder_) + ": " +
              SystemReason(error);
    return "";
  }
  // Numbers, which no decoded name is: the names come from the final ones only when placed.
  return InFolder(folder, std::to_string(++files_));
}

Placement DecodedOutputs::Place(const std::string &staged, const std::string &final) {
  struct stat status {};
  // Without force no check is needed, as PlaceFile fails on a taken name. lstat also sees a link
  // whose target is gone.
  if (force_ && ::lstat(final.c_str(), &status) == 0) {
    if (std::string problem = ReplacementProblem(final, final, inputs_); !problem.empty()) return {problem, {}};
  }
  return PlaceFile(staged, final, force_);
}

}  // namespace yenc_cli
