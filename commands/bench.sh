# Usage: ./dev bench                 the plug-in's cost per event beside the bare window calls
# Packages: build win32 bench
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev, after shell/library.sh.

[ $# -eq 0 ] || bad_usage
tree_files win32
build native native_bench
build win32 remotebridge win32_bench
echo "Native, on the stand-in desktop (Google Benchmark):"
bounded 300 "dev: bench: the native benchmark" build/native/bench/native_bench --benchmark_min_time=0.2
echo
# Registered first: an interrupt during the start leaves no session.
at_exit '"$tree_wine" stop'
"$tree_wine" start
bounded 600 "dev: bench: the Win32 benchmark" "$tree_wine" run "$tree_bin/win32_bench.exe"
