// The portable decoding loop against a model that reads the whole text at
// once, looking ahead where the loop keeps state, on texts cut everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "decode_run.h"
#include "kernels/crc32.h"
#include "kernels/decode_loop.h"

namespace yenc::test {
namespace {

// What one reading of a text gives. At the end of the text everything is consumed; the two early
// stops leave at least one character unread.
struct Decoded {
  std::size_t consumed = 0;
  std::vector<std::uint8_t> bytes;
  DecodeStop stop = DecodeStop::kEndOfText;
  DecodePosition position = DecodePosition::kLineStart;
  std::uint64_t column = 0;
  std::uint64_t longestLine = 0;
};

// Goes through the unsigned byte first, so that characters above 0x7F are not negative, and wraps
// below zero: 0x29 less 42 is 0xFF.
std::uint8_t Less(char c, int amount) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - amount); }

// Walks the text with an index and a line-start flag, deciding each escape and doubled dot by
// looking at the characters that follow. The position it returns is what a loop that cannot look
// ahead must remember at that point.
Decoded Model(const std::string &text, bool raw) {
  Decoded d;
  const std::size_t n = text.size();
  bool lineStart = true;  // nothing but CR since the text's start or the last LF
  std::size_t i = 0;
  const auto end = [&](std::size_t consumed, DecodeStop stop, DecodePosition position) {
    d.consumed = consumed;
    d.stop = stop;
    d.position = position;
    return d;
  };
  while (i < n) {
    const char c = text[i];
    // A CR changes neither the column nor the line-start flag, so "=y" after LF and CR still
    // counts as a control line.
    if (c == '\r') {
      ++i;
    } else if (c == '\n') {
      // Only an LF closes a line, so an unfinished last line shows in the column but not in the
      // longest line.
      d.longestLine = std::max(d.longestLine, d.column);
      d.column = 0;
      lineStart = true;
      ++i;
    } else if (c == '=') {
      const DecodePosition pending = lineStart ? DecodePosition::kLineStartEquals : DecodePosition::kAfterEscape;
      // Counted before the tests below, so an escape that is cut off or stops the loop is still in
      // the column: "kl=" ends at column 3 with two bytes.
      ++d.column;
      if (i + 1 == n) return end(n, DecodeStop::kEndOfText, pending);
      const char next = text[i + 1];
      // Both stops consume the "=" and leave the character after it unread: "kl=" before CR LF
      // consumes 3.
      if (next == '\r' || next == '\n') return end(i + 1, DecodeStop::kLoneEscape, pending);
      if (lineStart && next == 'y') return end(i + 1, DecodeStop::kControlLine, pending);
      // 106 is the 42 of every byte plus the 64 of an escape: "}" is 125 and gives 19, or 0x13.
      d.bytes.push_back(Less(next, 106));
      ++d.column;
      lineStart = false;
      i += 2;
    } else {
      d.bytes.push_back(Less(c, 42));
      ++d.column;
      ++i;
      // The first dot has been written as data already; what remains is whether a second one
      // follows and must be dropped. Both count in the column, so ".." gives one byte, 0x04, and
      // column 2.
      if (lineStart && raw && c == '.') {
        // CRs between the dots are passed over by a separate index. If no second dot follows, the
        // main index still stands behind the first dot and the CRs are read again in the ordinary
        // way.
        std::size_t next = i;
        while (next < n && text[next] == '\r') ++next;
        if (next == n) return end(n, DecodeStop::kEndOfText, DecodePosition::kLineStartDot);
        if (text[next] == '.') {
          ++d.column;
          // The flag is cleared below, so a third dot is data, and an "=y" after the dots is an
          // escape that gives 0x0F, not a control line.
          i = next + 1;
        }
      }
      lineStart = false;
    }
  }
  return end(n, DecodeStop::kEndOfText, lineStart ? DecodePosition::kLineStart : DecodePosition::kInLine);
}

