#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it by the
# repository's .clang-format, and names each such file. Debian's clang-format
# is version 14; another version may format some constructs otherwise.
#
#   scripts/check-format.sh [FILE]...    (default: the files of src/, tests/, bench/ and fuzz/ that git tracks)
#
# To see how a file would change: clang-format-14 FILE | diff FILE -
set -euo pipefail
cd "$(dirname "$0")/.."

format="${CLANG_FORMAT:-clang-format-14}"
command -v "$format" >/dev/null || { echo "$format is missing: run scripts/install-deps.sh linux" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                        'fuzz/*.cpp' 'fuzz/*.h')
fi

differing=()
for file in "${files[@]}"; do
  "$format" --dry-run --Werror "$file" 2>/dev/null || differing+=("$file")
done

if [ ${#differing[@]} -gt 0 ]; then
  printf '%s\n' "${differing[@]}"
  echo "${#differing[@]} of ${#files[@]} files differ from .clang-format" >&2
  exit 1
fi
echo "${#files[@]} files follow .clang-format"
