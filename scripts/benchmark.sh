#!/usr/bin/env bash
# Throughput of the kernels beside their limits, measured in one run: memcpy
# of the same buffer (1 MiB, in the caches; 64 MiB, in memory), and Debian's
# python3-sabyenc encoding the same data in 768,000-byte pieces. Builds the
# benchmark first, optimised as the shipped builds are (RelWithDebInfo).
# Prints the machine, then tables of MB/s and of the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYENC_BUILD_BENCHMARKS=ON -DYENC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target yenc_kernel_bench >/dev/null

# The peer is a module of Debian's own interpreter.
python=/usr/bin/python3
if ! "$python" -c 'import sabyenc3' 2>/dev/null; then
  apt-get install -y python3-sabyenc >/dev/null
fi

echo "== Machine"
echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs, $(uname -sr)"
echo "compiler: $(c++ --version | head -1); sabyenc $("$python" -c 'import sabyenc3; print(sabyenc3.__version__, sabyenc3.simd)')"
echo

for mebibytes in 1 64; do
  echo "== Byte loop and CRC over a $mebibytes MiB buffer (8,192-byte reads, LineLength 128, a sink that discards)"
  # The peer encodes the same buffer (made afresh in Python: half a minute for 64 MiB).
  { "$build/bin/yenc_kernel_bench" "$mebibytes"; "$python" bench/peer_sabyenc.py "$mebibytes"; } |
    "$python" bench/throughput_table.py
  echo
done

echo "== Whole files"
# EncodeToFile of a 1 GiB file in the page cache through the loaded plugin,
# against copying it with 8,192-byte reads and writes; peak resident memory of
# the command-line program encoding it as one block and as parts.
cmake --build "$build" --target yenc_file_bench yenc yenc_plugin >/dev/null
work="$build/file-bench"
"$build/bin/yenc_file_bench" "$build/bin/YEncEncoder.so" 1024 "$work"
echo

echo "== Peak resident memory of yenc encoding a 1 GiB file"
mkdir -p "$work"
head -c $((1 << 30)) /dev/urandom > "$work/source.bin"
peak() {  # the command's peak resident set, in KiB
  "$python" -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}
for how in "one block" "parts of 10 MiB"; do
  rm -rf "$work/out" && mkdir "$work/out"
  args=(-q -o "$work/out")
  [ "$how" = "one block" ] || args+=(--part-size 10M)
  printf '  %-16s %6d KiB\n' "$how" "$(peak "$build/bin/yenc" "${args[@]}" "$work/source.bin")"
done
rm -rf "$work"
