// The global methods Format, Hex, Right and Lowercase, served through
// REALLoadGlobalMethod and rendered as the host's options say.
#include <charconv>
#include <string>

#include "emulated_host/current_host.h"
#include "emulated_host/renderings.h"
#include "emulated_host/served_routines.h"

namespace emulated_host::routines {

namespace {

// The shortest text that reads back as the same double.
std::string ShortestText(double number) {
  // The longest shortest form of a double takes 24 characters, as in -2.2250738585072014e-308, so
  // 32 always suffice and the error code need not be looked at. No terminating zero is written,
  // hence the string is built from both ends.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return {text, end};
}

}  // namespace

HostString Format(double number, HostString format) {
  Host &host = CurrentHost("Format");
  const std::string pattern = host.Strings().Read(format, "Format").text;
  host.Calls().Trace([&] { return "Format(" + ShortestText(number) + "," + host.Strings().Describe(format) + ")"; });
  // Another pattern is recorded as a problem but does not stop the call: the number is still
  // rendered as for "#", and the plugin gets a string back.
  if (pattern != "#") {
    host.AddProblem("Format was given the pattern \"" + pattern + "\"; the emulated host renders only \"#\"");
  }
  return host.Strings().Make(RenderWholeNumber(number, host.Options().formatZero));
}

HostString Hex(std::int32_t value) {
  Host &host = CurrentHost("Hex");
  // The trace shows the signed value, so a call with all bits set appears as Hex(-1), whichever
  // way the options render negatives.
  host.Calls().Trace([&] { return "Hex(" + std::to_string(value) + ")"; });
  return host.Strings().Make(RenderHex(value, host.Options().hexNegative));
}

HostString Right(HostString text, std::int32_t count) {
  Host &host = CurrentHost("Right");
  // Traced before the text is read and rendered, so the line shows the arguments as the plugin
  // passed them, a count of any sign or size included.
  host.Calls().Trace([&] { return "Right(" + host.Strings().Describe(text) + "," + std::to_string(count) + ")"; });
  return host.Strings().Make(RenderRight(host.Strings().Read(text, "Right").text, count));
}

HostString Lowercase(HostString text) {
  Host &host = CurrentHost("Lowercase");
  host.Calls().Trace([&] { return "Lowercase(" + host.Strings().Describe(text) + ")"; });
  return host.Strings().Make(RenderLowercase(host.Strings().Read(text, "Lowercase").text));
}

}  // namespace emulated_host::routines
