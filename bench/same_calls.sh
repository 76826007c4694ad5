#!/usr/bin/env bash
# Whether two stadiff programs (before and after a change) make the same
# run: on generated pairs in both orders, the same bytes on the console and
# in the report, and the same system calls in the same order with the same
# sizes, as strace shows them. Left out of the comparison: addresses (they
# move with the program's size and the loader's choices), the process
# number and the random bytes the C library asks for at start-up, and the
# padding strace puts before a result; nothing else. The runs are made
# without address randomisation.
#
#   same_calls.sh BEFORE AFTER GENERATE_STATIONS [PARENT_DIR]
#
# STADIFF_BENCH_SIZES (default 19000) and STADIFF_BENCH_ORDERS (default
# "same shuffled") choose the pairs. Exits 1 at the first difference, with
# its diff; the logs stay in STADIFF_CALLS_KEEP (a folder) when it is set.
set -euo pipefail

source "$(dirname "$0")/common.sh"
bench_tool strace strace
keep=${STADIFF_CALLS_KEEP:+$(realpath -m "$STADIFF_CALLS_KEEP")}
bench_start "BEFORE AFTER GENERATE_STATIONS [PARENT_DIR]" 19000 stadiff_same_calls "$@"
before=$first_program
after=$second_program

# traced NAME PROGRAM: the run of the program, copied to ./stadiff so that
# both runs start the same, with its console, report and calls kept as
# NAME.console, NAME.report and NAME.calls.
traced() {
    local name=$1
    cp "$2" stadiff
    setarch "$(uname -m)" -R strace -o "$name.raw" -s 64 ./stadiff <answers.txt >"$name.console"
    mv REPORT.TXT "$name.report"
    sed -E -e 's/0x[0-9a-f]+/ADDRESS/g' -e 's/^(set_tid_address\(ADDRESS\)) += [0-9]+$/\1 = PID/' \
        -e 's/^getrandom\("[^"]*"/getrandom("RANDOM"/' -e 's/ +(= [^=]*)$/ \1/' "$name.raw" >"$name.calls"
}

status=0
for n in "${sizes[@]}"; do
    for order in "${orders[@]}"; do
        "$generator" "$n" FIRST.XYZ SECOND.XYZ "$order"
        traced before "$before"
        traced after "$after"
        calls=$(wc -l <after.calls)
        writes=$(grep -c '^write(' after.calls || true)
        same=yes
        for part in console report calls; do
            if ! cmp -s "before.$part" "after.$part"; then
                same=no
                echo "$n stations, $order order: the $part differs" >&2
                diff "before.$part" "after.$part" | head -20 >&2 || true
            fi
        done
        printf '%9d %-8s %7d calls (%d writes), console %d bytes, report %d bytes: %s\n' "$n" "$order" \
            "$calls" "$writes" "$(stat -c %s after.console)" "$(stat -c %s after.report)" \
            "$([[ $same == yes ]] && echo identical || echo DIFFERENT)"
        if [[ -n $keep ]]; then
            mkdir -p "$keep"
            for f in before.calls after.calls; do cp "$f" "$keep/$n.$order.$f"; done
        fi
        [[ $same == yes ]] || status=1
    done
done
exit $status
