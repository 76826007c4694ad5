#!/usr/bin/env bash
# Builds everything and runs every test: the release build's tests, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, a short
# run of each fuzz target, the Windows build's tests under wine, and the
# packages (tools/package.sh, tools/test_packages.sh). Installs what a fresh
# machine lacks.
# FUZZ_SECONDS sets the time per fuzz target (default 30; 0 skips fuzzing);
# WINDOWS=0 skips the Windows build and its zip.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc)

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v clang++ >/dev/null 2>&1 || missing+=(clang)
[ -d /usr/include/gtest ] || missing+=(libgtest-dev)
command -v tmux >/dev/null 2>&1 || missing+=(tmux)
command -v python3 >/dev/null 2>&1 || missing+=(python3)
# stadiff-check's tests: its plan view in a real browser, its manual page.
[ -f /usr/include/png.h ] || missing+=(libpng-dev)
[ -f /usr/include/eigen3/Eigen/Dense ] || missing+=(libeigen3-dev)  # the fits of stadiff-check
[ -x /usr/bin/chromium ] || missing+=(chromium fonts-dejavu-core)  # a font for the legend
command -v xmllint >/dev/null 2>&1 || missing+=(libxml2-utils)
command -v mandoc >/dev/null 2>&1 || missing+=(mandoc)
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    missing+=(libclang-rt-14-dev)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}" >/dev/null
fi

step() { printf '\n=== %s\n' "$*"; }

step "configuring without GoogleTest leaves out the tests"
rm -rf build-no-gtest
cmake -S . -B build-no-gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON | grep 'GoogleTest not found'
if [ -e build-no-gtest/tests ]; then
    echo "the tests are configured although GoogleTest is missing"
    exit 1
fi

step "release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

step "sanitizer build (ASan, UBSan) and tests"
CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSTADIFF_TESTS=ON -DSTADIFF_SANITIZE=ON -DSTADIFF_FUZZ=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

if [ "$fuzz_seconds" -gt 0 ]; then
    step "fuzzing, ${fuzz_seconds}s per target"
    for target in record_input comparison real_fields record_output tolerance; do
        corpus=$(mktemp -d)
        log=$(mktemp)
        cp tests/fuzz/corpus/"$target"/* "$corpus"/
        if ! build-sanitize/tests/fuzz/"$target"_fuzz -max_total_time="$fuzz_seconds" \
            -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$log" 2>&1; then
            tail -n 60 "$log"
            echo "fuzz target $target found a fault"
            exit 1
        fi
        echo "$target: $(grep -E '^stat::number_of_executed_units' "$log")"
        rm -rf "$corpus" "$log"
    done
fi

if [ "${WINDOWS:-1}" != 0 ]; then
    step "Windows build, tested under wine"
    STADIFF_REFERENCE=$PWD/build/stadiff STADIFF_CHECK_REFERENCE=$PWD/build/stadiff-check \
        STADIFF_E2E_TESTS=$PWD/build/tests/e2e_tests \
        tools/test_windows.sh
fi

step "packages: built, installed and tested as a user gets them"
tools/package.sh
tools/test_packages.sh
