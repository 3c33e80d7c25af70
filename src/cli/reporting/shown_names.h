// Names of files as messages show them, quoted as GNU tools quote them
// (ls --quoting-style=shell-escape): a name that a shell would take as it
// is stays bare, one with spaces or shell characters is quoted, and control
// bytes and bytes that are not UTF-8 are written as $'\n' or $'\351', so
// that no name can move the cursor or recolour the terminal.
#pragma once

#include <string>
#include <string_view>

namespace yenc_cli {

// Bare when nothing in the name needs quoting: "a.bin", "'a file.bin'", "'nl'$'\n''here.bin'".
std::string ShownName(std::string_view name);

// Always quoted, as cp and mv quote names: "'a.bin'".
std::string QuotedName(std::string_view name);

}  // namespace yenc_cli