// One text with its expected bytes and stop. The bytes are written by hand, so they check the
// model itself before the model is used to check the loop.
struct Case {
  const char *what;
  std::string text;
  bool raw;
  std::string bytes;  // what the text decodes to
  DecodeStop stop = DecodeStop::kEndOfText;
};

// Each letter from 'k' decodes to the capital 42 below it.
const Case kCases[] = {
    {"lines ended by CR LF", "klm\r\nno\r\n", false, "ABCDE"},
    {"lines ended by LF", "klm\nnop\nq", false, "ABCDEFG"},
    {"CR inside a line", "k\rl\r\r\nm", false, "ABC"},
    {"escapes", "k=J=}=@=n\r\n", false, "A\xE0\x13\xD6\x04"},
    {"an escape of each byte value's end", "\x29\x2A=\x29", false, std::string("\xFF\x00\xBF", 3)},
    {"a control line", "klm\r\n=yend size=3\r\n", false, "ABC", DecodeStop::kControlLine},
    {"a control line after a CR", "k\n\r=ypart", false, "A", DecodeStop::kControlLine},
    {"=y inside a line", "k=yl", false,
     "A\x0F"
     "B"},
    {"= then another byte at a line start", "=}k\r\n=Jl", false,
     "\x13"
     "A\xE0"
     "B"},
    {"= then = at a line start", "==k", false,
     "\xD3"
     "A"},
    {"= then CR", "kl=\r\nm", false, "AB", DecodeStop::kLoneEscape},
    {"= then LF", "kl=\nm", false, "AB", DecodeStop::kLoneEscape},
    {"= then CR at a line start", "k\r\n=\r\n", false, "A", DecodeStop::kLoneEscape},
    {"= then LF at a line start", "=\n", false, "", DecodeStop::kLoneEscape},
    {"a doubled dot, raw", "..kl\r\n..\r\n", true,
     "\x04"
     "AB\x04"},
    {"a doubled dot, not raw", "..kl\r\n", false,
     "\x04\x04"
     "AB"},
    {"a lone dot, raw", ".kl\r\n.\r\n.", true,
     "\x04"
     "AB\x04\x04"},
    {"three dots, raw", "...k", true,
     "\x04\x04"
     "A"},
    {"dots inside a line, raw", "k..\r\n", true, "A\x04\x04"},
    {"a dot and CR before a dot, raw", ".\r.k", true,
     "\x04"
     "A"},
    {"a dot and an escape, raw", ".=}.=y", true, "\x04\x13\x04\x0F"},
    {"a dot before =y, raw", "..=yend", true,
     "\x04\x0F"
     "\x3B\x44\x3A"},
    {"lines of several lengths", "klmno\r\nk\r\n\r\nklm", false, "ABCDEAABC"},
    {"an escape cut off at the end", "kl=", false, "AB"},
    {"= cut off at a line start", "k\n=", false, "A"},
    {"a dot cut off at a line start, raw", "k\n.", true, "A\x04"},
    {"nothing", "", false, ""},
};

DecodeRun RunModel(const std::string &text, bool raw, std::uint32_t startCrc) {
  const Decoded d = Model(text, raw);
  DecodeRun run;
  run.calls = {{d.consumed, d.bytes.size(), d.stop}};
  run.bytes = d.bytes;
  const auto size = static_cast<std::uint32_t>(d.bytes.size());
  // With no bytes the vector's pointer may be null, and the CRC of a null pointer is zero, so the
  // start value is passed on directly.
  run.state = {d.position, raw, size == 0 ? startCrc : Crc32UpdatePortable(startCrc, d.bytes.data(), size), d.column,
               d.longestLine};
  return run;
}

