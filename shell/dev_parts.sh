# shellcheck shell=bash
# shellcheck disable=SC2154 # $command and $groups are dev's
# What ./dev does around a command, and nothing else does: the caller's
# environment cleared, the packages installed, the folder's name checked and
# its lock taken, and the signals passed on. Sourced by dev alone, after
# shell/library.sh.

# --- The caller's environment

# The environment every command runs in is built here, from an allowlist of
# the caller's variables, not a list of those known to harm: anything else
# (GTEST_FILTER, CXXFLAGS, CMAKE_GENERATOR, WINEARCH, HOST_REPORT_UPDATE...)
# may change a build or a test's verdict, and the next one would get
# through. Passed on: what a build and a test run need (PATH, HOME, TMPDIR,
# TERM, USER), TZ (the release is the same bytes in any time zone: its check
# builds in another), DEV_DEBUG (a trace, no verdict), and the command's own
# settings, named on its "# Settings:" line. The proxies reach apt-get
# alone ($install_proxies). ./dev's own variables (DEV_*) are kept only
# when an outer ./dev set them: $DEV_OUTER names a running ./dev that this
# one runs under (a check of ./dev starts one in a copy). Everything else is
# cleared, and named in one line; the locale is ./dev's own.
build_environment() {
    settings=""
    case "$command" in
    '' | */* | .*) ;;
    *) [ ! -f "commands/$command.sh" ] || settings=$(sed -n 's/^# Settings: //p' "commands/$command.sh") ;;
    esac
    kept=" PATH HOME TMPDIR TERM USER TZ DEV_DEBUG $settings "
    if [ -n "${DEV_OUTER:-}" ] && alive "$DEV_OUTER" && runs_under "${DEV_OUTER%% *}"; then
        kept="$kept DEV_OUTER DEV_BUILD_POOL DEV_COMPILER_CACHE DEV_TEST_RUNS WINE_TEMPLATE "
    fi
    install_proxies=()
    cleared=""
    for name in $(compgen -e); do
        case "$kept" in
        *" $name "*) continue ;;
        esac
        case "$name" in
        # A shell's own bookkeeping, which each shell sets anew (PWD is
        # this folder's).
        PWD | SHLVL | _) continue ;;
        OLDPWD) ;;
        # The locale ./dev sets, as an outer ./dev set it: nothing dropped.
        LC_ALL) [ "$LC_ALL" = C.UTF-8 ] || cleared="$cleared $name" ;;
        http_proxy | https_proxy | ftp_proxy | all_proxy | no_proxy | \
            HTTP_PROXY | HTTPS_PROXY | FTP_PROXY | ALL_PROXY | NO_PROXY)
            install_proxies+=("$name=${!name}")
            ;;
        *) cleared="$cleared $name" ;;
        esac
        unset "$name" 2>/dev/null || true
    done
    # A function exported by the caller (a "cmake" of its own, say) would
    # stand in for the tool in every bash below.
    for name in $(declare -F | awk '$2 ~ /x/ { print $3 }'); do
        unset -f "$name"
        cleared="$cleared $name()"
    done
    export LC_ALL=C.UTF-8
    [ -z "$cleared" ] ||
        echo "dev: note: cleared from the environment, since each would change a test run or a build:$cleared" >&2
}

# runs_under PID: whether the process PID is an ancestor of this one.
runs_under() {
    under_pid=$PPID
    while [ "$under_pid" -gt 1 ]; do
        [ "$under_pid" != "$1" ] || return 0
        stat_field "$under_pid" 2 || return 1
        under_pid=$field
    done
    return 1
}

# --- The packages

# The packages a command names on its "# Packages:" line, by group.
packages_of_group() {
    case "$1" in
    # The suite checks every shell file with shellcheck; ccache, since the
    # copies of the project that the checks of ./dev make build the same
    # sources again.
    build) echo "cmake ninja-build g++ googletest shellcheck ccache" ;;
    # The cross toolchains (mingw-w64's gcc, and clang with lld using its
    # C++ library), and Wine with its 32-bit side to run what they build.
    win32) echo "g++-mingw-w64-i686 binutils-mingw-w64-i686 clang lld wine wine32:i386" ;;
    bench) echo "libbenchmark-dev" ;;
    # xmllint, which reads CTest's JUnit results for ./dev test.
    junit) echo "libxml2-utils" ;;
    load) echo "stress-ng" ;;
    # The shell tests' runner and its assertions; GNU parallel runs a file's
    # cases side by side (bats --jobs).
    bats) echo "bats bats-support bats-assert parallel" ;;
    # tzdata and locales: the release check builds once in another time zone
    # and a Turkish locale (made with localedef from the locales' sources).
    release) echo "git zip unzip tzdata locales" ;;
    # fonts-wine: the picture's own font set (see commands/screenshot.sh).
    screenshot) echo "xvfb x11-utils xdotool imagemagick fonts-wine" ;;
    # libFuzzer's runtime, which clang itself does not bring.
    fuzz) echo "clang libclang-rt-14-dev" ;;
    *) die "commands/$command.sh names an unknown package group \"$1\"" ;;
    esac
}

# The programs each group's packages bring that the commands run: a package
# installed and its program not on PATH (a PATH without /usr/bin, say)
# is said in one line, not met as "command not found" halfway through.
tools_of_group() {
    case "$1" in
    build) echo "cmake ctest ninja g++ shellcheck ccache" ;;
    win32) echo "i686-w64-mingw32-g++ clang ld.lld wine wineserver" ;;
    junit) echo "xmllint" ;;
    load) echo "stress-ng" ;;
    bats) echo "bats parallel" ;;
    release) echo "git zip unzip localedef" ;;
    screenshot) echo "Xvfb xdpyinfo xdotool convert" ;;
    fuzz) echo "clang" ;;
    esac
}

refuse_missing_tools() {
    missing_tools=""
    for group in $groups; do
        for tool in $(tools_of_group "$group"); do
            command -v "$tool" >/dev/null 2>&1 || missing_tools="$missing_tools $tool"
        done
    done
    [ -z "$missing_tools" ] ||
        die "$command runs$missing_tools, not found on PATH ($PATH), though the packages that bring them are installed"
}

# Prints the packages of the list that are not installed (a name without
# ":ARCH" is taken in any architecture), asking dpkg once for them all.
missing_packages() {
    # shellcheck disable=SC2016 # dpkg's own fields, not the shell's
    dpkg-query -W -f='${Package}:${Architecture} ${db:Status-Status}\n' "$@" 2>/dev/null |
        awk -v wanted="$*" '$2 == "installed" { installed[$1] = 1; sub(/:.*/, "", $1); installed[$1] = 1 }
            END { n = split(wanted, names, " "); for (i = 1; i <= n; i++) if (!(names[i] in installed)) printf "%s ", names[i] }'
}

