# shellcheck shell=bash
# Sourced by the test scripts that count their own checks.
# outcome NAME WHY: a check passes when WHY, what is wrong with it, is empty.
# skip NAME WHY: a check that cannot be made here, and why; neither passed
# nor failed.
# gtest_outcomes LABEL LOG STATUS: one outcome per test of a GoogleTest run
# whose output is in LOG and whose exit status was STATUS.
# outcomes LABEL: prints the counts; fails when a check failed.
passed=0
failed=0
skipped=0
outcome() {
    if [[ -z $2 ]]; then
        passed=$((passed + 1))
        echo "PASS $1"
    else
        failed=$((failed + 1))
        echo "FAIL $1:$2"
    fi
}
skip() {
    skipped=$((skipped + 1))
    echo "SKIP $1: $2"
}
# Passed tests are counted silently: the log names them. A Windows program's
# log has CR LF line ends. A run that failed without a failed test (it
# crashed, or timed out) is a failure of its own.
gtest_outcomes() {
    local label=$1 log=$2 status=$3 result name failures=0
    while read -r result name; do
        case $result in
        OK) passed=$((passed + 1)) ;;
        FAILED) outcome "$label $name" " see its log"; failures=$((failures + 1)) ;;
        SKIPPED) skip "$label $name" "the test skips itself here" ;;
        esac
    done < <(tr -d '\r' <"$log" | sed -nE 's/^\[ *(OK|FAILED|SKIPPED) *\] ([^ ]+) \([0-9]+ ms\)$/\1 \2/p')
    if [[ $status != 0 && $failures == 0 ]]; then outcome "$label" " ended with status $status"; fi
}
outcomes() {
    local counts="$passed passed, $failed failed"
    if [[ $skipped -gt 0 ]]; then counts+=", $skipped skipped"; fi
    echo "$1: $counts"
    [[ $failed -eq 0 ]]
}
