#!/usr/bin/env bash
# The size of stadiff-check's plan view on a large generated site, and the
# time to write it: the plan must stay within its bound at any size.
#
#   plan_size.sh STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]
#
# STADIFF_BENCH_SIZES (stations per file, default "1000000") and
# STADIFF_PLAN_BOUND (bytes, default 5000000) change the runs. Each size is
# run without a tolerance, with 2 cm (about a thousand stations beyond),
# with 1 cm (tens of thousands beyond) and with 0 (nearly all beyond). Prints, per run, the plan's bytes,
# the wall time of the run with the plan and without it, and, when
# Chromium is installed, the time it takes to render the plan. Exits 1 when
# a plan exceeds the bound.
set -euo pipefail

source "$(dirname "$0")/common.sh"
check_bench_start "STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]" stadiff_plan_bench "$@"
bound=${STADIFF_PLAN_BOUND:-5000000}

# seconds COMMAND...: the wall time of the command, status 1 (beyond) taken as done.
seconds() {
    local start end status=0
    start=$(date +%s.%N)
    "$@" >/dev/null 2>err.txt || status=$?
    end=$(date +%s.%N)
    if ((status > 1)); then
        echo "$* ended with status $status: $(head -c 300 err.txt)" >&2
        exit 1
    fi
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

render() {
    local size
    size=$(grep -o -m1 'width="[0-9.]*" height="[0-9.]*"' plan.svg | tr -dc '0-9. ' | awk '{ printf "%d,%d", $1, $2 }')
    seconds chromium --headless --disable-gpu --no-sandbox --hide-scrollbars --user-data-dir="$work/profile" \
        --window-size="$size" --screenshot="$work/plan.png" "file://$work/plan.svg"
}

over=0
for n in "${sizes[@]}"; do
    "$generator" "$n" FIRST.XYZ SECOND.XYZ
    echo
    echo "$n stations per file; bound $bound bytes"
    printf '%-14s %12s %14s %14s %12s\n' "tolerance" "plan bytes" "run+plan s" "run alone s" "render s"
    for tolerance in none 0.02 0.01 0; do
        options=()
        [[ $tolerance != none ]] && options=(-t "$tolerance")
        alone=$(seconds "$check" "${options[@]}" FIRST SECOND)
        with=$(seconds "$check" "${options[@]}" --svg plan.svg FIRST SECOND)
        bytes=$(stat -c %s plan.svg)
        shown=-
        [[ -x /usr/bin/chromium ]] && shown=$(render)
        printf '%-14s %12s %14s %14s %12s\n' "$tolerance" "$bytes" "$with" "$alone" "$shown"
        if ((bytes > bound)); then
            echo "the plan exceeds its bound" >&2
            over=1
        fi
        rm -f plan.svg plan.png
    done
    rm -f FIRST.XYZ SECOND.XYZ
done
exit "$over"
