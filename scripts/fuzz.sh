#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for the given number of seconds
# (default 60): the class-sequence fuzzers on the corpora kept in
# fuzz/class_sequences/corpus and fuzz/decoder_sequences/corpus, then the kernel fuzzers, from empty corpora:
# one compares every byte-loop and CRC variant with the references on inputs
# of several 8,192-byte reads, the other every decoding loop with the
# portable one on texts cut at the input's places.
# New inputs it finds go to a temporary folder, not into the repository; an
# input that makes the plugin and the model differ is kept in build/fuzz.
#
# The whole build gets coverage and the sanitizers, so the fuzzer is guided by
# the library's code and checks it; only the fuzzer itself links libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/fuzz

instrument="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DYENC_BUILD_FUZZERS=ON \
  "-DCMAKE_C_FLAGS=$instrument" "-DCMAKE_CXX_FLAGS=$instrument" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build "$build" --target yenc_class_sequences_fuzzer yenc_decoder_sequences_fuzzer byte_loop_fuzzer \
  decode_loop_fuzzer

work="$(mktemp -d /tmp/yenc-fuzz.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/found" "$work/files" "$work/kernels" "$work/decoding" "$work/decoder"
# The inputs' files go to a folder of their own, removed afterwards.
TMPDIR="$work/files" "$build/bin/yenc_class_sequences_fuzzer" \
  -max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$build/" \
  "$work/found" fuzz/class_sequences/corpus
# YEncDecoder's calls on whole and damaged text of the oracle, from the seeds kept.
TMPDIR="$work/files" "$build/bin/yenc_decoder_sequences_fuzzer" \
  -max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$build/" \
  "$work/decoder" fuzz/decoder_sequences/corpus
# Inputs of up to four 8,192-byte reads, where libFuzzer would stop at 4,096
# bytes, so that the kernels carry their state across reads and staged
# pieces; at once, not after the slow growth libFuzzer starts with (which in
# 30 seconds stays under 200 bytes).
"$build/bin/byte_loop_fuzzer" -max_len=33000 -len_control=0 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/" "$work/kernels"
# Texts of up to 4,096 bytes, which the kernels take as many windows of 64,
# at once rather than after libFuzzer's slow growth.
"$build/bin/decode_loop_fuzzer" -max_len=4096 -len_control=0 -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/" "$work/decoding"
