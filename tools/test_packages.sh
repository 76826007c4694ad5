#!/usr/bin/env bash
# Tests the packages in build-package/ (tools/package.sh) as a user gets them.
# The Debian package: lintian finds no error in it; installed with dpkg -i,
# /usr/bin/stadiff and /usr/bin/stadiff-check give the expected reports on a
# copy of the installed examples, man finds the page of every program, each
# other program tells its version; then the package is removed again. The
# Windows zip: its programs are stripped, its README.txt has CR LF line ends,
# it holds both programs and their manual pages as text, and under wine both
# programs give the expected reports on the zip's examples.
# Installs what is missing: lintian, man-db, unzip, and wine when a zip is there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
packages=$root/build-package
version=$(sed -n 's/^project(stadiff VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$(ls "$packages"/stadiff_"$version"_*.deb)
zip=$packages/stadiff-$version-win32.zip
[[ -f $zip ]] || zip=""

# shellcheck source=tools/apt_install.sh
source "$root/tools/apt_install.sh"
# shellcheck source=tools/outcomes.sh
source "$root/tools/outcomes.sh"
missing=()
command -v lintian >/dev/null || missing+=(lintian)
command -v man >/dev/null || missing+=(man-db)
command -v unzip >/dev/null || missing+=(unzip)
if [[ ${#missing[@]} -gt 0 ]]; then apt_install "${missing[@]}"; fi
# The Windows build's script knows how wine is installed.
if [[ -n $zip ]] && ! command -v wine >/dev/null; then "$root/tools/build_windows.sh" --with-wine >/dev/null; fi

work=$(mktemp -d /tmp/stadiff-packages.XXXXXX)
installed=no
finish() {
    if [[ $installed == yes ]]; then dpkg_waiting --remove stadiff >/dev/null; fi
    if [[ -n $zip ]]; then WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; fi
    rm -rf "$work"
}
trap finish EXIT

# dpkg ARGS, waiting while another install holds dpkg's lock.
dpkg_waiting() {
    local tries=0 log=$work/dpkg.log
    until $sudo dpkg "$@" >"$log" 2>&1; do
        if ! grep -q 'lock' "$log" || [[ $tries -ge 180 ]]; then
            cat "$log" >&2
            return 1
        fi
        tries=$((tries + 1))
        sleep 5
    done
    cat "$log"
}

# run_examples NAME FOLDER COMMAND...: the examples' answers in FOLDER give
# status 0 and the expected report.
run_examples() {
    local name=$1 folder=$2
    shift 2
    local report status=0 why=""
    report=$(sed -n '3{s/\r$//;p}' "$folder/answers.txt")
    (cd "$folder" && timeout -k 5 60 "$@" <answers.txt >"$work/$name.out" 2>"$work/$name.err") ||
        status=$?
    [[ $status == 0 ]] || why+=" status $status;"
    [[ -s $work/$name.err ]] && why+=" standard error: $(head -c 200 "$work/$name.err");"
    cmp -s "$folder/expected_report.txt" "$folder/$report" || why+=" $report differs from expected_report.txt;"
    outcome "$name" "$why"
}

# --- the Debian package ----------------------------------------------------------

lintian "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.log" || true
if [[ -s $work/lintian.log ]]; then sed 's/^/  lintian: /' "$work/lintian.log"; else echo "  lintian: no tags"; fi
why=""
grep -q '^E: ' "$work/lintian.log" && why=" errors"
outcome lintian "$why"

dpkg_waiting --install "$deb" >/dev/null
installed=yes
programs=$(dpkg -L stadiff | grep '^/usr/bin/.')

mkdir "$work/examples"
cp /usr/share/doc/stadiff/examples/* "$work/examples/"
run_examples installed_examples "$work/examples" /usr/bin/stadiff

# check_examples NAME FOLDER COMMAND...: stadiff-check with 1 cm tolerances on
# the examples in FOLDER gives status 1 and the expected report.
check_examples() {
    local name=$1 folder=$2
    shift 2
    local status=0 why=""
    (cd "$folder" && timeout -k 5 60 "$@" -t 0.01 SITE1 SITE2 >"$work/$name.out" 2>"$work/$name.err") ||
        status=$?
    [[ $status == 1 ]] || why+=" status $status;"
    [[ -s $work/$name.err ]] && why+=" standard error: $(head -c 200 "$work/$name.err");"
    cmp -s "$folder/expected_check_report.txt" "$work/$name.out" || why+=" the report differs from expected_check_report.txt;"
    outcome "$name" "$why"
}
check_examples installed_check_examples "$work/examples" /usr/bin/stadiff-check

# Container images often keep dpkg from installing any manual page.
man_excluded=no
grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/ && man_excluded=yes
for program in $programs; do
    name=$(basename "$program")
    why=""
    if [[ $man_excluded == yes ]]; then
        echo "SKIP man $name: dpkg is set here to leave out manual pages"
    elif ! page=$(man -w "$name" 2>/dev/null); then
        why=" man finds no page"
    elif [[ $page != /usr/share/man/man1/$name.1.gz ]]; then
        why=" man finds $page"
    elif ! man -P cat "$name" 2>/dev/null | grep -qF "$version"; then
        why=" the page names no version $version"
    fi
    if [[ $name != stadiff ]] && ! "$program" --version 2>/dev/null | grep -qF "$version"; then
        why+=" --version does not tell $version"
    fi
    outcome "installed_$name" "$why"
done

dpkg_waiting --remove stadiff >/dev/null
installed=no
why=""
for program in $programs; do [[ -e $program ]] && why+=" $program is left"; done
outcome removed "$why"

# --- the Windows zip ---------------------------------------------------------------

if [[ -n $zip ]]; then
    unzip -q "$zip" -d "$work/zip"
    top=$work/zip/stadiff-$version-win32
    why=""
    for exe in "$top"/*.exe; do
        i686-w64-mingw32-nm "$exe" 2>&1 | grep -q 'no symbols' || why+=" $(basename "$exe") is not stripped"
    done
    [[ -f $top/stadiff.exe ]] || why+=" no stadiff.exe"
    [[ -f $top/stadiff-check.exe ]] || why+=" no stadiff-check.exe"
    for page in stadiff stadiff-check; do
        grep -q "^$page - " <(tr -d '\r' <"$top/$page.txt" 2>/dev/null | sed -n '/^NAME/,/^SYNOPSIS/p' | sed 's/^ *//') ||
            why+=" no manual page $page.txt"
    done
    if [[ $(grep -c $'\r$' "$top/README.txt") != $(wc -l <"$top/README.txt") ]]; then
        why+=" README.txt has lines without CR LF"
    fi
    cmp -s <(tr -d '\r' <"$top/README.txt") "$root/README.md" || why+=" README.txt is not the README"
    outcome zip_contents "$why"

    export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
    unset DISPLAY
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    run_examples zip_examples "$top/examples" wine "$top/stadiff.exe"
    check_examples zip_check_examples "$top/examples" wine "$top/stadiff-check.exe"
fi

outcomes packages
