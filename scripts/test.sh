#!/usr/bin/env bash
# The whole test suite: the layout of the C++ code by .clang-format; the
# native build; the same under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, the
# emulated-host tests under valgrind, a bounded fuzzing run; then the Windows
# i686 build run under Wine against Wine's own KERNEL32. The suites of the two
# release builds check their packages, which are then left in build/linux/
# and build/win32/ with their SHA256SUMS. Installs what both builds need first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all

echo "== The C++ code's layout"
scripts/check-format.sh

echo "== Linux x86-64"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux
cmake --build --preset linux --target package

echo "== Linux x86-64 with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset linux-asan
cmake --build --preset linux-asan
ctest --preset linux-asan

echo "== ThreadSanitizer: many encoder objects on many threads, and the Linux layer's reads ahead"
cmake --preset linux-tsan
cmake --build --preset linux-tsan --target concurrent_objects_tests linux_kernel32_tests plugin_tests
for program in concurrent_objects_tests linux_kernel32_tests plugin_tests; do
  TSAN_OPTIONS=halt_on_error=1 "build/linux-tsan/bin/$program" --gtest_brief=1
done

echo "== valgrind memcheck of the tests on the emulated host"
for program in emulated_host_tests hosted_encoder_tests hosted_host_tests plugin_tests reliability_tests \
               concurrent_objects_tests; do
  echo "-- $program"
  valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --suppressions=tests/valgrind.supp \
    "build/linux/bin/$program" --gtest_brief=1
done

echo "== Fuzzing class sequences against the model"
scripts/fuzz.sh 30

echo "== Windows i686 under Wine"
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$(mktemp -d /tmp/yenc-wine.XXXXXX)}"
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
cmake --preset win32
cmake --build --preset win32
ctest --preset win32
cmake --build --preset win32 --target package
