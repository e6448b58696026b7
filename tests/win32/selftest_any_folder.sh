#!/bin/sh
# selftest works in a folder of any name, with a temporary folder of any
# name: both here hold spaces and letters outside the ANSI code page. The
# whole suite but the sweep of every code runs there against the DLL of that
# folder, and leaves nothing behind in either. The sweep reads no path; it
# runs on its own in plugin_sweep_*, and in the unpacked release's whole run.
#   selftest_any_folder.sh WINE SELFTEST_EXE PLAYER_EXE PLUGIN_DLL
set -u
# shellcheck source=shell/library.sh
. "$(dirname "$0")/../../shell/library.sh"
# shellcheck source=tests/win32/selftest_library.sh
. "$(dirname "$0")/selftest_library.sh"
wine=$1
selftest=$2
player=$3
plugin=$4
name=$(basename "$plugin")
make_work
folder="$work/Загрузки 下载"
temp="$work/Временные файлы 临时"
mkdir "$temp"
selftest_folder "$folder" "$selftest" "$player" "$plugin"
# The same folders as Windows paths, on Wine's drive for the root.
windows_folder=$(windows_path "$folder")
windows_temp=$(windows_path "$temp")

# The temporary folder is set for selftest alone, through cmd: Wine takes
# TEMP and TMP from the prefix, not from the Unix environment. No quotes in
# the command: Wine would pass them on escaped, which cmd does not read.
status=0
(cd "$folder" && bounded "$bound" "selftest in $folder" "$wine" run cmd /c \
    "set TMP=$windows_temp&& set TEMP=$windows_temp&& selftest.exe --part=-EveryState/*") </dev/null >"$work/out" 2>&1 || status=$?
files_in() {
    find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '
}
left_here=$(files_in "$folder")
expected_here=$(for file in "$selftest" "$player" "$plugin"; do basename "$file"; done | LC_ALL=C sort | tr '\n' ' ')
# A part run that passed exits 4.
if [ "$status" -ne 4 ]; then
    grep -E 'FAILED|Failure|selftest:|passed' "$work/out" | head -n 12 >"$work/why"
    fail "selftest in \"$folder\": exit status $status (124: still running after $bound s)" "$work/why"
elif ! last_line "$work/out" | grep -qx '[1-9][0-9]* passed, 0 failed; a part run: .*'; then
    fail "selftest in \"$folder\": it did not end with its summary" "$work/out"
elif ! tr -d '\r' <"$work/out" | grep -qxF "plug-in: $windows_folder\\$name"; then
    grep -F 'plug-in:' "$work/out" >"$work/why"
    fail "selftest in \"$folder\": it does not name the DLL of that folder as the one it tested" "$work/why"
elif [ "$left_here" != "$expected_here" ] || [ -n "$(files_in "$temp")" ]; then
    fail "selftest in \"$folder\" left files behind: here $left_here; in the temporary folder $(files_in "$temp")"
else
    ok "selftest in \"$folder\", temporary files in \"$temp\": $(last_line "$work/out")"
fi
finish
