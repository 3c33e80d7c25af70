// yEnc-like texts that take the decoding kernels down their different paths:
// escapes, CR LF and bare LF, lines long and short, dots at line starts, and
// optionally what no encoder writes and the stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace yenc::test {

struct TextKind {
  const char *what;
  std::size_t lineLength;       // data characters of a line, give or take a few
  unsigned escapesPerThousand;  // of the data characters
  unsigned bareLfPerThousand;   // of the line ends
  bool dots = false;            // lines that start with "." or ".."
  bool oddities = false;        // "==", a CR alone, a CR at a line start
  bool controlLine = false;     // an "=y" line somewhere in the text
  bool loneEscape = false;      // an "=" before a line's end somewhere
};

inline const TextKind kTextKinds[] = {
    {"lines of 128, CR LF", 128, 23, 0},
    {"lines of 128, bare LF", 128, 23, 1000},
    {"lines of 61 to 67, mixed line ends", 64, 23, 500},
    {"short and empty lines", 2, 100, 500},
    {"long lines", 3000, 23, 0},
    {"many escapes", 128, 500, 100},
    {"all escapes", 127, 1000, 100},
    {"no escapes", 128, 0, 0},
    {"dots at line starts", 20, 50, 300, true},
    {"oddities", 40, 100, 300, true, true},
    {"a control line", 100, 23, 300, true, false, true},
    {"a lone escape", 100, 23, 500, false, false, false, true},
};

// A byte other than "=", CR and LF.
inline char PlainByte(std::mt19937 &random) {
  while (true) {
    const auto c = static_cast<char>(random());
    if (c != '=' && c != '\r' && c != '\n') return c;
  }
}

inline std::string MakeText(const TextKind &kind, std::size_t size, std::mt19937 &random) {
  std::string text;
  const auto chance = [&](unsigned perThousand) { return random() % 1000 < perThousand; };
  while (text.size() < size) {
    if (kind.controlLine && chance(20)) text += "=yend size=1 crc32=00000000 ";
    if (kind.oddities && chance(200)) text += '\r';
    if (kind.dots && chance(400)) text += chance(500) ? ".." : ".";
    if (kind.dots && chance(100)) text += ".\r.";
    const std::size_t line = kind.lineLength < 4 ? random() % 4 : kind.lineLength - 3 + random() % 7;
    if (line > 0 && chance(50)) text += '=';
    for (std::size_t i = 0; i < line; ++i) {
      if (chance(kind.escapesPerThousand)) text += '=';
      text += PlainByte(random);
      if (kind.oddities && chance(20)) text += chance(500) ? "==" : "\r";
    }
    if (kind.loneEscape && chance(20)) text += '=';
    text += chance(kind.bareLfPerThousand) ? "\n" : "\r\n";
    if (kind.oddities && chance(20)) text += '\r';
  }
  text.resize(size);
  return text;
}

}  // namespace yenc::test
