#!/usr/bin/env bash
# The cost of stadiff-check's outputs on a large site: the second file
# shuffled, the report with the CSV and the plan view, plain and with the
# analysis. For each: the best wall and CPU time and the peak memory of a
# few runs (1,000,000 stations per file by default), the SHA-1 of the report,
# the CSV and the plan (to compare two builds byte for byte), and the
# instructions callgrind counts on a pair of 30,000 stations.
#
#   check_outputs.sh STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]
#
# STADIFF_BENCH_SIZES (default "1000000"), STADIFF_BENCH_REPEATS (default 3),
# STADIFF_BENCH_CPU (pins every run with taskset) and STADIFF_BENCH_CALLGRIND
# (the stations per file of the instruction count, default 30000; 0: none)
# change the runs. Needs /usr/bin/time (Debian package time) and, for the
# instruction count, valgrind.
set -euo pipefail

if [[ ! -x /usr/bin/time ]]; then
    echo "$0 needs /usr/bin/time (apt-get install time)" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
check_bench_start "STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]" stadiff_check_outputs "$@"
callgrind_size=${STADIFF_BENCH_CALLGRIND:-30000}

runs=("-t 0.01 --csv c.csv --svg p.svg"
      "--fit helmert --match-radius 0.5 --sigma 0.003 -t 0.01 --csv c.csv --svg p.svg")

# best ARGS: one line of the table, and the SHA-1 of the outputs.
best() {
    local args
    read -r -a args <<<"$1"
    best_of "$1" /dev/null "$check" "${args[@]}" FIRST SECOND
    printf '%-80s %7s %7s %8.1f\n' "$1" "$best_wall" "$best_cpu" "$(awk -v k="$top_peak" 'BEGIN { print k / 1024 }')"
    printf '    report %s  csv %s  plan %s\n' "$(sha1sum <out.txt | cut -c1-12)" "$(sha1sum <c.csv | cut -c1-12)" \
        "$(sha1sum <p.svg | cut -c1-12)"
}

echo "best of $repeats runs; CPU = user + system"
for n in "${sizes[@]}"; do
    "$generator" "$n" FIRST.XYZ SECOND.XYZ shuffled
    echo
    echo "$n stations per file, the second shuffled"
    printf '%-80s %7s %7s %8s\n' "stadiff-check" "wall s" "CPU s" "peak MB"
    for r in "${runs[@]}"; do best "$r"; done
done
if ((callgrind_size > 0)) && command -v valgrind >/dev/null; then
    "$generator" "$callgrind_size" FIRST.XYZ SECOND.XYZ shuffled
    echo
    echo "instructions (callgrind), $callgrind_size stations per file, the second shuffled"
    for r in "${runs[@]}"; do
        read -r -a args <<<"$r"
        valgrind --tool=callgrind --callgrind-out-file=cg.out "$check" "${args[@]}" FIRST SECOND \
            </dev/null >out.txt 2>cg.txt || true
        printf '%-80s %15s\n' "$r" "$(sed -n 's/.*Collected : *//p' cg.txt)"
    done
fi
