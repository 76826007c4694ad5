#!/usr/bin/env bash
# Tests the packages in build-package/ (tools/package.sh) as a user gets them,
# without touching what is installed on the system.
# The Debian package: lintian finds no error and no lack of hardening in it,
# its description tells what each program does; installed with dpkg -i in
# a mount namespace of its own, where overlays take every change to /etc,
# /usr and /var, /usr/bin/stadiff and /usr/bin/stadiff-check give the
# expected reports on a copy of the installed examples, man finds the page of
# every program, each program tells its version, and dpkg -r removes it all
# again; the system's own dpkg database and /usr/bin are left as they were.
# Where no such namespace can be had the package is not installed, and that
# part is skipped. The Windows zip: its programs are stripped, every text file
# in it has CR LF line ends, its README.txt is the one for Windows users, it
# holds both programs and their manual pages as text, and under wine both
# programs give the expected reports on the zip's examples.
# Installs what is missing: lintian, man-db, unzip, and wine when a zip is there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
packages=$root/build-package
version=$(sed -n 's/^project(stadiff VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$(ls "$packages"/stadiff_"$version"_*.deb)
zip=$packages/stadiff-$version-win32.zip
[[ -f $zip ]] || zip=""

# shellcheck source=tools/outcomes.sh
source "$root/tools/outcomes.sh"

work=${STADIFF_PACKAGES_WORK:-}
if [[ -z $work ]]; then
    # shellcheck source=tools/apt_install.sh
    source "$root/tools/apt_install.sh"
    missing=()
    command -v lintian >/dev/null || missing+=(lintian)
    command -v man >/dev/null || missing+=(man-db)
    command -v unzip >/dev/null || missing+=(unzip)
    if [[ ${#missing[@]} -gt 0 ]]; then apt_install "${missing[@]}"; fi
    # The Windows build's script knows how wine is installed.
    if [[ -n $zip ]] && ! command -v wine >/dev/null; then "$root/tools/build_windows.sh" --with-wine >/dev/null; fi

    work=$(mktemp -d /tmp/stadiff-packages.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # The rest runs again in a mount namespace of its own, removed with it
    # when it ends. A user who is not root gets one with a user namespace,
    # where the system allows that.
    as_root=()
    [[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
    if unshare "${as_root[@]}" --mount true 2>/dev/null; then
        status=0
        STADIFF_PACKAGES_WORK=$work unshare "${as_root[@]}" --mount --propagation private "$0" "$@" ||
            status=$?
        exit "$status"
    fi
fi

finish() {
    if [[ -n $zip ]]; then WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true; fi
}
trap finish EXIT

# In the namespace: the system's folders that an install writes to, each
# under an overlay whose changes go to a file system in memory. The system's
# own stay visible under $work/layers/system.
private_root() {
    local layers=$work/layers dir
    [[ -n ${STADIFF_PACKAGES_WORK:-} ]] || return 1
    mkdir "$layers"
    mount -t tmpfs tmpfs "$layers" 2>/dev/null || return 1
    for dir in etc usr var; do
        mkdir -p "$layers/system/$dir" "$layers/$dir-changes" "$layers/$dir-work"
        mount --bind "/$dir" "$layers/system/$dir" 2>/dev/null || return 1
        mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$layers/$dir-changes,workdir=$layers/$dir-work" \
            "/$dir" 2>/dev/null || return 1
    done
}

# What the system's own dpkg database and program folder hold of stadiff.
system_state() {
    local system=$work/layers/system
    sha256sum "$system/var/lib/dpkg/status"
    ls -l --time-style=full-iso "$system"/usr/bin/stadiff* "$system"/var/lib/dpkg/info/stadiff.* 2>&1 || true
}

# crlf_text FILE: every line of the file, the last one too, ends in CR LF.
crlf_text() {
    ! grep -q -e $'[^\r]$' -e '^$' "$1" && [[ $(tail -c 1 "$1" | od -An -tx1) == ' 0a' ]]
}

# dpkg ARGS, its output shown only when it fails.
dpkg_quiet() {
    dpkg "$@" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; return 1; }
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

# check_examples NAME FOLDER COMMAND...: stadiff-check with 1 cm tolerances on
# the examples in FOLDER gives status 1 and the expected report, and so does
# its analysis of the resurvey. The report
# has LF line ends on every system; the zip's copy of it has CR LF.
check_examples() {
    local name=$1 folder=$2
    shift 2
    local status=0 why=""
    (cd "$folder" && timeout -k 5 60 "$@" -t 0.01 SITE1 SITE2 >"$work/$name.out" 2>"$work/$name.err") ||
        status=$?
    [[ $status == 1 ]] || why+=" status $status;"
    [[ -s $work/$name.err ]] && why+=" standard error: $(head -c 200 "$work/$name.err");"
    cmp -s <(tr -d '\r' <"$folder/expected_check_report.txt") "$work/$name.out" ||
        why+=" the report differs from expected_check_report.txt;"
    # The resurvey: a fit, pairs by position and significance.
    status=0
    (cd "$folder" && timeout -k 5 60 "$@" --fit helmert --match-radius 0.5 --sigma 0.003 -t 0.01 DEPOT1 DEPOT2 \
        >"$work/$name.fit.out" 2>"$work/$name.fit.err") || status=$?
    [[ $status == 1 ]] || why+=" resurvey status $status;"
    cmp -s <(tr -d '\r' <"$folder/expected_fit_report.txt") "$work/$name.fit.out" ||
        why+=" the report differs from expected_fit_report.txt;"
    outcome "$name" "$why"
}

# installed_package: the package installed with dpkg -i, used and removed
# again, all in the overlays.
installed_package() {
    local before why="" programs name page program
    before=$(system_state)
    if ! dpkg_quiet --install "$deb"; then
        outcome installed " dpkg --install failed"
        return
    fi
    programs=$(dpkg -L stadiff | grep '^/usr/bin/.')
    why=""
    [[ $(system_state) == "$before" ]] || why=" the install reached the system's dpkg database or /usr/bin"
    outcome installed_privately "$why"

    mkdir "$work/examples"
    cp /usr/share/doc/stadiff/examples/* "$work/examples/"
    run_examples installed_examples "$work/examples" /usr/bin/stadiff
    check_examples installed_check_examples "$work/examples" /usr/bin/stadiff-check

    # Container images often keep dpkg from installing any manual page.
    local man_excluded=no
    grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/ && man_excluded=yes
    for program in $programs; do
        name=$(basename "$program")
        why=""
        if [[ $man_excluded == yes ]]; then
            skip "man $name" "dpkg is set here to leave out manual pages"
        elif ! page=$(man -w "$name" 2>/dev/null); then
            why=" man finds no page"
        elif [[ $page != /usr/share/man/man1/$name.1.gz ]]; then
            why=" man finds $page"
        elif ! man -P cat "$name" 2>/dev/null | grep -qF "$version"; then
            why=" the page names no version $version"
        fi
        "$program" --version 2>/dev/null | grep -qF "$version" || why+=" --version does not tell $version"
        outcome "installed_$name" "$why"
    done

    why=""
    dpkg_quiet --remove stadiff || why=" dpkg --remove failed;"
    for program in $programs; do [[ -e $program ]] && why+=" $program is left"; done
    outcome removed "$why"

    why=""
    [[ $(system_state) == "$before" ]] || why=" the system's dpkg database or /usr/bin changed"
    outcome system_untouched_after_removal "$why"
}

# --- the Debian package ----------------------------------------------------------

lintian -I --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.log" || true
if [[ -s $work/lintian.log ]]; then sed 's/^/  lintian: /' "$work/lintian.log"; else echo "  lintian: no tags"; fi
why=""
grep -q '^E: ' "$work/lintian.log" && why+=" errors;"
grep -q ' hardening-' "$work/lintian.log" && why+=" the programs lack hardening;"
outcome lintian "$why"

why=""
description=$(dpkg-deb -f "$deb" Description)
for program in stadiff stadiff-check; do
    grep -q "^ $program " <<<"$description" || why+=" it does not say what $program does;"
done
outcome description "$why"

if private_root; then
    installed_package
else
    skip installed "no private mount namespace with overlays here: the package is not installed, so that nothing installed on this system is touched"
fi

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
    # Every file but the programs is text for Notepad: every line ends in CR LF.
    while IFS= read -r -d '' file; do
        [[ $file == *.exe ]] || crlf_text "$file" || why+=" ${file#"$top"/} has a line end that is not CR LF"
    done < <(find "$top" -type f -print0)
    cmp -s <(tr -d '\r' <"$top/README.txt") "$root/doc/README-windows.txt" ||
        why+=" README.txt is not doc/README-windows.txt"
    outcome zip_contents "$why"

    export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
    unset DISPLAY
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    run_examples zip_examples "$top/examples" wine "$top/stadiff.exe"
    check_examples zip_check_examples "$top/examples" wine "$top/stadiff-check.exe"
fi

outcomes packages
