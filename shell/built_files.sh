# shellcheck shell=sh
# The built files' names: the programs, the plug-in, a build tree's folders.
# Sourced, never run; needs shell/report.sh (die), sourced before it.
command -v die >/dev/null 2>&1 || { echo "shell/built_files.sh needs shell/report.sh sourced before it" >&2; exit 2; }

# The programs' file names, by their CMake targets (read by the sourcing
# scripts).
# shellcheck disable=SC2034
HOST_EXE=host.exe
# shellcheck disable=SC2034
PLAYER_EXE=player.exe
# shellcheck disable=SC2034
SELFTEST_EXE=selftest.exe

# plugin_dll_in FOLDER: the plug-in's file name, as the project in FOLDER
# sets it, once: set(PLUGIN_NAME ...) in its plugin/CMakeLists.txt. (Its
# letters spelt out: a range such as a-z follows the locale, and in some it
# skips a letter.)
plugin_dll_in() {
    plugin_name=$(sed -n 's/^set(PLUGIN_NAME \([ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.-]*\))$/\1/p' \
        "$1/plugin/CMakeLists.txt" 2>/dev/null)
    [ -n "$plugin_name" ] || die "no set(PLUGIN_NAME ...) in $1/plugin/CMakeLists.txt"
    echo "$plugin_name.dll"
}

# tree_files PRESET: $tree_bin, the programs' folder, and $tree_wine, the
# Wine wrapper, of a build tree (relative to the project folder).
tree_files() {
    # shellcheck disable=SC2034 # read by the sourcing scripts
    tree_bin=build/$1/bin
    # shellcheck disable=SC2034
    tree_wine=build/$1/wine/wine
}