install_packages() {
    missing=$(missing_packages "$@")
    [ -n "$missing" ] || return 0
    add_i386=""
    # wine32 is an i386 package: apt sees it only once dpkg knows that
    # architecture.
    case " $missing" in
    *:i386*) dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 ||
        add_i386="dpkg --add-architecture i386 && " ;;
    esac
    if [ "$(id -u)" -ne 0 ]; then
        echo "dev: these packages are missing: $missing" >&2
        echo "dev: install them as root, then run ./dev again:" >&2
        echo "    ${add_i386}apt-get update && apt-get install -y --no-install-recommends $missing" >&2
        exit 1
    fi
    echo "dev: installing $missing"
    if [ -n "$add_i386" ]; then
        dpkg --add-architecture i386
    fi
    env "${install_proxies[@]}" apt-get update -q
    # shellcheck disable=SC2086 # one word a package
    env "${install_proxies[@]}" DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# --- Where it writes: the project folder's build/ and TMPDIR

# The least room in TMPDIR a command starts with, in MB: what a command's
# first steps take there (the compilers' temporary files, the tests'
# folders). A whole test run takes far more at its peak (the release
# checks' clones): one that fills TMPDIR meanwhile is told so at its end.
TMPDIR_ROOM=100

# TMPDIR's free room in MB, or nothing.
tmpdir_room() {
    df -Pk "${TMPDIR:-/tmp}" 2>/dev/null | awk 'NR == 2 { print int($4 / 1024) }'
}

