# shellcheck shell=sh
# Building a preset, quietly: the tools' output is shown only when they fail.
# Sourced, never run, from the project folder; needs no other part.

# configure PRESET: configures a preset quietly: its output is shown only if
# it fails.
configure() {
    mkdir -p build
    # A tree configured with another generator (make, before Ninja) is
    # configured anew in place; its Wine prefix is kept.
    cache=build/$1/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
        rm -rf "$cache" "build/$1/CMakeFiles"
    fi
    if ! cmake --preset "$1" >"build/configure-$1.log" 2>&1; then
        cat "build/configure-$1.log" >&2
        echo "dev: configuring $1 failed" >&2
        return 1
    fi
}

# build PRESET [TARGET...]: builds a preset, or some of its targets, quietly:
# the compiler's output is shown only if the build fails. Every build of one
# ./dev, and of the ./dev runs it starts in copies of the project, takes its
# turn in one pool ($DEV_BUILD_POOL, a lock file set by the outermost ./dev)
# and then builds at the machine's full width: builds side by side, each as
# wide as the machine, ran the compilers out of memory.
build() {
    build_preset=$1
    shift
    configure "$build_preset" || return 1
    build_log="build/build-$build_preset.log"
    if [ $# -gt 0 ]; then
        set -- --target "$@"
    fi
    if ! flock "${DEV_BUILD_POOL:-build/build-pool.lock}" \
        cmake --build --preset "$build_preset" --parallel "$(nproc)" "$@" >"$build_log" 2>&1; then
        cat "$build_log" >&2
        echo "dev: building $build_preset failed" >&2
        return 1
    fi
}
