#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing need: only what
# is missing, so a prepared machine starts at once.
#
#   scripts/install-deps.sh [linux|windows|all]    (default: all)
#
# linux:   the native build, its tests, sanitizers, fuzzing, benchmarks and
#          the release checks (the .deb's lintian);
# windows: the i686 DLL cross-built with mingw-w64 and its tests under Wine,
#          which need the i386 architecture;
# all:     both.
set -euo pipefail

# What both builds need: the build itself and the class reference's HTML page.
common=(cmake ninja-build python3 python3-markdown googletest)
linux=(g++ libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format valgrind
       python3-sabyenc python3-yenc uudeview python3-matplotlib time dpkg-dev file lintian)
windows=(g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386)

case "${1:-all}" in
  linux) packages=("${common[@]}" "${linux[@]}") ;;
  windows) packages=("${common[@]}" "${windows[@]}") ;;
  all) packages=("${common[@]}" "${linux[@]}" "${windows[@]}") ;;
  *) echo "usage: $0 [linux|windows|all]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
