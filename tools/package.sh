#!/usr/bin/env bash
# Builds the release packages into build-package/: the Debian package
# (stadiff_<version>_<architecture>.deb, by CPack from a release build of
# the programs alone, with Debian's hardening flags) and the zip of the Windows programs
# (stadiff-<version>-win32.zip, from tools/build_windows.sh's build in
# build-win). Installs what a fresh Debian machine lacks: CMake, g++,
# dpkg-dev (dpkg-shlibdeps finds the package's dependencies), and for the zip
# mandoc and the cross compiler. WINDOWS=0 leaves out the zip.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-package

# shellcheck source=tools/apt_install.sh
source "$root/tools/apt_install.sh"
missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v g++ >/dev/null || missing+=(g++)
command -v dpkg-shlibdeps >/dev/null || missing+=(dpkg-dev)
# The zip carries the manual pages as text, which mandoc renders.
[[ ${WINDOWS:-1} != 0 ]] && ! command -v mandoc >/dev/null && missing+=(mandoc)
if [[ ${#missing[@]} -gt 0 ]]; then apt_install "${missing[@]}"; fi

rm -f "$out"/*.deb "$out"/*.zip
generator=()
if command -v ninja >/dev/null; then generator=(-G Ninja); fi
# The hardening a Debian package is expected to carry: fortified functions,
# the stack protector, RELRO and immediate binding, as dpkg-buildflags gives
# them. The release build's optimisation comes after them and holds.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
compile_flags="$(cd "$root" && dpkg-buildflags --get CPPFLAGS) $(cd "$root" && dpkg-buildflags --get CXXFLAGS)"
link_flags=$(dpkg-buildflags --get LDFLAGS)
cmake -S "$root" -B "$out/linux" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$compile_flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >/dev/null
cmake --build "$out/linux" -j "$(nproc)"
(cd "$out/linux" && cpack -G DEB -B "$out" >/dev/null)

if [[ ${WINDOWS:-1} != 0 ]]; then
    "$root/tools/build_windows.sh" "$root/build-win" >/dev/null
    (cd "$root/build-win" && cpack -G ZIP -B "$out" >/dev/null)
fi
rm -rf "$out/_CPack_Packages"
shopt -s nullglob
printf 'made %s\n' "$out"/*.deb "$out"/*.zip
