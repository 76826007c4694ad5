#!/usr/bin/env bash
# Whole runs of stadiff on generated coordinate files, measured for wall time
# and peak memory, next to the floor of copying the same bytes with cat.
#
#   whole_run.sh STADIFF GENERATE_STATIONS [PARENT_DIR]
#
# The files are made in a fresh directory under PARENT_DIR (default /tmp),
# removed at the end. STADIFF_BENCH_SIZES (stations per file, default
# "19000 190000 1000000") and STADIFF_BENCH_REPEATS (default 3; the best
# wall time and the highest peak are kept) change the runs.
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 STADIFF GENERATE_STATIONS [PARENT_DIR]" >&2
    exit 2
fi
stadiff=$(realpath "$1")
generator=$(realpath "$2")
parent=${3:-/tmp}
read -r -a sizes <<<"${STADIFF_BENCH_SIZES:-19000 190000 1000000}"
repeats=${STADIFF_BENCH_REPEATS:-3}

work=$(mktemp -d "$parent/stadiff_whole_run.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'FIRST\nSECOND\nREPORT.TXT\n' >answers.txt

if [[ -x /usr/bin/time ]]; then
    peak_method="/usr/bin/time -v"
elif [[ -r /proc/self/status ]]; then
    peak_method="VmHWM polled from /proc"
else
    peak_method="none"
fi

now_ns() { date +%s%N; }

# The peak resident size in kB of a running process, by polling its VmHWM
# until it has exited (a finished process shows no VmHWM line).
poll_peak() {
    local pid=$1 peak=0 key value _
    while [[ -r /proc/$pid/status ]]; do
        value=""
        while read -r key value _; do
            [[ $key == VmHWM: ]] && break
            value=""
        done <"/proc/$pid/status" 2>/dev/null || true
        [[ -z $value ]] && break
        if ((value > peak)); then peak=$value; fi
        sleep 0.002
    done
    echo "$peak"
}

# measure INPUT OUTPUT COMMAND...: runs the command once with standard input
# from INPUT and standard output to OUTPUT; sets wall_ns and peak_kb.
measure() {
    local input=$1 output=$2 start end status=0
    shift 2
    start=$(now_ns)
    case $peak_method in
    /usr/bin/time*)
        /usr/bin/time -v -o time.txt "$@" <"$input" >"$output" || status=$?
        peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' time.txt)
        ;;
    VmHWM*)
        "$@" <"$input" >"$output" &
        local pid=$!
        peak_kb=$(poll_peak "$pid")
        wait "$pid" || status=$?
        ;;
    *)
        "$@" <"$input" >"$output" || status=$?
        peak_kb=""
        ;;
    esac
    end=$(now_ns)
    wall_ns=$((end - start))
    if ((status != 0)); then
        echo "$1 ended with status $status" >&2
        exit 1
    fi
}

# best_of INPUT OUTPUT COMMAND...: the best wall time and the highest peak of
# the repeated runs, in best_ns and best_kb.
best_of() {
    local i
    best_ns="" best_kb=-1
    for ((i = 0; i < repeats; ++i)); do
        measure "$@"
        if [[ -z $best_ns || $wall_ns -lt $best_ns ]]; then best_ns=$wall_ns; fi
        if [[ -n $peak_kb && $peak_kb -gt $best_kb ]]; then best_kb=$peak_kb; fi
    done
}

results=()
for n in "${sizes[@]}"; do
    "$generator" "$n" FIRST.XYZ SECOND.XYZ
    best_of answers.txt console.txt "$stadiff"
    run_ns=$best_ns run_kb=$best_kb
    if ! tail -c 40 console.txt | grep -q "Stop - Program terminated."; then
        echo "the run on $n stations did not stop normally" >&2
        exit 1
    fi
    lines=$(($(wc -l <REPORT.TXT) - 5))
    input_bytes=$(($(stat -c %s FIRST.XYZ) + $(stat -c %s SECOND.XYZ)))
    best_of /dev/null floor.txt cat FIRST.XYZ SECOND.XYZ REPORT.TXT
    results+=("$n $run_ns $run_kb $best_ns $best_kb $lines $input_bytes")
    rm -f FIRST.XYZ SECOND.XYZ REPORT.TXT console.txt floor.txt
done

echo "stadiff whole runs: standard input from a file, standard output to a file"
echo "peak memory by $peak_method; best of $repeats runs; floor: cat of both inputs and the report to a file"
echo
printf '%s\n' "${results[@]}" | awk '
function mb(kb) { return kb < 0 ? "n/a" : sprintf("%.1f", kb / 1024) }
function per_station(kb, n) { return kb < 0 ? "n/a" : sprintf("%.1f", kb * 1024 / n) }
{
    n = $1; wall = $2 / 1e9; kb = $3; cat_wall = $4 / 1e9; cat_kb = $5
    if (NR == 1) {
        printf "%9s %9s %8s %9s %12s %9s %9s %9s %9s %8s\n", "stations", "lines", "input MB", "wall s",
            "stations/s", "peak MB", "B/station", "cat s", "cat MB", "x cat"
    }
    printf "%9d %9d %8.1f %9.3f %12.0f %9s %9s %9.3f %9s %8.1f\n", n, $6, $7 / 1e6, wall,
        n / wall, mb(kb), per_station(kb, n), cat_wall, mb(cat_kb), wall / cat_wall
    if (NR == 1) { n0 = n; wall0 = wall; kb0 = kb }
    last_n = n; last_wall = wall; last_kb = kb
}
END {
    if (NR > 1) {
        printf "\nlargest run / smallest run: stations x%.1f, wall time x%.1f\n", last_n / n0, last_wall / wall0
        if (kb0 >= 0) printf "peak memory growth: %.1f bytes per station of the first file\n",
            (last_kb - kb0) * 1024 / (last_n - n0)
    }
}'
