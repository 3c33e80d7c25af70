/*
 * Holds the help and version texts as constant views of string literals, so they need no building
 * at run time and stay valid for the whole run.
 */
#include "cli/usage_text.h"

namespace yenc_cli {

// The compiler joins the adjacent literals into one text. Each piece is one line of output and
// carries its own line end, so a piece added without one would run into the next.
const std::string_view kUsageText =
    "Usage: yenc [OPTION]... FILE...\n"
    "Encode each FILE to yEnc text with the YEncEncoder plugin.\n"
    "\n"
    "FILE becomes FILE.yenc. With --part-size, a file of more than one part\n"
    "becomes FILE.1.yenc, FILE.2.yenc, ..., numbered with as many digits as the\n"
    "last part needs (FILE.01.yenc ... FILE.12.yenc). Existing files are never\n"
    "overwritten, and a file that fails leaves none of its encoded files behind.\n"
    "\n"
    "  --part-size N     cut each file into parts of N bytes (K = 1024, M = 1048576)\n"
    "  --line-length N   encoded characters per line (default 128)\n"
    "  -o DIR            write the encoded files into DIR (default: the current folder)\n"
    "  -c, --stdout      write all encoded text to standard output, file after file\n"
    "  -j N              encode N files at once (default: one per processor)\n"
    "                    the files are always the same as when encoded one by one\n"
    "  -q                no progress line and no summary\n"
    "  --plugin PATH     the plugin to load (default: $YENC_PLUGIN, else\n"
    "                    YEncEncoder.so next to this program)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every file was encoded, 1 when any file failed,\n"
    "2 when the command line is wrong.\n";

// YENC_VERSION has to be a macro that expands to a string literal, since it is joined with its
// neighbours at compile time.
const std::string_view kVersionText = "yenc " YENC_VERSION "\n";

}  // namespace yenc_cli
