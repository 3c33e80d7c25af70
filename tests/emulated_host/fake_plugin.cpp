// A tiny plugin for the loader's tests. Its REALPluginMain announces version
// 8 and registers the class Tally: the Integer property Total (read/write,
// 7 after construction), the read-only Integer Calls, and two methods. The
// constructor builds a host string that the destructor releases, so the
// accounting shows whether both ran. Below host version 5.9 the method
// records are handed over in their three-word form.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define FAKE_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Resolver = void *(*)(const char *name);
using HostString = void *;

struct TallyData {
  std::int32_t total;
  std::int32_t calls;
  HostString label;
};

HostString (*buildString)(const char *bytes, std::int32_t length);
void (*unlockString)(HostString s);

std::intptr_t definition[21];

TallyData &DataOf(void *object) { return *reinterpret_cast<TallyData *>(static_cast<char *>(object) + definition[4]); }

void Construct(void *object) {
  DataOf(object).total = 7;
  DataOf(object).label = buildString("tally", 5);
}

void Destruct(void *object) { unlockString(DataOf(object).label); }

std::int32_t Add(void *object, std::int32_t amount) {
  TallyData &data = DataOf(object);
  data.total += amount;
  data.calls += 1;
  return data.total;
}

void Reset(void *object) { DataOf(object).total = 0; }

template <typename Pointer>
std::intptr_t Word(Pointer pointer) {
  return reinterpret_cast<std::intptr_t>(pointer);
}

const std::intptr_t properties[20] = {
    0, Word("Total"), Word("Integer"), 0, -1, -1, offsetof(TallyData, total), 0, 0, 0,
    0, Word("Calls"), Word("Integer"), 0, -1, 0,  offsetof(TallyData, calls), 0, 0, 0,
};

const std::intptr_t methods[8] = {
    Word(&Add), 0, Word("Add(amount as Integer) as Integer"), 0, Word(&Reset), 0, Word("Reset()"), 0,
};

const std::intptr_t shortMethods[6] = {
    methods[0], 0, methods[2], methods[4], 0, methods[6],
};

bool entered = false;

}  // namespace

FAKE_PLUGIN_EXPORT void REALPluginMain(Resolver resolver) {
  if (entered) return;
  entered = true;
  reinterpret_cast<void (*)(std::int32_t)>(resolver("RegisterPluginVersion"))(8);
  const double version = reinterpret_cast<double (*)()>(resolver("REALGetRBVersion"))();
  buildString = reinterpret_cast<HostString (*)(const char *, std::int32_t)>(resolver("REALBuildString"));
  unlockString = reinterpret_cast<void (*)(HostString)>(resolver("REALUnlockString"));
  const std::intptr_t words[21] = {8,
                                   Word("Tally"),
                                   0,
                                   sizeof(TallyData),
                                   0,
                                   Word(&Construct),
                                   Word(&Destruct),
                                   Word(properties),
                                   2,
                                   Word(version < 5.9 ? shortMethods : methods),
                                   2};
  for (std::size_t i = 0; i < 21; ++i) definition[i] = words[i];
  reinterpret_cast<void (*)(std::intptr_t *)>(resolver("PluginRegisterClass"))(definition);
}
