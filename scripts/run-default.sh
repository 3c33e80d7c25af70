#!/usr/bin/env bash
# The main job on a built-in default: builds yenc and the plugin, makes a
# sample file of 5 MiB of pseudo-random bytes (the same bytes every time) and
# encodes it as a multipart set of 1 MiB parts into build/sample/out/. Installs
# what the Linux build needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh linux
cmake --preset linux
cmake --build --preset linux --target yenc

sample=build/sample
mkdir -p "$sample"
/usr/bin/python3 -c '
import random, sys
sys.stdout.buffer.write(random.Random(2024).randbytes(5 * 1024 * 1024))
' > "$sample/sample.bin"

rm -rf "$sample/out"
mkdir "$sample/out"
build/linux/bin/yenc --part-size 1M -o "$sample/out" "$sample/sample.bin"
ls -l "$sample/out"
