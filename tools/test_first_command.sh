#!/usr/bin/env bash
# Tries the README's first command as a new user does after cloning: in a
# fresh copy of the tracked sources (as they stand in the work tree), with
# the examples' answers typed in. It passes when the command ends with
# status 0, the console shows the examples' report, examples/REPORT.TXT is
# expected_report.txt, and the build holds the two programs and no test.
# Prints the time the command took.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=tools/outcomes.sh
source "$root/tools/outcomes.sh"

# The command: the first line of the section "The two commands" indented as code.
command=$(sed -n '/^## The two commands/,/^## /{s/^    \([^ ].*\)/\1/p}' "$root/README.md" | head -n 1)
if [[ -z $command ]]; then
    echo "the README shows no first command"
    exit 1
fi
echo "the command: $command"

work=$(mktemp -d /tmp/stadiff-first-command.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/stadiff
mkdir "$copy"
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$copy")

status=0
start=$SECONDS
(cd "$copy" && timeout -k 10 900 bash -c "$command" <examples/answers.txt >"$work/out" 2>"$work/err") ||
    status=$?
echo "time: $((SECONDS - start)) s"

why=""
[[ $status == 0 ]] || why+=" status $status;"
report=$copy/examples/$(sed -n '3{s/\r$//;p}' "$copy/examples/answers.txt")
cmp -s "$copy/examples/expected_report.txt" "$report" || why+=" $(basename "$report") differs from expected_report.txt;"
outcome report "$why"

# The console shows every station line of the report, without its first column.
why=""
while IFS= read -r line; do
    grep -qF -- "${line:1}" "$work/out" || why+=" the console lacks '${line:1}';"
done < <(tail -n +6 "$copy/examples/expected_report.txt" | tr -d '\r')
grep -q 'Stop - Program terminated.' "$work/out" || why+=" no stop message;"
outcome console "$why"

why=""
for program in stadiff stadiff-check; do [[ -x $copy/build/$program ]] || why+=" no $program;"; done
tests=$(find "$copy/build" -type f -executable -name '*_tests' -printf '%f ')
[[ -z $tests ]] || why+=" tests built: $tests;"
outcome programs_only "$why"

if [[ $failed -gt 0 ]]; then
    echo "standard error of the command:"
    tail -n 30 "$work/err"
fi
outcomes first_command
