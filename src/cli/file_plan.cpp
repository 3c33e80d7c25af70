/*
 * Looks at each file with stat and settles its size, part count and output names in command-line
 * order, marking a file whose output name is already claimed.
 */
#include "cli/file_plan.h"

#include <sys/stat.h>

#include <unordered_set>

#include "cli/output_names.h"

namespace yenc_cli {

std::vector<FilePlan> PlanFiles(const Options &options) {
  std::vector<FilePlan> plans;
  plans.reserve(options.files.size());
  std::unordered_set<std::string> claimed;
  for (const std::string &path : options.files) {
    FilePlan plan;
    plan.path = path;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) plan.size = status.st_size;
    // With a size unknown, the class itself will say what is wrong with the file.
    if (options.partSize && plan.size) plan.partCount = CountParts(*plan.size, *options.partSize);
    if (!options.toStdout) {
      plan.destinations = OutputNames(options.outputFolder, path, plan.partCount);
      for (const std::string &destination : plan.destinations) {
        // insert gives false for a name already claimed. Only the first clash is kept, but the
        // remaining names are still claimed against later files.
        if (!claimed.insert(destination).second && plan.sharedDestination.empty()) {
          plan.sharedDestination = destination;
        }
      }
    }
    plans.push_back(std::move(plan));
  }
  return plans;
}

}  // namespace yenc_cli
