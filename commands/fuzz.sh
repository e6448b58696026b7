# Usage: ./dev fuzz [SECONDS]        each reader's fuzz target (script, player's log, module file) for SECONDS (180) under the sanitizers
# Packages: build fuzz
# Settings: FUZZ_WORKERS FUZZ_MAX_LEN
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh. Builds the fuzz preset (clang, libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs each target in
# turn, for SECONDS, in $FUZZ_WORKERS processes (half the cores) sharing one
# corpus, on inputs of at most $FUZZ_MAX_LEN bytes (256 for the texts, 4096
# for a module file, whose sections begin past 256). The corpus grows in
# build/fuzz/corpus/TARGET, from the kept one (tests/fuzz/corpus/TARGET) and
# the project's real inputs; an input that finds a fault is written to
# build/fuzz/findings/TARGET/. Prints, per target, the executions, coverage,
# corpus size and findings; fails if anything was found.

# Every number it takes, from its words or its environment, is checked
# here: libFuzzer would take a bad one with a warning and go on.
case "$#:${1:-}" in
0:) seconds=180 ;;
1:*) seconds=$1 ;;
*) bad_usage ;;
esac
workers=${FUZZ_WORKERS:-$(($(nproc) / 2))}
[ "$workers" != 0 ] || workers=1
max_len=${FUZZ_MAX_LEN:-}
bad_number() { # name text low high
    echo "dev: fuzz: $1 is a whole number from $3 to $4, not \"$2\"" >&2
    bad_usage
}
whole_number "$seconds" 1 604800 || bad_number SECONDS "$seconds" 1 604800
whole_number "$workers" 1 256 || bad_number FUZZ_WORKERS "$workers" 1 256
[ -z "$max_len" ] || whole_number "$max_len" 1 1048576 || bad_number FUZZ_MAX_LEN "$max_len" 1 1048576

build fuzz script_fuzzer player_log_fuzzer module_file_fuzzer

# The longest input of a target, unless FUZZ_MAX_LEN says.
max_len_of() {
    case "$max_len:$1" in
    :module_file) echo 4096 ;;
    :*) echo 256 ;;
    *) echo "$max_len" ;;
    esac
}

# The real inputs that live elsewhere in the project, seeds for the corpus.
seeds_of() {
    case "$1" in
    script) printf '%s\n' tools/host/demo.script tests/tools/report.script ;;
    player_log | module_file) ;;
    esac
}

# The total of one figure ("stat::NAME: N") over the workers' logs.
total_of() {
    cat "$logs"/worker-*.log | sed -n "s/^stat::$1: *//p" | awk '{ sum += $1 } END { print sum + 0 }'
}

# The largest of the last "cov: N" (or "ft: N") each worker printed.
largest_of() {
    for log in "$logs"/worker-*.log; do
        grep -o " $1: [0-9]*" "$log" | tail -n 1
    done | awk '{ if ($2 > most) most = $2 } END { print most + 0 }'
}

found=0
for target in script player_log module_file; do
    fuzzer=build/fuzz/tests/fuzz/${target}_fuzzer
    corpus=build/fuzz/corpus/$target
    findings=build/fuzz/findings/$target
    logs=build/fuzz/logs/$target
    mkdir -p "$corpus" "$findings"
    rm -rf "$logs"
    mkdir -p "$logs"
    seeds_of "$target" | while read -r seed; do
        cp "$seed" "$corpus/seed-$(basename "$seed")"
    done
    before=$(find "$findings" -type f | wc -l)
    echo "dev: fuzz: $target for $seconds s in $workers processes ($fuzzer)"
    worker=1
    pids=""
    while [ "$worker" -le "$workers" ]; do
        # The kept corpus is read; new inputs go to the first folder alone.
        bounded $((seconds + 120)) "dev: fuzz: $target worker $worker" "$fuzzer" -max_total_time="$seconds" \
            -max_len="$(max_len_of "$target")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$target" \
            >"$logs/worker-$worker.log" 2>&1 &
        pids="$pids $!"
        worker=$((worker + 1))
    done
    failed=0
    for pid in $pids; do
        wait "$pid" || failed=$((failed + 1))
    done
    after=$(find "$findings" -type f | wc -l)
    executions=$(total_of number_of_executed_units)
    echo "dev: fuzz: $target: $executions executions, $(total_of average_exec_per_sec) a second;" \
        "coverage $(largest_of cov) edges, $(largest_of ft) features; corpus $(find "$corpus" -type f | wc -l) inputs"
    # A sanitizer's report or a crash ends a worker with a failure status.
    if [ "$failed" -gt 0 ] || [ "$after" -gt "$before" ]; then
        found=$((found + 1))
        echo "dev: fuzz: $target: FOUND $((after - before)) faulty inputs ($failed workers failed):"
        find "$findings" -type f -newer "$logs" | sed 's/^/    /'
        grep -h -m 3 -E 'ERROR: |runtime error|fuzz: broken|Timeout|out-of-memory' "$logs"/worker-*.log | sed 's/^/    /'
        echo "dev: fuzz: reproduce with $fuzzer FILE; once fixed, keep each as tests/fuzz/corpus/$target/found-NAME"
    else
        echo "dev: fuzz: $target: no crash, leak, time-out or sanitizer report"
    fi
done
[ "$found" -eq 0 ]