// The reference's calls over pieces, gathered into one as the model gives it.
DecodeRun Reference(const std::string &text, bool raw, std::uint32_t startCrc, const std::vector<std::size_t> &cuts,
                    bool inPlace) {
  // The text gets the slack too, because in place this buffer is also the output.
  std::vector<std::uint8_t> room(text.begin(), text.end());
  room.resize(text.size() + kDecodeSlack);
  std::vector<std::uint8_t> out(text.size() + kDecodeSlack);
  DecodeState state;
  state.raw = raw;
  state.crc = startCrc;
  DecodeRun run =
      RunInPieces(&DecodeLoopPortable, state, room.data(), text.size(), cuts, inPlace ? room.data() : out.data());
  DecodeResult whole{0, 0, DecodeStop::kEndOfText};
  for (const DecodeResult &call : run.calls) {
    // Consumed and written add up over the pieces, while the stop is the last call's: the run ends
    // at the first early stop, so every call before it reported the end of its text.
    whole = {whole.consumed + call.consumed, whole.written + call.written, call.stop};
  }
  run.calls = {whole};
  return run;
}

// Many of the decoded bytes are not printable; hex keeps a failure message readable.
std::string Hex(const std::string &bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += kDigits[static_cast<std::uint8_t>(c) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(c) & 15];
  }
  return hex;
}

TEST(DecodeLoopReference, ModelGivesTheCasesBytes) {
  for (const Case &c : kCases) {
    const Decoded d = Model(c.text, c.raw);
    EXPECT_EQ(Hex({d.bytes.begin(), d.bytes.end()}), Hex(c.bytes)) << c.what;
    EXPECT_EQ(d.stop, c.stop) << c.what;
  }
}

// Whole, cut once at every place, one byte per call, and each of those in place.
TEST(DecodeLoopReference, MatchesTheModelWhereverTheTextIsCut) {
  // A start value other than zero also shows whether a text that decodes to nothing leaves the CRC
  // alone.
  constexpr std::uint32_t kStartCrc = 0x2144DF1Cu;
  for (const Case &c : kCases) {
    const DecodeRun expected = RunModel(c.text, c.raw, kStartCrc);
    std::vector<std::vector<std::size_t>> cutsList = {{}};
    for (std::size_t cut = 0; cut <= c.text.size(); ++cut) cutsList.push_back({cut});
    std::vector<std::size_t> everyByte(c.text.size());
    // Cuts at 1, 2 and so on up to the length give one character per call, then a last call with
    // an empty piece.
    std::iota(everyByte.begin(), everyByte.end(), std::size_t{1});
    cutsList.push_back(everyByte);
    for (const auto &cuts : cutsList) {
      for (const bool inPlace : {false, true}) {
        EXPECT_EQ(FirstDifference(expected, Reference(c.text, c.raw, kStartCrc, cuts, inPlace)), "")
            << c.what << ", " << cuts.size() << " cuts from " << (cuts.empty() ? 0 : cuts.front())
            << (inPlace ? ", in place" : "");
      }
    }
  }
}

TEST(DecodeLoopReference, KeepsColumnsAndTheLongestLine) {
  // The first line counts 5 and the second 4: two dots, "=" and "}". The open third line leaves
  // column 1. The cuts fall inside the first line and between the dots and the escape, so the
  // columns must carry over from call to call.
  const DecodeRun run = Reference("klmno\r\n..=}\r\nk", true, 0, {3, 9}, false);
  EXPECT_EQ(run.state.longestLine, 5u);
  EXPECT_EQ(run.state.column, 1u);
  EXPECT_EQ(Reference("..=}\r\n", true, 0, {}, false).state.longestLine, 4u);
}

// The line 8B 8C 8D decodes to "abc", and the escapes of the six escaped
// values to D6 DF E0 E3 13 04: the CRCs of those bytes.
TEST(DecodeLoopReference, CrcIsThatOfTheBytesWritten) {
  EXPECT_EQ(Reference("\x8B\x8C\x8D\r\n", false, 0, {}, false).state.crc, 0x352441C2u);
  // The cut at 5 parts the third "=" from its "J", so the pending escape must survive into the
  // second call.
  EXPECT_EQ(Reference("=@=I=J=M=}=n\r\n", false, 0, {5}, false).state.crc, 0x65591C53u);
}

}  // namespace
}  // namespace yenc::test
