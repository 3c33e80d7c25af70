/*
 * Decides whether a file name can be printed bare and otherwise writes it in shell quotes. Examine
 * walks the name once and records what it needs; Quoted then picks double or single quotes from
 * that record. Examine and SingleQuoted both step through the name by PrintableLength, so they
 * agree on which bytes are escaped. ShownName leaves a plain name bare, whereas QuotedName goes to
 * Quoted in any case.
 */
#include "cli/reporting/shown_names.h"

#include <cstddef>
#include <cstdint>

namespace yenc_cli {

namespace {

// The length of the printable UTF-8 character at the start of `text`; 0 for
// a control byte, a byte that starts no character, or a sequence cut short,
// overlong, a surrogate or beyond U+10FFFF.
std::size_t PrintableLength(std::string_view text) {
  // `text` must not be empty; both callers stop before the end of the name.
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x80) return first >= 0x20 && first != 0x7F ? 1 : 0;
  const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (length == 0 || first > 0xF4 || text.size() < length) return 0;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9
  // becomes 3 << 6 | 0x29 = 0xE9.
  std::uint32_t code = first & (0x7Fu >> length);
  for (std::size_t index = 1; index < length; ++index) {
    const auto next = static_cast<unsigned char>(text[index]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = code << 6 | (next & 0x3Fu);
  }
  // Indexed by length, this refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  // The C1 controls.
  return code >= 0x80 && code < 0xA0 ? 0 : length;
}

// Characters that a shell reads as its own, anywhere or at the start only.
bool ShellSpecial(char c, std::size_t position, std::size_t size) {
  switch (c) {
    case ' ':
    case '!':
    case '"':
    case '$':
    case '&':
    case '(':
    case ')':
    case '*':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case '^':
    case '`':
    case '|':
    case '\'': return true;
    case '#':
    case '~': return position == 0;
    case '{':
    case '}': return size == 1;
    default: return false;
  }
}

struct Needs {
  bool quotes = false;
  bool escapes = false;
  bool singleQuote = false;
  bool doubleQuoteSpecial = false;  // a character that double quotes would not keep
};

Needs Examine(std::string_view name) {
  // An empty name needs quotes, or nothing would be seen of it.
  Needs needs{.quotes = name.empty()};
  for (std::size_t index = 0; index < name.size();) {
    const std::size_t length = PrintableLength(name.substr(index));
    if (length == 0) {
      needs.escapes = true;
      // Only one byte is skipped, so a good character right after a bad byte is still recognised.
      ++index;
      continue;
    }
    const char c = name[index];
    if (length == 1 && ShellSpecial(c, index, name.size())) needs.quotes = true;
    if (c == '\'') needs.singleQuote = true;
    if (c == '$' || c == '`' || c == '\\' || c == '"' || c == '!') needs.doubleQuoteSpecial = true;
    index += length;
  }
  return needs;
}

void AppendEscaped(std::string &text, unsigned char byte) {
  switch (byte) {
    case '\a': text += "\\a"; return;
    case '\b': text += "\\b"; return;
    case '\f': text += "\\f"; return;
    case '\n': text += "\\n"; return;
    case '\r': text += "\\r"; return;
    case '\t': text += "\\t"; return;
    case '\v': text += "\\v"; return;
    default:
      text += '\\';
      // Three octal digits in every case, so that a digit following in the name is not read as
      // part of the escape: 0xE9 becomes \351.
      text += static_cast<char>('0' + (byte >> 6));
      text += static_cast<char>('0' + ((byte >> 3) & 7));
      text += static_cast<char>('0' + (byte & 7));
  }
}

// In single quotes; a run of bytes that need escaping leaves them for $'...'.
std::string SingleQuoted(std::string_view name) {
  std::string text = "'";
  bool escaping = false;
  for (std::size_t index = 0; index < name.size();) {
    const std::size_t length = PrintableLength(name.substr(index));
    if (length == 0) {
      // Closes the plain quotes and opens $'...'; the '' further down does the reverse. A name of
      // a, newline, b comes out as 'a'$'\n''b'.
      if (!escaping) text += "'$'";
      escaping = true;
      AppendEscaped(text, static_cast<unsigned char>(name[index++]));
      continue;
    }
    if (escaping) text += "''";
    escaping = false;
    // Single quotes cannot hold a single quote, so they are closed, an escaped one is written, and
    // they are opened again.
    if (name[index] == '\'') text += "'\\''";
    else text.append(name.substr(index, length));
    index += length;
  }
  text += '\'';
  return text;
}

std::string Quoted(std::string_view name, const Needs &needs) {
  // Double quotes keep it's readable as "it's", but only when nothing in the name would be
  // expanded or needs an escape.
  if (needs.singleQuote && !needs.escapes && !needs.doubleQuoteSpecial) return "\"" + std::string(name) + "\"";
  return SingleQuoted(name);
}

}  // namespace

std::string ShownName(std::string_view name) {
  const Needs needs = Examine(name);
  if (!needs.quotes && !needs.escapes) return std::string(name);
  return Quoted(name, needs);
}

std::string QuotedName(std::string_view name) { return Quoted(name, Examine(name)); }

}  // namespace yenc_cli
