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
    if [[ $# -lt 3 || $# -gt 4 ]]; then
        echo "usage: $0 $usage" >&2
        exit 2
    fi
    first_program=$(realpath "$1")
    second_program=$(realpath "$2")
    generator=$(realpath "$3")
    read -r -a sizes <<<"${STADIFF_BENCH_SIZES:-$default_sizes}"
    read -r -a orders <<<"${STADIFF_BENCH_ORDERS:-same shuffled}"
    repeats=${STADIFF_BENCH_REPEATS:-3}
    pin=()
    if [[ -n ${STADIFF_BENCH_CPU:-} ]]; then pin=(taskset -c "$STADIFF_BENCH_CPU"); fi
    bench_folder "$prefix" "${4:-}"
    printf 'FIRST\nSECOND\nREPORT.TXT\n' >answers.txt
}

# bench_folder WORK_PREFIX [PARENT_DIR]: sets work to a fresh folder under
# the parent (default /tmp), removed at exit, and moves into it.
bench_folder() {
    work=$(mktemp -d "${2:-/tmp}/$1.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    cd "$work"
}

# bench_tool COMMAND PACKAGE: exits unless the command is installed.
bench_tool() {
    if ! command -v "$1" >/dev/null; then
        echo "$1 is not installed (Debian package $2)" >&2
        exit 2
    fi
}
