#!/usr/bin/env bash
# Builds everything and runs every test. Installs what a fresh machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

need() { command -v "$1" >/dev/null 2>&1; }
if ! need cmake || ! need g++ || [ ! -d /usr/include/gtest ]; then
    apt-get update -qq
    apt-get install -y -qq cmake g++ libgtest-dev >/dev/null
fi

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
