# Usage: ./dev release               dist/remotebridge-VERSION-win32.zip from the commit checked out (a changed tree is refused)
# Usage: ./dev release --dirty       the same from a changed tree, named remotebridge-VERSION-dirty-win32.zip
# Usage: ./dev release --check       two releases from two clones, compared byte for byte; the unpacked selftest.exe run under Wine
# Packages: build win32 release
# shellcheck shell=bash disable=SC2154,SC2016 # sourced by dev
# Sourced by ./dev: the builder and its check are release/build.sh and
# release/check.sh.
case "$#:${1:-}" in
0:) release_dirty="" ;;
1:--dirty) release_dirty=yes ;;
1:--check)
    . release/check.sh
    exit
    ;;
*) bad_usage ;;
esac
. release/build.sh
