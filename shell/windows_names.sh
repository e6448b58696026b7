# shellcheck shell=sh
# Windows names of Unix paths, as Wine gives them. Sourced, never run; needs
# no other part.

# windows_path PATH: the Windows name Wine gives a Unix path (drive Z: is /).
windows_path() {
    # shellcheck disable=SC1003 # a backslash, not an escape
    printf 'Z:%s\n' "$1" | tr / '\\'
}
