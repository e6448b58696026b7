# shellcheck shell=sh
# Sourced by the selftest checks, after shell/common.sh: a copy of
# selftest.exe in a folder of its own, holding what the case gives it, and a
# bounded run of it there.
#   selftest_folder DIR FILE...       makes DIR with copies of the files
#   run_selftest WINE DIR OUT ARG...  runs DIR's selftest.exe with the args in
#                                     the Wine session, its output in OUT; sets
#                                     $status and returns it (124: still
#                                     running at $bound s)
#   last_line FILE                    the file's last line, without a CR
bound=${bound:-60}

selftest_folder() {
    mkdir -p "$1"
    folder=$1
    shift
    for file in "$@"; do
        cp "$file" "$folder/"
    done
}

# A run that hangs fails its case within $bound s instead of holding the
# whole suite to its time-out.
run_selftest() {
    run_wine=$1
    folder=$2
    out=$3
    shift 3
    status=0
    (cd "$folder" && bounded "$bound" "selftest in $folder" "$run_wine" run ./selftest.exe "$@") </dev/null >"$out" 2>&1 ||
        status=$?
    return "$status"
}

last_line() {
    tail -n 1 "$1" | tr -d '\r'
}