# A tree that cannot be written, a TMPDIR that cannot be or is full: each
# ends ./dev in one line that names it, before anything is built (not in a
# raw "mkdir: cannot create directory" or "echo: I/O error" halfway).
refuse_unwritable() {
    if ! written=$({ mkdir -p build && : >build/dev.probe && rm -f build/dev.probe; } 2>&1); then
        die "cannot write in the project folder, $PWD/build: ${written##*: }"
    fi
    if ! written=$({ probe=$(mktemp -d) && rm -rf "$probe"; } 2>&1); then
        die "cannot make a temporary folder in TMPDIR, ${TMPDIR:-/tmp}: ${written##*: }"
    fi
    room=$(tmpdir_room)
    if [ -n "$room" ] && [ "$room" -lt "$TMPDIR_ROOM" ]; then
        die "TMPDIR, ${TMPDIR:-/tmp}, is full: $room MB free, and ./dev keeps up to about $TMPDIR_ROOM MB of temporary files there; free some, or set TMPDIR to a folder with more room"
    fi
}

# watch_tmpdir: in the background while the command runs, marks
# (build/dev.tmpdir-full) that TMPDIR filled up: by the command's end its
# temporary folders are gone, and the room with them. $tmpdir_watch is the
# watcher.
watch_tmpdir() {
    rm -f build/dev.tmpdir-full
    (
        # Ended, it leaves no sleep behind.
        sleeper=""
        trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; exit 0' INT TERM HUP
        while :; do
            room=$(tmpdir_room)
            [ -z "$room" ] || [ "$room" -gt 0 ] || : >build/dev.tmpdir-full
            sleep 1 &
            sleeper=$!
            wait "$sleeper"
        done
    ) </dev/null >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # dev ends it
    tmpdir_watch=$!
}

# After a command that failed: TMPDIR, if it filled up meanwhile or is full
# now, named as the likely cause.
note_full_tmpdir() {
    [ ! -e build/dev.tmpdir-full ] && [ "$(tmpdir_room)" != 0 ] ||
        echo "dev: $command: TMPDIR, ${TMPDIR:-/tmp}, filled up while it ran (under 1 MB free): what failed may have failed for want of room there" >&2
}

# --- The folder: its name and its lock

# The characters of the project folder's path that a tool of the build cannot
# take, one a line, each with that tool after a space: CMake writes a path
# unquoted into its own files, reads \ as an escape and splits lists at ";";
# Ninja's files end a line at a line end; and Wine, for the commands that run
# Windows programs, cannot keep its prefix, or run a program, in a folder
# whose Windows name would hold what a Windows file name may not.
untakable_characters() {
    printf '%s\n' '" CMake' '\ CMake' '; CMake'
    case " $groups " in
    *" win32 "*) printf '%s\n' '* Wine' '? Wine' '< Wine' '> Wine' '| Wine' ': Wine' ;;
    esac
}

# Refused before anything is built, naming the character.
refuse_folder() {
    case "$PWD" in
    *[[:cntrl:]]*)
        echo "dev: the project folder's path holds a control character (a line end, say), which Ninja cannot take: $PWD" >&2
        echo "dev: move or rename the folder, then run ./dev again" >&2
        exit 2
        ;;
    esac
    while IFS= read -r line; do
        character=${line%% *}
        case "$PWD" in
        *"$character"*)
            echo "dev: the project folder's path holds $character, which ${line#* } cannot take: $PWD" >&2
            echo "dev: move or rename the folder, then run ./dev $command again" >&2
            exit 2
            ;;
        esac
    done <<EOF_CHARACTERS
$(untakable_characters)
EOF_CHARACTERS
}

# Whether the process is this ./dev or runs under it (the subshells and
# the pipeline that look for the lock's holders have its descriptor too).
ours() {
    ours_pid=$1
    while [ "$ours_pid" -gt 1 ]; do
        [ "$ours_pid" != $$ ] || return 0
        stat_field "$ours_pid" 2 || return 1
        ours_pid=$field
    done
    return 1
}

