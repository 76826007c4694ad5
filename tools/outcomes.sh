# shellcheck shell=bash
# Sourced by the test scripts that count their own checks.
# outcome NAME WHY: a check passes when WHY, what is wrong with it, is empty.
# outcomes LABEL: prints the counts; fails when a check failed.
passed=0
failed=0
outcome() {
    if [[ -z $2 ]]; then
        passed=$((passed + 1))
        echo "PASS $1"
    else
        failed=$((failed + 1))
        echo "FAIL $1:$2"
    fi
}
outcomes() {
    echo "$1: $passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
