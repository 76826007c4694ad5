#!/usr/bin/env bash
# Tests the Windows program under wine. Builds stadiff.exe (tools/build_windows.sh,
# which installs the cross compiler and wine when missing) and the Linux program
# as the reference, runs both on the same inputs in fresh folders and compares
# standard output, standard error, exit status and every file left behind, byte
# for byte; then the cases only Windows has: the command line handed over as one
# string, names under another letter case or path, device names in file names;
# the arithmetic traps, and the real field and platform unit tests built for
# Windows (tests/windows). Every run has a timeout and its standard input from a file
# or a pipe. Each check and each GoogleTest test counts once in the closing line;
# a test that skips itself under wine (it needs a terminal, say) counts as skipped.
#
# Usage: tools/test_windows.sh
#   STADIFF_REFERENCE=<Linux stadiff>  use this reference instead of building one
#   STADIFF_E2E_TESTS=<e2e_tests>      also run these end-to-end tests against
#                                      stadiff.exe under wine (STADIFF_COMMAND)
#   STADIFF_E2E_FILTER=<gtest filter>  the ones of them to run (default all but
#                                      the harness's own tests)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$root/build-win
started=$SECONDS

"$root/tools/build_windows.sh" --with-wine --with-tests "$build_dir"
exe=$build_dir/stadiff.exe
reference=${STADIFF_REFERENCE:-}
check_reference=${STADIFF_CHECK_REFERENCE:-}
if [[ -z $reference || -z $check_reference ]]; then
    cmake -S "$root" -B "$build_dir/linux-ref" -DCMAKE_BUILD_TYPE=Release -DSTADIFF_TESTS=OFF \
        >/dev/null
    cmake --build "$build_dir/linux-ref" --target stadiff stadiff-check -j "$(nproc)" >/dev/null
    reference=${reference:-$build_dir/linux-ref/stadiff}
    check_reference=${check_reference:-$build_dir/linux-ref/stadiff-check}
fi
built=$SECONDS

# --- wine ----------------------------------------------------------------------

work=$(mktemp -d /tmp/stadiff-win.XXXXXX)
export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No debugger, .NET or HTML engine: a crash must not write into the output.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
unset DISPLAY

server_pid=""
finish() {
    wineserver -k 2>/dev/null || true
    if [[ -n $server_pid ]]; then wait "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

timeout 300 wineboot -i </dev/null >/dev/null 2>&1
# Once the prefix's first server has ended and saved it, a copy of it serves
# the runs in a mount namespace of their own (a server outside would not see
# the mounts there).
timeout 60 wineserver -w
cp -a "$WINEPREFIX" "$work/prefix-namespace"
# One server for all other runs; each then starts in well under a second.
wineserver -f -p </dev/null >/dev/null 2>&1 &
server_pid=$!
prepared=$SECONDS

# The programs of tests/windows: one starts a program with a command line
# given exactly, the other runs the record layer into each arithmetic trap.
launch=$build_dir/tests/windows/launch.exe
trap_program=$build_dir/tests/windows/trap_program.exe

# The program again in a folder with blanks, as it is often installed.
mkdir "$work/bin dir"
cp "$exe" "$work/bin dir/stadiff.exe"
windows_path() { local p=$1; echo "Z:${p//\//\\}"; }
installed=$(windows_path "$work/bin dir/stadiff.exe")

# --- inputs --------------------------------------------------------------------

data=$work/data
mkdir "$data"
# Two small sites with LF and CR LF line ends: a missing value, a type 3
# record, a faulty record, a station without coordinates, a station of the
# second site that the first lacks, a name used twice.
printf '%s\n' '   1 STA1' '   2  1000.1234    2000.5678    300.0001' \
    '   1 STA2' '   3 note' '   2  1500.0000    2500.0000    350.5000' \
    '   1 LONE' '   1 STA3' '   2  x1700.000    2700.0000' \
    '   2  1700.0000    2700.0000     -1.0000' \
    '   1 STA1' '   2  9.0 9.0 9.0' >"$data/SITE1.XYZ"
printf '%s\r\n' '   1 STA2' '   2  1500.0100    2499.9900    350.0000' \
    '   1 STA1' '   2  1000.0000    2000.0000      0.0000' \
    '   1 NEW' '   2  1.0 2.0 3.0' '   1 STA3' '   2  1.7E3    2700.00005   12.5' \
    >"$data/SITE2.XYZ"
# Two larger sites: many blocks of the file buffer, records that span them.
awk 'BEGIN { for (i = 1; i <= 4000; i++) {
        printf "   1 P%05d\r\n   2 %14.4f%13.4f%11.4f\r\n", i, 1000 + i / 7, 2000 + i / 3, 100 + i % 50
        if (i % 97 == 0) printf "   3 remark %d\r\n", i } }' >"$data/BIG1.XYZ"
