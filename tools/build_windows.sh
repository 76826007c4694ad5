#!/usr/bin/env bash
# Builds the 32-bit Windows console programs <build dir>/stadiff.exe and
# stadiff-check.exe on Debian by cross-compiling with mingw-w64, installing
# the cross compiler when it is missing; with --with-wine it also installs
# wine (32-bit), which tools/test_windows.sh runs the programs under; with
# --with-tests it also builds the Windows tests of tests/windows (GoogleTest
# from its sources, installed when missing). Checks that the programs need no
# DLL beyond the system's.
# Usage: tools/build_windows.sh [--with-wine] [--with-tests] [build dir, default build-win]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
with_wine=no
with_tests=no
while [[ ${1:-} == --with-* ]]; do
    case $1 in
    --with-wine) with_wine=yes ;;
    --with-tests) with_tests=yes ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
build_dir=${1:-$root/build-win}
compiler=i686-w64-mingw32-g++-posix
objdump=i686-w64-mingw32-objdump

# shellcheck source=tools/apt_install.sh
source "$root/tools/apt_install.sh"

start=$SECONDS
if ! command -v "$compiler" >/dev/null; then
    echo "installing the mingw-w64 cross compiler"
    apt_install g++-mingw-w64-i686-posix binutils-mingw-w64-i686
fi
# The header-only libraries of stadiff-check, which the cross build takes
# from the build machine.
headers=()
[[ -f /usr/include/eigen3/Eigen/Dense ]] || headers+=(libeigen3-dev)
[[ -f /usr/include/nlohmann/json.hpp ]] || headers+=(nlohmann-json3-dev)
if [[ ${#headers[@]} -gt 0 ]]; then
    echo "installing ${headers[*]}"
    apt_install "${headers[@]}"
fi
if [[ $with_wine == yes ]] && ! { command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1; }; then
    echo "installing wine (32-bit)"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
        apt_updated=no
    fi
    apt_install wine wine32:i386
fi
if [[ $with_tests == yes && ! -f /usr/src/googletest/CMakeLists.txt ]]; then
    echo "installing the GoogleTest sources"
    apt_install googletest
fi
echo "install: $((SECONDS - start)) s"

start=$SECONDS
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS="$([[ $with_tests == yes ]] && echo ON || echo OFF)" >/dev/null
# The programs, the manual pages as text, and with --with-tests the tests.
cmake --build "$build_dir" -j "$(nproc)"
echo "build: $((SECONDS - start)) s"

# Only DLLs that every Windows system has may be imported.
for exe in "$build_dir"/stadiff.exe "$build_dir"/stadiff-check.exe; do
    foreign=$("$objdump" -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
        grep -viE '^(kernel32|msvcrt|user32|advapi32|ntdll)\.dll$' || true)
    if [[ -n $foreign ]]; then
        echo "$(basename "$exe") needs DLLs that Windows does not have: $foreign" >&2
        exit 1
    fi
    echo "built $exe"
done
