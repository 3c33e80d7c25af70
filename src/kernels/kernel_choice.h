// Run-time choice among the variants of a routine (the byte loop, the CRC).
//
// Each family lists its variants best first; the portable reference is last
// and always supported. A family's routine pointer starts at a routine that
// chooses on the first call and overwrites the pointer, so nothing runs at
// load time.
//
// The environment variable YENC_FORCE_KERNEL, read when a family chooses,
// forces variants by name: a comma-separated list such as "sse2" or
// "avx2,slice8", or "portable" for the references of every family. Each
// family takes the best of its variants that is named there and that the
// processor supports, and its best one when none is. This lets whole test
// programs, and the plugin loaded from its file, run once per variant.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string_view>

namespace yenc {

inline constexpr const char *kForceKernelVariable = "YENC_FORCE_KERNEL";

template <typename Routine>
struct Kernel {
  std::string_view name;
  Routine routine;
  // Whether this processor, and its operating system, can run the routine.
  bool (*supported)();
};

// Whether `name` is one of the comma-separated names in `list`.
bool NameListed(std::string_view list, std::string_view name);

// The first of `available` (best first, never empty) named in `forced`, or
// the first of all when `forced` is absent or names none of them.
template <typename Routine>
const Kernel<Routine> &PickKernel(std::span<const Kernel<Routine>> available, const char *forced) {
  if (forced != nullptr) {
    for (const auto &kernel : available) {
      if (NameListed(forced, kernel.name)) return kernel;
    }
  }
  return available.front();
}

// A family's list: the rows of `first`, then those of `then`.
template <typename Routine, std::size_t N, std::size_t M>
constexpr std::array<Kernel<Routine>, N + M> JoinKernels(const std::array<Kernel<Routine>, N> &first,
                                                         const std::array<Kernel<Routine>, M> &then) {
  std::array<Kernel<Routine>, N + M> all{};
  for (std::size_t i = 0; i < N; ++i) all[i] = first[i];
  for (std::size_t i = 0; i < M; ++i) all[N + i] = then[i];
  return all;
}

// The kernels of a family's list that this processor supports, in their
// order, found on first use. Constant-initialised, with a once-flag of its
// own: a guarded static would pull a thread library into the DLL, and the
// library takes no lock. A thread that finds another filling the list waits
// the few microseconds that takes.
template <typename Routine, std::size_t N>
class SupportedKernels {
 public:
  std::span<const Kernel<Routine>> Of(const std::array<Kernel<Routine>, N> &all) {
    if (state_.load(std::memory_order_acquire) != kReady) {
      int expected = kEmpty;
      if (state_.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
        for (const auto &kernel : all) {
          if (kernel.supported()) kernels_[count_++] = kernel;
        }
        state_.store(kReady, std::memory_order_release);
      } else {
        while (state_.load(std::memory_order_acquire) != kReady) {
        }
      }
    }
    return {kernels_.data(), count_};
  }

 private:
  static constexpr int kEmpty = 0, kFilling = 1, kReady = 2;
  std::atomic<int> state_{kEmpty};
  std::array<Kernel<Routine>, N> kernels_{};
  std::size_t count_ = 0;
};

// The kernel of that name, or none.
template <typename Routine>
const Kernel<Routine> *FindKernel(std::span<const Kernel<Routine>> available, std::string_view name) {
  for (const auto &kernel : available) {
    if (kernel.name == name) return &kernel;
  }
  return nullptr;
}

// A family's first call: picks its kernel as YENC_FORCE_KERNEL says, keeps it
// in the family's routine pointer and returns it.
template <typename Routine>
Routine ChooseKernel(std::span<const Kernel<Routine>> available, std::atomic<Routine> &chosen) {
  const Routine routine = PickKernel(available, std::getenv(kForceKernelVariable)).routine;
  chosen.store(routine, std::memory_order_relaxed);
  return routine;
}

// Makes the family run the named kernel from now on. False, and no change,
// when none of `available` has that name.
template <typename Routine>
bool ForceKernel(std::span<const Kernel<Routine>> available, std::string_view name, std::atomic<Routine> &chosen) {
  const Kernel<Routine> *kernel = FindKernel(available, name);
  if (kernel == nullptr) return false;
  chosen.store(kernel->routine, std::memory_order_relaxed);
  return true;
}

inline bool AlwaysSupported() { return true; }

}  // namespace yenc
