// REALBuildString, REALUnlockString, RuntimeAddString and REALConvertString.
#include <cstdio>
#include <string>

#include "emulated_host/current_host.h"
#include "emulated_host/served_routines.h"
#include "emulated_host/shown_text.h"
#include "emulated_host/utf16.h"

namespace emulated_host::routines {

namespace {

constexpr std::uint32_t kUtf16 = 0x100;

}  // namespace

HostString REALBuildString(const char *bytesOrNull, std::int32_t length) {
  Host &host = CurrentHost("REALBuildString");
  host.Calls().Trace([&] {
    // The trace comes before the refusal below, so a negative length has to be handled here too:
    // the cast would turn -1 into a huge size.
    if (bytesOrNull == nullptr || length < 0) return "REALBuildString(null," + std::to_string(length) + ")";
    return "REALBuildString(" + Shown({bytesOrNull, static_cast<std::size_t>(length)}) + "," + std::to_string(length) +
           ")";
  });
  if (length < 0) {
    host.AddProblem("REALBuildString asked for a negative length, " + std::to_string(length));
    return nullptr;
  }
  // Length 0 still gives a new, empty string that must be released, not null.
  return host.Strings().Make(bytesOrNull, static_cast<std::size_t>(length));
}

void REALUnlockString(HostString s) {
  Host &host = CurrentHost("REALUnlockString");
  // Described before the release, since afterwards the table knows only a released string and its
  // text is gone from the trace.
  host.Calls().Trace([&] { return "REALUnlockString(" + host.Strings().Describe(s) + ")"; });
  host.Strings().Release(s, "REALUnlockString");
}

HostString RuntimeAddString(HostString first, HostString second) {
  Host &host = CurrentHost("RuntimeAddString");
  host.Calls().Trace([&] {
    return "RuntimeAddString(" + host.Strings().Describe(first) + "," + host.Strings().Describe(second) + ")";
  });
  // Read copies the text, so both arguments stay live and the same string may be given twice. Null
  // adds nothing: null and "a" give a new "a".
  std::string joined = host.Strings().Read(first, "RuntimeAddString").text;
  joined += host.Strings().Read(second, "RuntimeAddString").text;
  return host.Strings().Make(joined);
}

HostString REALConvertString(HostString s, std::uint32_t encoding) {
  Host &host = CurrentHost("REALConvertString");
  host.Calls().Trace([&] {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", encoding);
    return "REALConvertString(" + host.Strings().Describe(s) + "," + code + ")";
  });
  // Read before the encoding is looked at, so a string that is not live is reported even when the
  // conversion is refused.
  const StringTable::Contents contents = host.Strings().Read(s, "REALConvertString");
  if (encoding != kUtf16) {
    host.AddProblem("REALConvertString was asked for the encoding " + std::to_string(encoding) +
                    "; the emulated host converts only to UTF-16 (0x100)");
    return nullptr;
  }
  if (contents.noUtf16) return nullptr;
  // The length word counts bytes: "A" becomes 41 00 with length 2. A stray byte FF does not fail
  // the call but becomes the unit DCFF.
  return host.Strings().Make(Utf16LeFromUtf8(contents.text));
}

}  // namespace emulated_host::routines
