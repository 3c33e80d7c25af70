#!/usr/bin/env bash
# The whole test suite: the native build, then the Windows i686 build run
# under Wine against Wine's own KERNEL32. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

echo "== Linux x86-64"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux

echo "== Windows i686 under Wine"
export WINEDEBUG=-all
export WINEPREFIX="${WINEPREFIX:-$(mktemp -d /tmp/yenc-wine.XXXXXX)}"
wineboot --init >/dev/null 2>&1 || true
wineserver --wait || true
cmake --preset win32
cmake --build --preset win32
ctest --preset win32
