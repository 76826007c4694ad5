#!/usr/bin/env bash
# Instructions that whole runs of stadiff execute, counted by callgrind
# (valgrind's tool: every instruction of the process in user space, the
# program's, its libraries' and the loader's; none of the kernel's), per
# station of the first file, on the generated pairs of the whole-run
# benchmark, and the functions that execute the most, each by its own
# instructions (those of the functions it calls not counted) per station.
# A count does not depend on the machine or on what else runs on it, so
# two programs are compared by it where their times would be noise.
#
#   instructions.sh STADIFF GENERATE_STATIONS [PARENT_DIR]
#
# The files are made in a fresh directory under PARENT_DIR (default /tmp),
# removed at the end. STADIFF_BENCH_SIZES (stations per file, default
# "19000 190000 1000000") and STADIFF_BENCH_ORDERS (default "same
# shuffled") choose the pairs, as for whole_run.sh; STADIFF_BENCH_BEFORE
# names a second stadiff (the program before a change), run on the same
# pairs with its counts beside; STADIFF_BENCH_PROFILE_SIZES (default
# "190000") the sizes whose functions are listed, STADIFF_BENCH_TOP (default
# 15) how many.
set -euo pipefail

source "$(dirname "$0")/common.sh"
if [[ $# -lt 2 || $# -gt 3 ]]; then
    echo "usage: $0 STADIFF GENERATE_STATIONS [PARENT_DIR]" >&2
    exit 2
fi
bench_tool valgrind valgrind
after=$(realpath "$1")
generator=$(realpath "$2")
before=${STADIFF_BENCH_BEFORE:+$(realpath "$STADIFF_BENCH_BEFORE")}
read -r -a sizes <<<"${STADIFF_BENCH_SIZES:-19000 190000 1000000}"
read -r -a orders <<<"${STADIFF_BENCH_ORDERS:-same shuffled}"
read -r -a profile_sizes <<<"${STADIFF_BENCH_PROFILE_SIZES:-190000}"
top=${STADIFF_BENCH_TOP:-15}
bench_folder stadiff_instructions "${3:-}"
printf 'FIRST\nSECOND\nREPORT.TXT\n' >answers.txt

# count NAME PROGRAM: runs the program under callgrind on the pair in the
# folder; the total goes to total_NAME, the profile to profile_NAME.out.
count() {
    local name=$1 program=$2
    valgrind --tool=callgrind --callgrind-out-file="profile_$name.out" "$program" <answers.txt \
        >console.txt 2>callgrind.txt || { echo "$program ended with status $?" >&2; exit 1; }
    if ! tail -c 40 console.txt | grep -q "Stop - Program terminated."; then
        echo "$program did not stop normally" >&2
        exit 1
    fi
    printf -v "total_$name" '%s' "$(sed -n 's/^summary: //p' "profile_$name.out")"
}

# The functions of a profile by their own instructions, the first $top, as
# "per-station share name" with the name short: no return type, no
# parameters, template arguments without their namespaces.
functions() {
    local out=$1 n=$2
    callgrind_annotate --inclusive=no --threshold=100 "$out" 2>/dev/null | awk -v n="$n" -v top="$top" '
    function short(f,    i, c, depth, cut, out, seg) {
        sub(/ \[[^]]*\]$/, "", f)         # the object file
        sub(/^[^:]*:/, "", f)             # the source file, ??? when unknown
        gsub(/\(anonymous namespace\)::/, "", f)
        depth = 0; cut = 0
        for (i = 1; i <= length(f); ++i) {  # a return type ends at a blank outside <>
            c = substr(f, i, 1)
            if (c == "<") ++depth; else if (c == ">") --depth
            else if (depth == 0 && c == "(") break
            else if (depth == 0 && c == " ") { cut = i; break }
        }
        if (cut > 0) f = substr(f, cut + 1)
        depth = 0; out = ""
        for (i = 1; i <= length(f); ++i) {
            c = substr(f, i, 1)
            if (c == "<") ++depth; else if (c == ">") --depth
            else if (depth == 0 && c == "(" && i > 1) break
            out = out c
        }
        while (match(out, /<[^<>]*[A-Za-z_][A-Za-z_0-9]*::/)) {  # namespaces inside <>
            seg = substr(out, RSTART, RLENGTH)
            gsub(/[A-Za-z_][A-Za-z_0-9]*::/, "", seg)
            out = substr(out, 1, RSTART - 1) seg substr(out, RSTART + RLENGTH)
        }
        return length(out) > 78 ? substr(out, 1, 75) "..." : out
    }
    /PROGRAM TOTALS/ { total = $1; gsub(",", "", total); next }
    /^ *[0-9,]+ \( *[0-9.]+%\) / && total > 0 && shown < top {
        ir = $1; gsub(",", "", ir)
        name = $0; sub(/^ *[0-9,]+ \( *[0-9.]+%\) +/, "", name)
        printf "%10.1f %6.2f%%  %s\n", ir / n, 100 * ir / total, short(name)
        ++shown
    }'
}

results=()
profiles=()
for n in "${sizes[@]}"; do
    for order in "${orders[@]}"; do
        "$generator" "$n" FIRST.XYZ SECOND.XYZ "$order"
        total_after="" total_before=""
        count after "$after"
        cp REPORT.TXT REPORT.after
        if [[ -n $before ]]; then
            count before "$before"
            cmp -s REPORT.TXT REPORT.after || { echo "the reports differ ($n stations, $order)" >&2; exit 1; }
        fi
        results+=("$n $order $total_after ${total_before:-0}")
        if [[ " ${profile_sizes[*]} " == *" $n "* ]]; then
            for name in after ${before:+before}; do
                label=$name
                [[ -z $before ]] && label=stadiff
                profiles+=("$(printf '%s, %d stations, %s order: own instructions per station, share of the run\n' "$label" "$n" "$order")")
                profiles+=("$(functions "profile_$name.out" "$n")")
                profiles+=("")
            done
        fi
        rm -f FIRST.XYZ SECOND.XYZ REPORT.TXT REPORT.after console.txt profile_*.out
    done
done

echo "stadiff whole runs under callgrind: instructions in user space, per station of the first file"
if [[ -n $before ]]; then
    echo "after: $after"
    echo "before: $before"
else
    echo "program: $after"
fi
echo
printf '%s\n' "${results[@]}" | awk '
NR == 1 {
    printf "%9s %-8s | %15s %11s", "stations", "order", "instructions", "per station"
    if ($4 > 0) printf " | %15s %11s %8s", "before", "per station", "after"
    printf "\n"
}
{
    printf "%9d %-8s | %15.0f %11.1f", $1, $2, $3, $3 / $1
    if ($4 > 0) printf " | %15.0f %11.1f %7.1f%%", $4, $4 / $1, 100 * $3 / $4
    printf "\n"
}'
if ((${#profiles[@]} > 0)); then
    echo
    printf '%s\n' "${profiles[@]}"
fi
