#!/usr/bin/env bash
# stadiff-check beside stadiff on the same generated coordinate files: wall
# time, CPU time (user + system) and peak memory of each, best of a few runs.
#
#   check_vs_stadiff.sh STADIFF STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]
#
# STADIFF_BENCH_SIZES (stations per file, default "1000000"),
# STADIFF_BENCH_ORDERS (the second file's orders, as generate_stations takes
# them, default "same shuffled") and STADIFF_BENCH_REPEATS (default 3)
# change the runs; STADIFF_BENCH_CPU (a processor number) pins every run to
# it with taskset. stadiff-check runs three ways: the report alone, with
# tolerances, and with the CSV and the plan view written as well; on the
# second file shuffled also with the analysis (a Helmert fit, matching by
# position, significance), whose CPU time should stay within twice the plain
# run's. Needs /usr/bin/time (Debian package time).
set -euo pipefail

if [[ ! -x /usr/bin/time ]]; then
    echo "$0 needs /usr/bin/time (apt-get install time)" >&2
    exit 2
fi
source "$(dirname "$0")/common.sh"
bench_start "STADIFF STADIFF_CHECK GENERATE_STATIONS [PARENT_DIR]" 1000000 stadiff_check_bench "$@"
stadiff=$first_program
check=$second_program

# best NAME INPUT COMMAND...: the best wall and CPU time and the highest peak
# of the repeated runs, as one line of the table.
best() {
    best_of "$@"
    printf '%-62s %9s %9s %9.1f\n' "$1" "$best_wall" "$best_cpu" "$(awk -v k="$top_peak" 'BEGIN { print k / 1024 }')"
}

echo "best of $repeats runs; standard output to a file; CPU = user + system"
for n in "${sizes[@]}"; do
    for order in "${orders[@]}"; do
        "$generator" "$n" FIRST.XYZ SECOND.XYZ "$order"
        echo
        echo "$n stations per file, the second in the $order order ($(($(stat -c %s FIRST.XYZ) + $(stat -c %s SECOND.XYZ))) bytes)"
        printf '%-62s %9s %9s %9s\n' "program" "wall s" "CPU s" "peak MB"
        best "stadiff" answers.txt "$stadiff"
        best "stadiff-check" /dev/null "$check" FIRST SECOND
        best "stadiff-check -t 0.01" /dev/null "$check" -t 0.01 FIRST SECOND
        best "stadiff-check -t 0.01 --csv --svg" /dev/null "$check" -t 0.01 --csv c.csv --svg p.svg FIRST SECOND
        if [[ $order == shuffled ]]; then
            best "stadiff-check --fit helmert --match-radius 0.5 --sigma 0.005" /dev/null \
                "$check" --fit helmert --match-radius 0.5 --sigma 0.005 FIRST SECOND
        fi
        rm -f FIRST.XYZ SECOND.XYZ REPORT.TXT c.csv p.svg
    done
done
