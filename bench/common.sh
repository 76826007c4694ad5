# The start shared by the whole-run benchmark scripts, which source it:
#
#   bench_start "USAGE" DEFAULT_SIZES WORK_PREFIX "$@"
#
# checks the script's arguments (two programs, the station generator, an
# optional parent folder, default /tmp), sets first_program, second_program,
# generator, sizes (STADIFF_BENCH_SIZES or DEFAULT_SIZES), orders (the
# second file's orders, as generate_stations takes them: STADIFF_BENCH_ORDERS,
# default "same shuffled"), repeats (STADIFF_BENCH_REPEATS, default 3) and
# pin (taskset and the processor STADIFF_BENCH_CPU, to put before every run;
# empty without it), and moves into a fresh work folder
# under the parent (bench_folder), that holds answers.txt: stadiff's three
# answers for the generated files.
bench_start() {
    local usage=$1 default_sizes=$2 prefix=$3
    shift 3
    bench_arguments "$usage" 3 "$default_sizes" "$@"
    first_program=${programs[0]}
    second_program=${programs[1]}
    read -r -a orders <<<"${STADIFF_BENCH_ORDERS:-same shuffled}"
    bench_folder "$prefix" "$parent"
    printf 'FIRST\nSECOND\nREPORT.TXT\n' >answers.txt
}

# bench_arguments "USAGE" N DEFAULT_SIZES "$@": checks that the script was
# given N arguments (programs, the station generator last) and perhaps a
# parent folder; sets programs (the first N - 1, as full paths), generator,
# parent (empty: /tmp), sizes (STADIFF_BENCH_SIZES or DEFAULT_SIZES),
# repeats (STADIFF_BENCH_REPEATS, default 3) and pin (taskset and the
# processor STADIFF_BENCH_CPU; empty without it).
bench_arguments() {
    local usage=$1 n=$2 default_sizes=$3 i
    shift 3
    if [[ $# -lt $n || $# -gt $((n + 1)) ]]; then
        echo "usage: $0 $usage" >&2
        exit 2
    fi
    programs=()
    for ((i = 1; i < n; ++i)); do programs+=("$(realpath "${!i}")"); done
    generator=$(realpath "${!n}")
    i=$((n + 1))
    parent=${!i:-}
    read -r -a sizes <<<"${STADIFF_BENCH_SIZES:-$default_sizes}"
    repeats=${STADIFF_BENCH_REPEATS:-3}
    pin=()
    if [[ -n ${STADIFF_BENCH_CPU:-} ]]; then pin=(taskset -c "$STADIFF_BENCH_CPU"); fi
}

# bench_folder WORK_PREFIX [PARENT_DIR]: sets work to a fresh folder under
# the parent (default /tmp), removed at exit, and moves into it.
bench_folder() {
    work=$(mktemp -d "${2:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# check_bench_start "USAGE" WORK_PREFIX "$@": the start of a benchmark of
# stadiff-check alone: its arguments are stadiff-check, the station
# generator and perhaps a parent folder; sets check, generator, sizes
# (default 1000000), repeats and pin as bench_arguments does, and moves
# into a fresh work folder.
check_bench_start() {
    local usage=$1 prefix=$2
    shift 2
    bench_arguments "$usage" 2 1000000 "$@"
    check=${programs[0]}
    bench_folder "$prefix" "$parent"
}

# best_of NAME INPUT COMMAND...: runs the command `repeats` times, pinned,
# standard input from INPUT and standard output to out.txt, and sets
# best_wall and best_cpu (user + system), in seconds, and top_peak, in KB.
# Status 1 (a station beyond tolerance) counts as a complete run; a higher
# one ends the benchmark.
best_of() {
    local name=$1 input=$2
    shift 2
    local i wall user system peak cpu status
    best_wall="" best_cpu="" top_peak=0
    for ((i = 0; i < repeats; ++i)); do
        status=0
        "${pin[@]}" /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" <"$input" >out.txt 2>err.txt || status=$?
        if ((status > 1)); then
            echo "$name ended with status $status: $(head -c 300 err.txt)" >&2
            exit 1
        fi
        read -r wall user system peak < <(tail -n 1 time.txt)  # after any "exited with" line
        cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
        if [[ -z $best_wall ]] || awk -v a="$wall" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$wall; fi
        if [[ -z $best_cpu ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$cpu; fi
        if ((peak > top_peak)); then top_peak=$peak; fi
    done
}

# bench_tool COMMAND PACKAGE: exits unless the command is installed.
bench_tool() {
    if ! command -v "$1" >/dev/null; then
        echo "$1 is not installed (Debian package $2)" >&2
        exit 2
    fi
}
