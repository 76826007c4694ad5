#!/usr/bin/env bash
# Builds the 32-bit Windows console programs <build dir>/stadiff.exe and
# stadiff-check.exe on Debian by cross-compiling with mingw-w64, installing
# the cross compiler when it is missing; with --with-wine it also installs
# wine (32-bit), which tools/test_windows.sh runs the programs under. Checks
# that the programs need no DLL beyond the system's.
# Usage: tools/build_windows.sh [--with-wine] [build dir, default build-win]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
with_wine=no
if [[ ${1:-} == --with-wine ]]; then
    with_wine=yes
    shift
fi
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
if [[ $with_wine == yes ]] && ! { command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1; }; then
    echo "installing wine (32-bit)"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
        apt_updated=no
    fi
    apt_install wine wine32:i386
fi
echo "install: $((SECONDS - start)) s"

start=$SECONDS
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)"  # the programs and the manual pages as text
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
