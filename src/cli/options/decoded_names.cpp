/*
 * Cuts a declared name down to its last component and gives back either that or the reason why it
 * cannot name a file.
 */
#include "cli/options/decoded_names.h"

#include "cli/options/output_names.h"

namespace yenc_cli {

DecodedName NameOfDecoded(std::string_view declared) {
  const std::size_t separator = declared.find_last_of("/\\");
  const std::string_view last = separator == std::string_view::npos ? declared : declared.substr(separator + 1);
  // Comes before the next test, whose message quotes the declared name in full.
  if (HoldsControlCharacter(declared)) {
    return {"", "the name in the text holds a control character; give the file a name with --name NAME"};
  }
  if (last.empty() || last == "." || last == "..") {
    return {"", "the name in the text, '" + std::string(declared) +
                    "', is no file name; give the file a name with --name NAME"};
  }
  return {std::string(last), ""};
}

}  // namespace yenc_cli
