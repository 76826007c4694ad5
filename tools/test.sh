#!/usr/bin/env bash
# Builds everything and runs every test, step by step: the release build's
# tests, the README's first command on a fresh copy of the sources, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, a short
# run of each fuzz target, the Windows build's tests under wine, and the
# packages (tools/package.sh, tools/test_packages.sh). Installs what a fresh
# machine lacks.
# Every step runs, also after one has failed; the last line counts them,
# "N passed, M failed" (", K skipped" when some were left out), and the
# script fails when any step failed.
# FUZZ_SECONDS sets the time per fuzz target (default 30; 0 skips fuzzing);
# WINDOWS=0 skips the Windows build and its zip. The end-to-end tests also run
# once with the compiled record statements sent down the general walk.
set -uo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc)

# --- what a fresh machine lacks --------------------------------------------------

# need PACKAGE... -- TEST...: the packages are installed unless TEST succeeds.
missing=()
need() {
    local packages=()
    while [[ $1 != -- ]]; do packages+=("$1"); shift; done
    shift
    "$@" >/dev/null 2>&1 || missing+=("${packages[@]}")
}
need cmake -- command -v cmake
need g++ -- command -v g++
need clang -- command -v clang++
need libgtest-dev -- test -d /usr/include/gtest
need tmux -- command -v tmux
need python3 -- command -v python3
need binutils -- command -v nm
need libclang-rt-14-dev -- compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
# stadiff-check's tests: its plan view in a real browser, rendered with each
# of two fonts of its own (the widest common one, and one of Arial's widths),
# its manual page, its fits.
need libpng-dev -- test -f /usr/include/png.h
need chromium -- test -x /usr/bin/chromium
need fonts-dejavu-core -- test -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
need fonts-liberation2 -- test -f /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
need libxml2-utils -- command -v xmllint
need mandoc -- command -v mandoc
need libeigen3-dev -- test -f /usr/include/eigen3/Eigen/Core
need python3-numpy -- /usr/bin/python3 -c 'import numpy'
# Its parameter files (JSON, read and written with nlohmann-json) and PROJ's
# cct, which checks their pipeline strings.
need nlohmann-json3-dev -- test -f /usr/include/nlohmann/json.hpp
need proj-bin -- command -v cct
# Its DXF plan, read back by two readers of its own kind.
need python3-ezdxf -- /usr/bin/python3 -c 'import ezdxf'
need gdal-bin -- test -x /usr/bin/ogrinfo
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "installing ${missing[*]}"
    # shellcheck source=tools/apt_install.sh
    source tools/apt_install.sh
    apt_install "${missing[@]}" || { echo "the install failed"; exit 1; }
fi

# --- the steps -------------------------------------------------------------------

# step NAME COMMAND...: runs the command, with -e, in a subshell of its own;
# the step passes when it ends with status 0.
# skip_step NAME WHY: a step left out.
steps_passed=0
steps_failed=0
steps_skipped=0
failed_steps=()
step() {
    local name=$1 start=$SECONDS status
    shift
    printf '\n=== %s\n' "$name"
    (set -e; "$@")
    status=$?
    if [[ $status == 0 ]]; then
        steps_passed=$((steps_passed + 1))
        echo "=== passed: $name ($((SECONDS - start)) s)"
    else
        steps_failed=$((steps_failed + 1))
        failed_steps+=("$name")
        echo "=== FAILED: $name (status $status, $((SECONDS - start)) s)"
    fi
}
skip_step() {
    steps_skipped=$((steps_skipped + 1))
    printf '\n=== %s\n=== skipped: %s\n' "$1" "$2"
}

configure_without_gtest() {
    rm -rf build-no-gtest
    cmake -S . -B build-no-gtest -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON | grep 'GoogleTest not found'
    if [[ -e build-no-gtest/tests ]]; then
        echo "the tests are configured although GoogleTest is missing"
        return 1
    fi
}

release_build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=ON >/dev/null
    cmake --build build -j "$jobs"
}

# The end-to-end tests of a release build whose compiled record statements
# take the general walk of their layouts.
general_walk_tests() {
    cmake -S . -B build-general-walk -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=ON \
        -DSTADIFF_GENERAL_WALK=ON >/dev/null
    cmake --build build-general-walk -j "$jobs" --target e2e_tests
    ctest --test-dir build-general-walk --output-on-failure -j "$jobs" -L e2e
}

sanitizer_build() {
    CXX=clang++ cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSTADIFF_TESTS=ON -DSTADIFF_SANITIZE=ON -DSTADIFF_FUZZ=ON >/dev/null
    cmake --build build-sanitize -j "$jobs"
}

sanitizer_tests() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
}

# fuzz TARGET: the target, from its corpus, for fuzz_seconds.
fuzz() {
    local target=$1 corpus log status=0
    corpus=$(mktemp -d)
    log=$(mktemp)
    cp tests/fuzz/corpus/"$target"/* "$corpus"/
    build-sanitize/tests/fuzz/"$target"_fuzz -max_total_time="$fuzz_seconds" \
        -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$corpus" >"$log" 2>&1 || status=$?
    if [[ $status != 0 ]]; then
        tail -n 60 "$log"
        echo "fuzz target $target found a fault"
    else
        echo "$target: $(grep -E '^stat::number_of_executed_units' "$log")"
    fi
    rm -rf "$corpus" "$log"
    return "$status"
}

windows_tests() {
    STADIFF_REFERENCE=$PWD/build/stadiff STADIFF_CHECK_REFERENCE=$PWD/build/stadiff-check \
        STADIFF_E2E_TESTS=$PWD/build/tests/e2e_tests \
        tools/test_windows.sh
}

step "configuring without GoogleTest leaves out the tests" configure_without_gtest
step "release build" release_build
step "release tests" ctest --test-dir build --output-on-failure -j "$jobs"
step "end-to-end tests by the general walk" general_walk_tests
step "the README's first command on a fresh copy of the sources" tools/test_first_command.sh
step "sanitizer build (ASan, UBSan)" sanitizer_build
step "sanitizer tests" sanitizer_tests

fuzz_targets=(record_input comparison real_fields record_output tolerance point_file parameters)
for target in "${fuzz_targets[@]}"; do
    if [[ $fuzz_seconds -gt 0 ]]; then
        step "fuzzing $target, ${fuzz_seconds} s" fuzz "$target"
    else
        skip_step "fuzzing $target" "FUZZ_SECONDS=0"
    fi
done

if [[ ${WINDOWS:-1} != 0 ]]; then
    step "Windows build, tested under wine" windows_tests
else
    skip_step "Windows build, tested under wine" "WINDOWS=0"
fi

step "packages built" tools/package.sh
step "packages tested as a user gets them" tools/test_packages.sh

# --- the count -------------------------------------------------------------------

echo
for name in "${failed_steps[@]}"; do echo "failed: $name"; done
counts="$steps_passed passed, $steps_failed failed"
if [[ $steps_skipped -gt 0 ]]; then counts+=", $steps_skipped skipped"; fi
echo "$counts"
[[ $steps_failed -eq 0 ]]
