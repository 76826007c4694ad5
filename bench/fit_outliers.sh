#!/usr/bin/env bash
# The robust fit of stadiff-check on a large site: 1,000,000 stations per
# file (STADIFF_BENCH_SIZES), the second file shuffled, 100 of its stations
# moved 5 to 30 cm, 4 mm of noise. It runs the plain check and the fit
# `--fit helmert --match-radius 0.5 --sigma 0.003` without a tolerance and
# with `-t 0.01`, and prints for each the best CPU time (user + system) of
# STADIFF_BENCH_REPEATS runs (default 3), its ratio to the plain check's,
# the peak memory, and the stations left out of the fit: how many, how many
# of them are the movers, and the others. Needs /usr/bin/time (Debian
# package time).
#
#   fit_outliers.sh STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]" >&2
    exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "$0 needs /usr/bin/time (apt-get install time)" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
check=$(realpath "$1")
generator=$(realpath "$2")
bench_folder stadiff_fit_bench "${3:-}"
read -r -a sizes <<<"${STADIFF_BENCH_SIZES:-1000000}"
repeats=${STADIFF_BENCH_REPEATS:-3}
movers=100

# run NAME ARGS...: one line of the table; plain_cpu is set by the first.
plain_cpu=""
run() {
    local name=$1 i cpu best="" peak=0 top=0 status
    shift
    for ((i = 0; i < repeats; ++i)); do
        status=0
        /usr/bin/time -f '%U %S %M' -o time.txt "$check" --list "$@" FIRST SECOND >out.txt 2>err.txt || status=$?
        if ((status > 1)); then
            echo "$name ended with status $status: $(head -c 300 err.txt)" >&2
            exit 1
        fi
        read -r user system peak < <(tail -n 1 time.txt)
        cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        if [[ -z $best ]] || awk -v a="$cpu" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$cpu; fi
        if ((peak > top)); then top=$peak; fi
    done
    [[ -n $plain_cpu ]] || plain_cpu=$best
    # The left-out list: a mover is station i + 1 with i % period == 4.
    local left found others
    left=$(sed -n 's/.*stations used [0-9]* of [0-9]*, left out \([0-9]*\).*/\1/p' out.txt)
    found=$(awk -v period=$((n / movers)) '
        /^Left out of the fit:/ { on = 1; getline; next }
        on && /^  [PN][0-9]/ { number = substr($1, 2) + 0; if ((number - 1) % period == 4) ++m; next }
        on { on = 0 }
        END { print m + 0 }' out.txt)
    others=$(( ${left:-0} - found ))
    printf '%-48s %7s %7s %9.1f %9s %7s %7s\n' "$name" "$best" \
        "$(awk -v a="$best" -v b="$plain_cpu" 'BEGIN { printf "%.2f", a / b }')" \
        "$(awk -v k="$top" 'BEGIN { print k / 1024 }')" "${left:--}" "${left:+$found}" "${left:+$others}"
}

echo "best CPU (user + system) of $repeats runs; $movers movers of 5 to 30 cm"
for n in "${sizes[@]}"; do
    "$generator" "$n" FIRST.XYZ SECOND.XYZ shuffled "$movers"
    echo
    echo "$n stations per file, the second shuffled"
    printf '%-48s %7s %7s %9s %9s %7s %7s\n' "run" "CPU s" "ratio" "peak MB" "left out" "movers" "others"
    run "stadiff-check"
    run "--fit helmert --match-radius 0.5 --sigma 0.003" --fit helmert --match-radius 0.5 --sigma 0.003
    run "... -t 0.01" --fit helmert --match-radius 0.5 --sigma 0.003 -t 0.01
    rm -f FIRST.XYZ SECOND.XYZ
done
