#!/usr/bin/env bash
# Whole runs of stadiff on generated coordinate files, measured for wall
# time, CPU time and peak memory beside the system-call floor: the floor
# program makes the same reads and writes on the same data and computes
# nothing.
#
#   whole_run.sh STADIFF FLOOR GENERATE_STATIONS [PARENT_DIR]
#
# The files are made in a fresh directory under PARENT_DIR (default /tmp),
# removed at the end. STADIFF_BENCH_SIZES (stations per file, default
# "19000 190000 1000000"), STADIFF_BENCH_ORDERS (the orders of the second
# file, as generate_stations takes them, default "same shuffled"),
# STADIFF_BENCH_CONSOLES (where standard output goes: "file", a regular
# file, and "null", the null device; default both, since what a console
# write costs decides how far stadiff can come to the floor),
# STADIFF_BENCH_BEFORE (a second stadiff, the program before a change, run
# in turn with the first on the same pairs and shown below it),
# STADIFF_BENCH_REPEATS (default 3; the programs and the floor take turns,
# and the best wall time, the median wall time, the best CPU time and the
# highest peak of each are kept) and STADIFF_BENCH_CPU (a processor number:
# every run is pinned to it with taskset) change the runs.
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_start "STADIFF FLOOR GENERATE_STATIONS [PARENT_DIR]" "19000 190000 1000000" stadiff_whole_run "$@"
stadiff=$first_program
floor=$second_program
before=${STADIFF_BENCH_BEFORE:+$(realpath "$STADIFF_BENCH_BEFORE")}
read -r -a consoles <<<"${STADIFF_BENCH_CONSOLES:-file null}"
for console in "${consoles[@]}"; do
    [[ $console == file || $console == null ]] || { echo "STADIFF_BENCH_CONSOLES: file or null" >&2; exit 2; }
done

if [[ -x /usr/bin/time ]]; then
    peak_method="/usr/bin/time -v"
elif [[ -r /proc/self/status ]]; then
    peak_method="VmHWM polled from /proc"
else
    peak_method="none"
fi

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

# run_one INPUT OUTPUT COMMAND...: the command with standard input from
# INPUT and standard output to OUTPUT; peak_kb is its peak resident size.
run_one() {
    local input=$1 output=$2 status=0
    shift 2
    case $peak_method in
    /usr/bin/time*)
        "${pin[@]}" /usr/bin/time -v -o time.txt "$@" <"$input" >"$output" || status=$?
        peak_kb=$(sed -n 's/.*Maximum resident set size (kbytes): *//p' time.txt)
        ;;
    VmHWM*)
        "${pin[@]}" "$@" <"$input" >"$output" &
        local pid=$!
        peak_kb=$(poll_peak "$pid")
        wait "$pid" || status=$?
        ;;
    *)
        "${pin[@]}" "$@" <"$input" >"$output" || status=$?
        peak_kb=-1
        ;;
    esac
    if ((status != 0)); then
        echo "$1 ended with status $status" >&2
        exit 1
    fi
}

# measure NAME INPUT OUTPUT COMMAND...: runs the command once and keeps, in
# best_NAME, the lowest wall time, the lowest CPU time (with its user and
# system parts) and the highest peak so far, as "wall user system peak"
# (seconds, kB), and adds the wall time to walls_NAME.
measure() {
    local name=$1 wall user system TIMEFORMAT='%3R %3U %3S'
    shift
    # bash's time reports the children's CPU time to the millisecond.
    { time run_one "$@"; } 2>times.txt
    read -r wall user system <<<"$(tail -n 1 times.txt)"
    local -n best=best_$name walls=walls_$name
    walls+=" $wall"
    if [[ -z ${best:-} ]]; then
        best="$wall $user $system $peak_kb"
        return
    fi
    best=$(awk -v w="$wall" -v u="$user" -v s="$system" -v p="$peak_kb" '{
        if (w < $1) $1 = w
        if (u + s < $2 + $3) { $2 = u; $3 = s }
        if (p > $4) $4 = p
        print
    }' <<<"$best")
}

# The middle one of the wall times (the mean of the middle two).
median() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'
}

# stadiff_run NAME PROGRAM OUTPUT: one measured run of a stadiff on the pair;
# its report is kept as REPORT.NAME.
stadiff_run() {
    local name=$1 program=$2 output=$3
    measure "$name" answers.txt "$output" "$program"
    if [[ $output != /dev/null ]] && ! tail -c 40 "$output" | grep -q "Stop - Program terminated."; then
        echo "the run on $n stations ($order order) did not stop normally" >&2
        exit 1
    fi
    mv REPORT.TXT "REPORT.$name"
}

