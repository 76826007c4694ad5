#!/usr/bin/env bash
# Installs, on Debian, what building the two programs needs and the machine
# lacks: CMake, a C++ compiler, the Eigen headers that stadiff-check's
# fits are compiled with and the nlohmann-json headers of its parameter
# files (both header-only: nothing of them is needed at run time).
# Through sudo when not run as root; does nothing when all are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v c++ >/dev/null 2>&1 || missing+=(g++)
[[ -f /usr/include/eigen3/Eigen/Dense || -f /usr/local/include/eigen3/Eigen/Dense ]] || missing+=(libeigen3-dev)
[[ -f /usr/include/nlohmann/json.hpp || -f /usr/local/include/nlohmann/json.hpp ]] || missing+=(nlohmann-json3-dev)
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "installing what the build needs: ${missing[*]}"
    # shellcheck source=tools/apt_install.sh
    source "$root/tools/apt_install.sh"
    apt_install "${missing[@]}"
fi
