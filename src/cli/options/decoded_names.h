// The name under which a decoded set is written: only the last component of
// the name its text declares, so that nothing lands outside the output
// folder whatever the text says ("/" and "\" both separate components, as
// the text may come from Windows).
#pragma once

#include <string>
#include <string_view>

namespace yenc_cli {

struct DecodedName {
  std::string name;     // the file name in the output folder; empty when refused
  std::string problem;  // why the declared name gives none
};

DecodedName NameOfDecoded(std::string_view declared);

}  // namespace yenc_cli