results=()
for n in "${sizes[@]}"; do
    for order in "${orders[@]}"; do
        "$generator" "$n" FIRST.XYZ SECOND.XYZ "$order"
        for console in "${consoles[@]}"; do
            output=console.txt floor_output=floor.txt
            if [[ $console == null ]]; then output=/dev/null floor_output=/dev/null; fi
            best_stadiff="" best_before="" best_floor="" walls_stadiff="" walls_before="" walls_floor=""
            for ((i = 0; i < repeats; ++i)); do
                stadiff_run stadiff "$stadiff" "$output"
                if [[ -n $before ]]; then
                    stadiff_run before "$before" "$output"
                    cmp -s REPORT.stadiff REPORT.before || { echo "the two programs' reports differ" >&2; exit 1; }
                fi
                measure floor /dev/null "$floor_output" "$floor" FIRST.XYZ SECOND.XYZ REPORT.stadiff REPLAYED.TXT
                cmp -s REPORT.stadiff REPLAYED.TXT || { echo "the floor did not replay the report" >&2; exit 1; }
            done
            lines=$(($(wc -l <REPORT.stadiff) - 5))
            input_bytes=$(($(stat -c %s FIRST.XYZ) + $(stat -c %s SECOND.XYZ)))
            for name in stadiff ${before:+before}; do
                best_of=best_$name walls_of=walls_$name
                program=$name
                [[ $name == stadiff && -n $before ]] && program=after
                results+=("$n $lines $input_bytes ${!best_of} $best_floor $order $(median <<<"${!walls_of}") $(median <<<"$walls_floor") $console $program")
            done
            rm -f REPORT.* REPLAYED.TXT console.txt floor.txt
        done
        rm -f FIRST.XYZ SECOND.XYZ
    done
done

echo "stadiff whole runs: standard input from a file, standard output (the console) to a regular file or to /dev/null"
echo "peak memory by $peak_method; best of $repeats runs (median wall beside it)${pin:+, pinned to processor $STADIFF_BENCH_CPU}"
echo "floor: the same reads of both inputs and writes of the report and console lines, no computing"
echo "order: the second file's order of stations against the first's"
[[ -n $before ]] && echo "after: $stadiff" && echo "before: $before"
echo
printf '%s\n' "${results[@]}" | awk -v first_console="${consoles[0]}" '
function mb(kb) { return kb < 0 ? "n/a" : sprintf("%.1f", kb / 1024) }
function per_station(kb, n) { return kb < 0 ? "n/a" : sprintf("%.1f", kb * 1024 / n) }
function ratio(a, b) { return b > 0 ? a / b : 0 }
{
    n = $1; wall = $4; user = $5; sys = $6; kb = $7
    fwall = $8; fuser = $9; fsys = $10; order = $12; median = $13; fmedian = $14; console = $15; program = $16
    if (NR == 1) {
        printf "%9s %-8s %-7s %-7s %8s | %7s %7s %7s %7s %8s %9s | %7s %7s %7s %7s | %6s %6s\n", "stations", "order",
            "console", "program", "input MB", "wall s", "median", "user s", "sys s", "peak MB", "B/station", "floor s",
            "median", "user s", "sys s", "x wall", "x CPU"
    }
    printf "%9d %-8s %-7s %-7s %8.1f | %7.3f %7.3f %7.3f %7.3f %8s %9s | %7.3f %7.3f %7.3f %7.3f | %6.2f %6.2f\n", n,
        order, console, program, $3 / 1e6, wall, median, user, sys, mb(kb), per_station(kb, n),
        fwall, fmedian, fuser, fsys, wall / fwall, ratio(user + sys, fuser + fsys)
    # The growth and the orders are compared for the first program and console.
    if (program == "before" || console != first_console) next
    if (!(order in n0)) { n0[order] = n; wall0[order] = wall; kb0[order] = kb; orders[++norders] = order }
    last_n[order] = n; last_wall[order] = wall; last_kb[order] = kb
    cpu[n, order] = user + sys
    if (!(n in seen)) { seen[n] = 1; sizes[++nsizes] = n }
}
END {
    for (k = 1; k <= norders; ++k) {
        o = orders[k]
        if (last_n[o] == n0[o]) continue
        printf "\n%s order, largest run / smallest run: stations x%.1f, wall time x%.1f\n", o,
            last_n[o] / n0[o], last_wall[o] / wall0[o]
        if (kb0[o] >= 0) printf "peak memory growth: %.1f bytes per station of the first file\n",
            (last_kb[o] - kb0[o]) * 1024 / (last_n[o] - n0[o])
    }
    if (norders > 1) {
        printf "\nCPU time against the %s order (console to %s):", orders[1], first_console
        for (i = 1; i <= nsizes; ++i) {
            n = sizes[i]
            for (k = 2; k <= norders; ++k) printf " %d %s x%.2f;", n, orders[k], ratio(cpu[n, orders[k]], cpu[n, orders[1]])
        }
        printf "\n"
    }
}'