awk 'BEGIN { for (i = 4000; i >= 1; i -= 3) {
        printf "   1 P%05d\n   2 %14.4f%13.4f%11.4f\n", i, 1000.01 + i / 7, 1999.99 + i / 3, (i % 11) * 3 } }' \
    >"$data/BIG2.XYZ"

# --- cases ---------------------------------------------------------------------

# shellcheck source=tools/outcomes.sh
source "$root/tools/outcomes.sh"
input="file"

# What a case finds in its folder besides the sites.
no_setup() { :; }
old_report() { head -c 5000 BIG1.XYZ >out.txt; }
report_folder() { mkdir repdir; }
sub_folder() { mkdir "sub dir"; }
example_files() { cp "$root"/examples/* .; }
# A site below the height datum, a file without stations and a folder.
low_site() {
    printf '   1 P1\r\n   2     1000.0000    2000.0000    -5.0000\r\n' >LOW1.XYZ
    printf '   1 P1\r\n   2     1000.0000    2000.0000    -5.1000\r\n' >LOW2.XYZ
    : >EMPTY.XYZ
    mkdir DIR
}
device_like_files() { cp SITE1.XYZ LPT1.XYZ; cp SITE2.XYZ ERR.XYZ; cp SITE1.XYZ USER.XYZ; cp SITE2.XYZ LINE.XYZ; }

# run_linux DIR ARGS...: the reference run, in DIR, on DIR.in.
run_linux() {
    local dir=$1
    shift
    local status=0
    (cd "$dir" && timeout -k 5 30 "$reference" "$@" <"$dir.in" >"$dir.out" 2>"$dir.err") || status=$?
    echo "$status" >"$dir.status"
}

# run_windows DIR COMMAND_LINE ARGS...: under wine, with wine's command line
# from ARGS when COMMAND_LINE is empty, else with COMMAND_LINE exactly.
run_windows() {
    local dir=$1 line=$2
    shift 2
    local command=(wine "$exe" "$@")
    if [[ -n $line ]]; then
        command=(env LAUNCH_PROGRAM="$installed" LAUNCH_COMMAND_LINE="$line" wine "$launch")
    fi
    local status=0
    if [[ $input == pipe ]]; then
        # shellcheck disable=SC2002 # standard input is to be a pipe here
        (cd "$dir" && cat "$dir.in" | timeout -k 5 60 "${command[@]}" >"$dir.out" 2>"$dir.err") ||
            status=$?
    else
        (cd "$dir" && timeout -k 5 60 "${command[@]}" <"$dir.in" >"$dir.out" 2>"$dir.err") ||
            status=$?
    fi
    echo "$status" >"$dir.status"
}

# answers FORMAT FILE: the answers are a printf format, or @path for a file.
answers() {
    if [[ $1 == @* ]]; then
        cp "${1#@}" "$2"
    else
        # shellcheck disable=SC2059
        printf "$1" >"$2"
    fi
}

# check NAME SETUP WINDOWS_ANSWERS LINUX_ANSWERS COMMAND_LINE [LINUX ARGS...]
# LINUX_ANSWERS "=" means the same answers as for Windows.
# With an empty COMMAND_LINE the Windows run gets the Linux arguments.
check() {
    local name=$1 setup=$2 windows_answers=$3 linux_answers=$4 line=$5
    shift 5
    [[ $linux_answers == "=" ]] && linux_answers=$windows_answers
    local base=$work/cases/$name
    mkdir -p "$base/linux" "$base/windows"
    local side
    for side in linux windows; do
        cp "$data"/* "$base/$side/"
        (cd "$base/$side" && $setup)
    done
    answers "$linux_answers" "$base/linux.in"
    answers "$windows_answers" "$base/windows.in"
    run_linux "$base/linux" "$@"
    run_windows "$base/windows" "$line" "$@"
    compare "$name"
}

# compare NAME: the Linux and the Windows run of the case left the same.
compare() {
    local name=$1
    local base=$work/cases/$name
    local why=""
    cmp -s "$base/linux.status" "$base/windows.status" ||
        why+=" status $(cat "$base/linux.status") vs $(cat "$base/windows.status");"
    cmp -s "$base/linux.out" "$base/windows.out" || why+=" standard output differs;"
    cmp -s "$base/linux.err" "$base/windows.err" || why+=" standard error differs;"
    diff -r -q "$base/linux" "$base/windows" >"$base.files" 2>&1 || why+=" files differ: $(tr '\n' ' ' <"$base.files");"
    outcome "$name" "$why"
}

# Runs on both platforms alike.
same() { local name=$1 setup=$2 answers=$3; shift 3; check "$name" "$setup" "$answers" = "" "$@"; }

same complete no_setup 'SITE1\nSITE2\nout.txt\n'
same help no_setup 'SITE1\nSITE2\nout.txt\n' --help
same version no_setup '' --version
same big_sites no_setup 'BIG1\nBIG2\nout.txt\n'
same crlf_answers no_setup 'SITE1\r\nSITE2\r\nout.txt\r\n'
input="pipe"
same piped_input no_setup 'BIG1\nSITE2\nout.txt\n'
input="file"
same empty_input no_setup ''
same end_at_report_prompt no_setup 'SITE1\nSITE2\n'
same retries no_setup '\nMISSING\nSITE1\nSITE1\n  SITE2  \nout.txt\n'
same report_names_a_site no_setup 'SITE1\nSITE2\nSITE2.XYZ\nout.txt\n'
same old_report_cut old_report 'SITE1\nSITE2\nout.txt\n'
same report_folder report_folder 'SITE1\nSITE2\nrepdir\nout.txt\n'
same report_nul no_setup 'SITE1\nSITE2\nNUL\n'
same report_nul_extension no_setup 'SITE1\nSITE2\nnul.txt\n'
same report_con no_setup 'SITE1\nSITE2\ncon\n'
same report_user no_setup 'SITE1\nSITE2\nUSER\n'
same report_err no_setup 'SITE1\nSITE2\nERR\n'
same first_nul no_setup 'NUL\nSITE2\nout.txt\n'
same second_con no_setup 'SITE1\nCON\nout.txt\n   1 STA1\n   2  1.0 2.0 3.0\n   1 STA2\n   1 X\n'
same device_like_files device_like_files 'LPT1\nERR\nout.txt\n'
same more_device_like_files device_like_files 'USER\nLINE\nlpt2.txt\n'
same blank_name_argument no_setup 'SITE1\nSITE2\n\n' rep.txt
same blank_name_prompt no_setup 'SITE1\nSITE2\n\n\n  \nrep.txt\n'
same blank_name_end no_setup 'SITE1\nSITE2\n\n'
same ctrl_z_ends_input no_setup 'SITE1\nSITE2\n\032\nout.txt\n'
same long_name no_setup 'SITE1\nSITE2\nabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.txt\n'
if [[ -f $root/examples/answers.txt ]]; then
    same examples example_files "@$root/examples/answers.txt"
    if [[ -f $root/examples/expected_report.txt ]]; then
        report=$(sed -n '3{s/\r$//;s/^ *//;s/ *$//;p}' "$root/examples/answers.txt")
        why=""
        cmp -s "$root/examples/expected_report.txt" "$work/cases/examples/windows/$report" ||
            why=" $report differs from expected_report.txt"
        outcome examples_expected_report "$why"
    fi
fi

# The command line as one string, split by the program: a blank report name
# takes the next argument. A name Windows cannot open (it holds a double
# quote) stands where the Linux run has a name that is not found.
tab=$'\t'
check cmdline_quoted_program no_setup 'SITE1\nSITE2\n\n' = "\"$installed\" \"my report.txt\"" "my report.txt"
check cmdline_stretch sub_folder 'SITE1\nSITE2\n\n' = "stadiff.exe$tab\"sub dir\"\\rep.txt" "sub dir/rep.txt"
check cmdline_even_backslashes sub_folder 'SITE1\nSITE2\n\n' = 'stadiff "sub dir\\"rep.txt' "sub dir/rep.txt"
check cmdline_odd_backslashes no_setup 'SITE1\nSITE2\n\n\n' = 'stadiff a\\\"b.txt  "x y.txt"' missing/b.txt "x y.txt"
check cmdline_doubled_quote no_setup 'SITE1\nSITE2\n\n\n' = 'stadiff "a""b.txt c.txt' missing/x c.txt
check cmdline_empty_argument no_setup 'SITE1\nSITE2\n\nrep2.txt\n' = 'stadiff "" rep.txt' "" rep.txt
check cmdline_none no_setup 'SITE1\nSITE2\n\nrep.txt\n' = '"stadiff.exe"'

# One file under another letter case or another path is the file a unit
# already holds (the Linux run names it exactly); a name with a folder in
# front is a file, whatever Windows would take it for.
check case_second_site no_setup 'SITE1\nsite1\nSITE2\nout.txt\n' 'SITE1\nSITE1\nSITE2\nout.txt\n' ""
check case_report no_setup 'SITE1\nSITE2\nsite1.xyz\nout.txt\n' 'SITE1\nSITE2\nSITE1.XYZ\nout.txt\n' ""
check folder_then_device_name sub_folder 'SITE1\nSITE2\nsub dir\\nul.txt\n' 'SITE1\nSITE2\nsub dir/nul.txt\n' ""
check other_path_report no_setup 'SITE1\nSITE2\n.\\SITE2.XYZ\nout.txt\n' 'SITE1\nSITE2\n./SITE2.XYZ\nout.txt\n' ""

# --- missing standard handles ---------------------------------------------------

# missing_handle NAME WHICH AS ANSWERS: the standard handles WHICH (digits 0, 1,
# 2) are missing for the Windows program (NULL, or INVALID_HANDLE_VALUE when AS
# is "invalid") and closed for the Linux one. Each acts as the null device, and
# no file takes its place: both runs leave the same, an old report included.
missing_handle() {
    local name=$1 which=$2 as=$3 answers_format=$4
    local base=$work/cases/$name side closed="" status i
    for side in linux windows; do
        mkdir -p "$base/$side"
        cp "$data"/* "$base/$side/"
        printf 'old report\r\n' >"$base/$side/out.txt"
        answers "$answers_format" "$base/$side.in"
    done
    for ((i = 0; i < ${#which}; i++)); do closed+=" ${which:i:1}>&-"; done
    status=0
    (cd "$base/linux" && timeout -k 5 30 sh -c "exec \"\$0\"$closed" "$reference" \
        <"$base/linux.in" >"$base/linux.out" 2>"$base/linux.err") || status=$?
    echo "$status" >"$base/linux.status"
    status=0
    (cd "$base/windows" && LAUNCH_MISSING=$which LAUNCH_MISSING_AS=$as LAUNCH_PROGRAM="$installed" \
        LAUNCH_COMMAND_LINE=stadiff timeout -k 5 60 wine "$launch" \
        <"$base/windows.in" >"$base/windows.out" 2>"$base/windows.err") || status=$?
    echo "$status" >"$base/windows.status"
    compare "$name"
}

missing_handle missing_input 0 null 'SITE1\nSITE2\nout.txt\n'
missing_handle missing_output 1 null 'SITE1\nSITE2\nout.txt\n'
missing_handle missing_error 2 null 'SITE1\nSITE2\n'
missing_handle invalid_error 2 invalid 'SITE1\nSITE2\n'
missing_handle missing_all 012 null 'SITE1\nSITE2\nout.txt\n'

# --- a full device ---------------------------------------------------------------

# full_device NAME ANSWERS OUTPUT: the runs see "small", a 16 KiB file system
# mounted for them alone; standard output goes to OUTPUT, a path in the case's
# folder, or to the usual file when it is empty. What "small" holds after the
# run is kept as "saved" for the comparison.
full_device() {
    local name=$1 answers_format=$2 output=$3
    local base=$work/cases/$name
    local side
    for side in linux windows; do
        mkdir -p "$base/$side/small"
        cp "$data"/BIG*.XYZ "$base/$side/"
        answers "$answers_format" "$base/$side.in"
        local program="'$reference'"
        [[ $side == windows ]] && program="env WINEPREFIX='$work/prefix-namespace' wine '$exe'"
        local status=0
        (cd "$base/$side" && unshare -m sh -c "
            mount -t tmpfs -o size=16k tmpfs small 2>/dev/null || exit 99
            timeout -k 5 60 $program <'$base/$side.in' >'${output:-$base/$side.out}' 2>'$base/$side.err'
            echo \$? >'$base/$side.status'
            cp -R small saved") || status=$?
        if [[ $status != 0 ]]; then
            skip "$name" "no mount namespace with a small file system here"
            return
        fi
        [[ -n $output ]] && : >"$base/$side.out"
        rmdir "$base/$side/small"
    done
    compare "$name"
}

full_device report_on_full_device 'BIG1\nBIG2\nsmall/R.TXT\n' ""
full_device output_on_full_device 'BIG1\nBIG2\nR.TXT\n' small/out.txt

# --- arithmetic traps -------------------------------------------------------------

# trap_case KIND STATUS EXPECTED_ERROR: standard output stays empty.
trap_case() {
    local out=$work/trap_$1
    local status=0
    timeout -k 5 60 wine "$trap_program" "$1" </dev/null >"$out.out" 2>"$out.err" || status=$?
    local why=""
    [[ $status == "$2" ]] || why+=" status $status;"
    [[ -s $out.out ]] && why+=" standard output not empty;"
    # shellcheck disable=SC2059
    cmp -s <(printf "$3") "$out.err" || why+=" standard error: $(od -c "$out.err" | head -3 | tr '\n' ' ');"
    outcome "trap_$1" "$why"
}
trap_case invalid 1 '\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n'
trap_case unordered 1 '\r\nrun-time error M6101: MATH\r\n- floating-point error: invalid\r\n'
trap_case divide 1 '\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by zero\r\n'
trap_case overflow 1 '\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n'
trap_case underflow 0 ''

# --- stadiff-check ----------------------------------------------------------------

# The companion, run the same way: its report, CSV and plan view, its
# messages and exit statuses, and an output file replaced whole.
stadiff_reference=$reference stadiff_exe=$exe
reference=$check_reference exe=$build_dir/stadiff-check.exe
same check_report no_setup '' -t 0.01 SITE1 SITE2
same check_examples example_files '' --horizontal 0.005 --csv site.csv --svg site.svg --list SITE1 SITE2
same check_big_sites no_setup '' --vertical=0.02 --csv big.csv --svg big.svg BIG1.XYZ BIG2
same check_csv_to_output no_setup '' --csv - SITE1 SITE2
same check_replaced old_report '' --csv out.txt BIG1 BIG2
same check_console_input no_setup '   1 STA1\n   2  1.0 2.0 3.0\n   1 STA2\n   1 100\n' CON SITE2
same check_missing_file no_setup '' SITE1 MISSING
same check_bad_option no_setup '' -t -1 SITE1 SITE2
same check_help no_setup '' --help
same check_help_value no_setup '' --help=x
same check_below_datum low_site '' -t 0.05 LOW1 LOW2
same check_negative_elevations low_site '' --negative-elevations -t 0.05 --csv - LOW1 LOW2
same check_no_stations low_site '' LOW1 EMPTY
same check_folder low_site '' LOW1 DIR
same check_output_warning low_site '' --svg LOW2 LOW1 LOW2
# The analysis: fits of each model (the robust loop on tolerances and on
# 3 sigma0), named stable stations, pairs by position, significance and
# the bands: figures rounded alike although the x87 unit computes them.
resurvey() { cp "$root"/examples/* .; printf 'CP01\r\nCP02\r\nCP03\r\nCP05\r\nT01\r\n' >STABLE.TXT; }
same check_resurvey resurvey '' --fit helmert --match-radius 0.5 --sigma 0.003 -t 0.01 --csv fit.csv --svg fit.svg DEPOT1 DEPOT2
same check_similarity resurvey '' --fit similarity --match-radius 0.5,0.1 --sigma 0.005 --list -t 0.01 DEPOT1 DEPOT2
same check_rigid_stable resurvey '' --fit rigid --stable STABLE.TXT --csv - DEPOT1 DEPOT2
same check_shift_sites resurvey '' --fit shift --match-radius 0.3 --sigma 0.004,0.006 --list SITE1 SITE2
same check_loop_big no_setup '' --fit helmert --sigma 0.004 --horizontal 0.02 BIG1 BIG2
# A --stable file that cannot be read is named with each platform's own
# words for the reason; one with a name too long is trouble in the same words.
long_stable() { resurvey; printf 'CP01\r\nCP02LONGER\r\n' >STABLE.TXT; }
same check_fit_trouble long_stable '' --fit similarity --stable STABLE.TXT DEPOT1 DEPOT2
# Point files in, the fit written out and applied, the DXF plan, the report
# to a file: the same bytes in every file.
point_files() {
    resurvey
    printf '\xef\xbb\xbfPoint,Northing,Easting,Elevation,Code\r\n# detail\r\nK1,4203250.12,512400.55,105.812,KERB\r\n' >DETAIL1.csv
    printf '"MH7",4203301.007,512455.315,,"MANHOLE, COVER"\r\nbad line\r\n' >>DETAIL1.csv
    printf 'T01 512381.7945 4203369.7711 107.3823\nCP01\t512525.9827  4203211.1399 105.4454\n' >DEPOT.txt
    cat >fit.json <<'JSON'
{"format": "stadiff-check fit", "version": 1, "model": "helmert", "transformation": {
 "origin": [512510.9172, 4203211.1399, 104.9514],
 "shift": [0.1298726144252544, -0.07736678657523867, 0.030039999999997923],
 "matrix": [[1.382759821815491e-05, -9.61444167640087e-05, 0], [9.61444167640087e-05, 1.382759821815491e-05, 0], [0, 0, 0]]}}
JSON
    sed 's/0.1298726144252544/1e400/' fit.json >overflow.json
}
same check_point_files point_files '' --columns PENZ --csv rows.csv --report report.txt DEPOT1 DEPOT.txt
same check_bad_line point_files '' DEPOT1 DETAIL1.csv
same check_skipped_line point_files '' --skip-bad-lines --csv - DEPOT1 DETAIL1.csv
same check_fit_files point_files '' --fit helmert -t 0.01 --sigma 0.003 --transformed T.XYZ --parameters fit2.json --dxf fit.dxf DEPOT1 DEPOT2
same check_similarity_files point_files '' --fit similarity --stable STABLE.TXT --transformed T.csv --parameters fit2.json DEPOT1 DEPOT2
same check_apply_points point_files '' --apply fit.json --skip-bad-lines DETAIL1.csv DETAIL2.csv
same check_apply_records point_files '' --apply fit.json DEPOT1 DEPOT1T.XYZ
same check_apply_refused point_files '' --apply fit.json DEPOT1.XYZ fit.json
same check_apply_overflow point_files '' --apply overflow.json DEPOT1.XYZ out.XYZ
reference=$stadiff_reference exe=$stadiff_exe

# --- the unit tests built for Windows -------------------------------------------

# The 32-bit program edits and converts reals on the x87 unit, not with the
# Linux build's code: the unit tests of both, with their exact references,
# run as a Windows program; and the Win32 layer keeps the platform's file
# contract.
for tests in real_field_tests platform_tests; do
    log=$work/$tests.log
    status=0
    (cd "$work" && timeout -k 10 600 wine "$build_dir/tests/windows/$tests.exe" </dev/null \
        >"$log" 2>&1) || { status=$?; tail -n 40 "$log"; }
    echo "$tests: $(grep -E '^\[  (PASSED|FAILED|SKIPPED)  \]' "$log" | tr '\n' ' ')"
    gtest_outcomes "$tests" "$log" "$status"
done

# --- the end-to-end tests --------------------------------------------------------

if [[ -n ${STADIFF_E2E_TESTS:-} ]]; then
    # The tests start the program with PATH alone in its environment: the
    # wrapper brings the prefix and the settings of this script along.
    wrapper=$work/stadiff-under-wine
    cat >"$wrapper" <<EOF
#!/bin/sh
export WINEPREFIX='$WINEPREFIX' WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='$WINEDLLOVERRIDES'
exec wine '$exe' "\$@"
EOF
    chmod +x "$wrapper"
    # Each test counts, and one that skips itself under the emulator counts as skipped.
    log=$work/end_to_end_tests.log
    status=0
    (cd "$work" && STADIFF_COMMAND=$wrapper timeout -k 10 1200 "$STADIFF_E2E_TESTS" \
        --gtest_filter="${STADIFF_E2E_FILTER:--Harness.*}" </dev/null) 2>&1 | tee "$log" || status=$?
    gtest_outcomes end_to_end_tests "$log" "$status"
fi

echo "times: build $((built - started)) s, wine prefix $((prepared - built)) s, runs $((SECONDS - prepared)) s"
outcomes windows
