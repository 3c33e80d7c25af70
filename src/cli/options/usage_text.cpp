/*
 * Defines the two constant texts that the header declares. Both are views over string literals,
 * which last as long as the program, so nothing is allocated or freed. The header must stay
 * included here: a const at namespace scope is otherwise private to its file, and other files
 * using these names would not link.
 */
#include "cli/options/usage_text.h"

namespace yenc_cli {

// The adjacent literals join into one string, so each line needs its own \n or it runs into the
// next. Sizes count in 1024s: 500K is 500 * 1024 = 512000 bytes.
const std::string_view kUsageText =
    "Usage: yenc [OPTION]... FILE...\n"
    "Encode each FILE to yEnc text with the YEncEncoder plugin. With FILE -,\n"
    "read standard input (it needs --name).\n"
    "\n"
    "FILE becomes FILE.yenc. With --part-size, a file of more than one part\n"
    "becomes FILE.1.yenc, FILE.2.yenc, ..., numbered with as many digits as the\n"
    "last part needs (FILE.01.yenc ... FILE.12.yenc). Existing files are never\n"
    "overwritten unless -f is given, and a file that fails, changes while it is\n"
    "read, or is interrupted leaves none of its encoded files behind.\n"
    "\n"
    "  --part-size SIZE  cut each file into parts of SIZE bytes (1 to 2147483647)\n"
    "  --line-length N   encoded characters per line (default 128)\n"
    "  --name TEXT       the name of the one FILE in the text and in the output\n"
    "                    names (default: the file's own name)\n"
    "  -o DIR            write the encoded files into DIR (default: the current one)\n"
    "  -c, --stdout      write all encoded text to standard output, file after file\n"
    "  -f, --force       replace existing output files\n"
    "  -j N              encode N files at once (default: one per processor)\n"
    "                    the files are always the same as when encoded one by one\n"
    "  --max-size SIZE   copy at most SIZE bytes of standard input, a pipe or a file\n"
    "                    without a size (default: the spare space of $TMPDIR or /tmp)\n"
    "  -q                no progress line and no summary\n"
    "  --plugin PATH     the plugin to load (default: $YENC_PLUGIN, else\n"
    "                    YEncEncoder.so next to this program or in ../lib/yenc/)\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "SIZE is a whole number of bytes, optionally followed by K, M, G or T\n"
    "(powers of 1024): 500K, 10M.\n"
    "\n"
    "Exit status: 0 when every file was encoded, 1 when any file failed,\n"
    "2 when the command line is wrong, 128 + N when signal N interrupted it.\n"
    "See yenc(1) for more.\n";

// YENC_VERSION must be a macro for a string literal, since only literals join this way; the space
// before it keeps it from being read as a literal suffix.
const std::string_view kVersionText = "yenc " YENC_VERSION "\n";

}  // namespace yenc_cli