# The processes that hold build/dev.lock, if any, with the commands they run.
lock_holders() {
    lock=$(readlink -f build/dev.lock)
    # One find over every descriptor: a readlink for each is thousands of
    # processes on a machine running Wine, and takes seconds when it is busy.
    # (Compared here, not by -lname: a folder's name may hold * or [.)
    tab=$(printf '\t')
    find /proc/[0-9]*/fd -maxdepth 1 -type l -printf '%p\t%l\n' 2>/dev/null | while IFS=$tab read -r fd target; do
        [ "$target" = "$lock" ] || continue
        pid=${fd#/proc/}
        pid=${pid%%/*}
        ! ours "$pid" || continue
        holder=$(command_of "$pid")
        # One that ended meanwhile (a look-up of the pipeline's own) holds nothing.
        [ -e "/proc/$pid" ] || continue
        echo "$pid ($holder)"
    done | sort -un
}

# Says who is in the way, and how to get them out of it.
refuse_busy() {
    owner=$(sed -n 1p build/dev.owner 2>/dev/null || true)
    what=$(sed -n 2p build/dev.owner 2>/dev/null || true)
    if [ -n "$owner" ] && alive "$owner"; then
        echo "dev: another ./dev is working in this folder: $what (process ${owner%% *})" >&2
        echo "dev: wait for it to finish, or end it with: kill -INT ${owner%% *}" >&2
    else
        echo "dev: build/dev.lock is held, but not by a ./dev: ${what:-the last ./dev}${owner:+ (process ${owner%% *})} has ended" >&2
        holders=$(lock_holders)
        echo "dev: the processes holding it: ${holders:-none found, they may belong to another user}" >&2
        echo "dev: end them (kill PID), then run ./dev again" >&2
    fi
    exit 3
}

# Holds build/dev.lock for as long as this ./dev runs. The command runs in a
# child that does not have the lock's descriptor, so nothing it starts (a
# Wine server that lingers, say) can hold the folder after ./dev ends.
take_folder() {
    mkdir -p build
    exec 9>>build/dev.lock
    if ! flock -n 9; then
        # A ./dev that has just ended may still be letting go.
        owner=$(sed -n 1p build/dev.owner 2>/dev/null || true)
        if [ -n "$owner" ] && alive "$owner"; then
            refuse_busy
        fi
        flock -w 2 9 || refuse_busy
    fi
    printf '%s\n%s\n' "$(identity $$)" "./dev $* (since $(date -u '+%H:%M:%S UTC'))" >build/dev.owner
}

# --- Signals passed on to the command

# The processes below this one in its process group: what Ctrl-C at the
# terminal reaches. (Those that made a group of their own, as timeout does,
# are their starters' to end, as after Ctrl-C.)
# shellcheck disable=SC2317 # run by the traps
group_below() {
    own_group=$(ps -o pgid= -p $$ | tr -d ' ')
    ps -e -o pid= -o ppid= -o pgid= | awk -v root=$$ -v group="$own_group" '
        { parent[$1] = $2; pgid[$1] = $3 }
        END {
            for (pid in parent) {
                if (pgid[pid] != group || pid == root) continue
                for (up = parent[pid]; up > 1 && up != root; up = parent[up]) {}
                if (up == root) print pid
            }
        }'
}

# forward SIGNAL: a signal sent to this process alone reaches the command as
# Ctrl-C would; one sent to the whole group reaches it twice, which the
# command's traps take as one (see interrupted_by).
# shellcheck disable=SC2317 # run by the traps
forward() {
    # shellcheck disable=SC2046 # one word a process
    kill -s "$1" $(group_below) 2>/dev/null || true
}

# on_signal SIGNAL STATUS: the first signal decides the status, and is said
# here, by the process that received it.
# shellcheck disable=SC2317,SC2034 # run by the traps; dev's wait reads both
on_signal() {
    if [ -z "$interrupted" ]; then
        interrupted=$2
        echo "dev: $command: interrupted ($1): ending what it started" >&2
    fi
    signalled=$(date +%s)
    forward "$1"
}
