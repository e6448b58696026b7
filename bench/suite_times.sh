#!/bin/sh
# What ./dev test costs, beside an earlier commit's, measured side by side on
# this machine: each commit in a fresh clone of its own, then, taking turns,
# a fresh clone's ./dev test, a warm one (nothing changed) and a warm one on
# two cores (taskset -c 0,1); with --ci, .ci/run on a fresh clone too. Prints
# the best of RUNS for each, in seconds, and the ratio to the earlier commit.
#   bench/suite_times.sh [--runs RUNS] [--ci | --ci-only] [BASE [HEAD]]
# BASE defaults to 64151c1, HEAD to this folder's HEAD. Needs the packages
# ./dev test installs, and a machine left alone for the while. Each commit
# runs in the environment it is given: a locale set here would be a
# hostile one to a commit whose ./dev sets none.
set -u
runs=1
ci=""
while [ $# -gt 0 ]; do
    case "$1" in
    --runs)
        runs=${2:-}
        shift $(($# > 1 ? 2 : 1))
        ;;
    --ci) ci=yes; shift ;;
    --ci-only) ci=only; shift ;;
    -*) echo "usage: bench/suite_times.sh [--runs RUNS] [--ci | --ci-only] [BASE [HEAD]]" >&2; exit 2 ;;
    *) break ;;
    esac
done
case "$runs" in
'' | *[!0-9]* | 0) echo "bench: --runs takes a whole number from 1, not \"$runs\"" >&2; exit 2 ;;
esac
project=$(cd "$(dirname "$0")/.." && pwd)
base=$(git -C "$project" rev-parse --short "${1:-64151c1}") || exit 2
head=$(git -C "$project" rev-parse --short "${2:-HEAD}") || exit 2
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-times.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
# Each ./dev its own pool of builds and compiler cache, as on a machine of
# its own.
unset DEV_BUILD_POOL DEV_COMPILER_CACHE

# fresh_clone COMMIT FOLDER: FOLDER made anew, a clone at COMMIT.
fresh_clone() {
    rm -rf "$2"
    git clone -q "$project" "$2" && git -C "$2" checkout -q "$1"
}

# timed LOG COMMAND...: the seconds COMMAND took; fails, with the end of its
# log, if it failed.
timed() {
    log=$1
    shift
    started=$(date +%s)
    if ! "$@" >"$log" 2>&1 </dev/null; then
        echo "bench: FAILED: $* (the end of $log):" >&2
        tail -n 15 "$log" >&2
        return 1
    fi
    echo $(($(date +%s) - started))
}

# kept LOG FOLDER: a failed run's log and its parts' logs (FOLDER/build/
# test-*.log: what each failed check printed, which the next run in FOLDER
# writes over), kept past the bench's end, where it says.
kept() {
    keep=$(mktemp -d "${TMPDIR:-/tmp}/suite-times-failed.XXXXXX") || return 0
    cp "$1" "$keep/" 2>/dev/null
    cp "$2"/build/test-*.log "$keep/" 2>/dev/null
    echo "bench: that run's logs are kept in $keep" >&2
}
# measure KIND COMMIT RUN: one run of KIND for COMMIT, its seconds.
measure() {
    folder=$work/$2
    [ "$1" != ci ] || folder=$work/ci-$2
    log=$work/$1-$2-$3.log
    case "$1" in
    fresh | ci) fresh_clone "$2" "$folder" || return 1 ;;
    esac
    case "$1" in
    fresh | warm) set -- ./dev test ;;
    two-cores) set -- taskset -c 0,1 ./dev test ;;
    ci) set -- .ci/run ;;
    esac
    timed "$log" env -C "$folder" "$@" || { kept "$log" "$folder"; return 1; }
}

case "$ci" in
only) kinds=ci ;;
yes) kinds="fresh warm two-cores ci" ;;
*) kinds="fresh warm two-cores" ;;
esac
echo "bench: ./dev test of $base and $head, best of $runs, taking turns ($kinds)"
for kind in $kinds; do
    for commit in $base $head; do
        : >"$work/best-$kind-$commit"
    done
    run=1
    while [ "$run" -le "$runs" ]; do
        for commit in $base $head; do
            # A failed run is said and left out of the best; the next goes on.
            if seconds=$(measure "$kind" "$commit" "$run"); then
                echo "bench: $kind, $commit, run $run: $seconds s"
                echo "$seconds" >>"$work/best-$kind-$commit"
            fi
        done
        run=$((run + 1))
    done
done

best() { sort -n "$work/best-$1-$2" | head -n 1 | grep . || echo failed; }
echo
printf '%-12s %8s %8s %8s\n' "" "$base" "$head" "ratio"
for kind in $kinds; do
    was=$(best "$kind" "$base")
    now=$(best "$kind" "$head")
    ratio=-
    [ "$was" = failed ] || [ "$now" = failed ] || ratio=$(LC_ALL=C awk -v a="$now" -v b="$was" 'BEGIN { printf "%.2f", a / b }')
    printf '%-12s %7s s %7s s %8s\n' "$kind" "$was" "$now" "$ratio"
done
