#!/usr/bin/env bash
# Throughput of yenc and of its kernels beside what a user would run instead
# and beside the limits, all measured in one run and given as ratios:
# - the kernels against memcpy of the same buffer (1 MiB, in the caches;
#   64 MiB, in memory) and against Debian's python3-sabyenc, the byte loop
#   against its encoder and the decoding loop against its decoder;
# - yenc as a user runs it, on a file in the page cache: -c against cat, a
#   sabyenc3 script and the best encoding pass alone (in the caches, and in
#   memory as the file's bytes are), -c in parts of 768,000 bytes with -j 8
#   against cat, -o against dd bs=1M conv=fsync into a new
#   file (the faster of two in a row), -j 8 against sabyenc3 in 8 threads
#   writing and flushing 8 files, and -j 8 against -j 1, over 8 files and over
#   the parts of one file in tmpfs; and its peak resident memory, also for
#   16 MiB cut into 16,777,216 parts to standard output and 262,144 part files;
#   yenc -t and -d of the file's set of 768,000-byte parts against cat of the
#   set into one new file and a sabyenc3 script that decodes and writes the set;
# - 8 encoder objects on 8 threads against one, into discarding streams.
# Builds first, optimised as the shipped builds are (RelWithDebInfo). Prints
# the report and keeps it, with a plot of the end-to-end throughput, in
# build/bench/benchmark.txt and build/bench/throughput.png. The files it
# encodes live in a temporary folder that it removes.
#
#   scripts/benchmark.sh [MIB]    size of the end-to-end file (default 1024, a multiple of 8)
set -euo pipefail
cd "$(dirname "$0")/.."
mebibytes=${1:-1024}

build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DYENC_BUILD_BENCHMARKS=ON -DYENC_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target yenc_kernel_bench yenc_decode_bench yenc_file_bench yenc yenc_plugin >/dev/null

# The peer is a module of Debian's own interpreter; so is the plotting library.
python=/usr/bin/python3
missing=()
"$python" -c 'import sabyenc3' 2>/dev/null || missing+=(python3-sabyenc)
"$python" -c 'import matplotlib' 2>/dev/null || missing+=(python3-matplotlib)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/yenc-benchmark.XXXXXX")
trap 'rm -rf "$work"' EXIT

report() {
  echo "== Machine"
  echo "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) CPUs, $(uname -sr)"
  echo "compiler: $(c++ --version | head -1); sabyenc $("$python" -c 'import sabyenc3; print(sabyenc3.__version__, sabyenc3.simd)')"
  echo "folder of the files: $work ($(df --output=source,fstype "$work" | tail -1 | tr -s ' '))"
  echo

  for size in 1 64; do
    # The peer encodes and decodes the same buffer (made afresh in Python:
    # half a minute for 64 MiB), once for both tables.
    "$python" bench/peer_sabyenc.py "$size" >"$work/peer.txt"
    echo "== Byte loop and CRC over a $size MiB buffer (8,192-byte reads, LineLength 128)"
    # Every row yenc_kernel_bench prints (the passes into a sink that
    # discards, and into sinks that copy) comes out here, beside the peer.
    { "$build/bin/yenc_kernel_bench" "$size"; grep ',encode,' "$work/peer.txt"; } | "$python" bench/throughput_table.py
    echo
    echo "== Decoding loop and CRC over the text of a $size MiB buffer (65,536-byte reads)"
    { "$build/bin/yenc_decode_bench" "$size"; grep ',decode,' "$work/peer.txt"; } | "$python" bench/throughput_table.py
    echo
  done

  echo "== yenc end to end"
  "$python" bench/end_to_end.py "$build/bin/yenc" "$build/bin/yenc_kernel_bench" "$work" "$mebibytes" 3 \
    "$build/throughput.png"
  echo
  echo "== The library and the emulated host on many threads, without the disk"
  "$build/bin/yenc_file_bench" "$build/bin/YEncEncoder.so" 5 "$work"/piece*.bin
  echo
  echo "plot: $build/throughput.png"
}

report | tee "$build/benchmark.txt"
