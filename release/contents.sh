# shellcheck shell=sh
# What a release zip must be, read from the zip alone, and what its check
# must see of the builds and of the unpacked selftest.exe; sourced, never
# run. POSIX sh, for release/check.sh (bash, under ./dev) and the shell
# checks. Each function prints one line a fault, and fails if there is one.
#
#   release_contents ZIP VERSION EPOCH [FOLDER]
#                                        whether ZIP is the release VERSION of
#                                        the commit of time EPOCH, built in
#                                        FOLDER (whose path no file may hold)
#   same_zips A B                        whether two zips are the same bytes;
#                                        where they first differ, if not
#   other_umask ONE TWO                  whether two built files' modes show
#                                        that their builds had two umasks
#   cleared_by_dev LOG NAME...           whether ./dev said it cleared each
#                                        NAME from its environment
#   refused_beside_player STATUS         whether selftest's status beside a
#                                        running player is its refusal's, 2
#   passed_whole_run STATUS LOG          whether a whole run of selftest
#                                        passed: status 0, last line
#                                        "N passed, 0 failed"
#   left_as_unpacked FOLDER              whether FOLDER, the zip unpacked
#                                        and selftest run there, holds the
#                                        promised files and nothing more
#
# Its own list of the promised files, in the zip's order: a checker that read
# the builder's list would pass whatever the builder forgot.
release_promised="README.txt SHA256SUMS host.exe player.exe remotebridge.dll selftest.exe"

# contents_fault TEXT: one fault of the zip being read.
contents_fault() {
    echo "$contents_zip: $1"
    contents_faults=$((contents_faults + 1))
}

release_contents() { # zip version epoch
    contents_zip=$1
    contents_faults=0
    contents_dir=$(mktemp -d) || return 1
    if ! unzip -qq -d "$contents_dir" "$1" >"$contents_dir.out" 2>&1; then
        echo "$1: not a zip that unzip reads: $(head -n 1 "$contents_dir.out")"
        rm -rf "$contents_dir" "$contents_dir.out"
        return 1
    fi
    rm -f "$contents_dir.out"

    entries=$(zipinfo -1 "$1" | tr '\n' ' ' | sed 's/ $//')
    [ "$entries" = "$release_promised" ] ||
        contents_fault "holds \"$entries\", not the promised \"$release_promised\", in that order"

    # SHA256SUMS: a line for each other file, no more, each sum right.
    if [ -f "$contents_dir/SHA256SUMS" ]; then
        summed=$(sed 's/^[0-9a-f]\{64\}  //' "$contents_dir/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
        others=$(echo "$release_promised" | tr ' ' '\n' | grep -vx SHA256SUMS | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
        [ "$summed" = "$others" ] || contents_fault "SHA256SUMS covers \"$summed\", not every other file \"$others\""
        wrong=$(cd "$contents_dir" && sha256sum -c --quiet SHA256SUMS 2>&1) ||
            contents_fault "SHA256SUMS does not verify: $(echo "$wrong" | head -n 1)"
    else
        contents_fault "no SHA256SUMS"
    fi

    # README.txt: for Notepad, every line ends in CR LF; it names the version.
    readme=$contents_dir/README.txt
    if [ -f "$readme" ]; then
        bare=$(awk '!/\r$/ { n++ } END { print n + 0 }' "$readme")
        if [ "$bare" -ne 0 ]; then
            contents_fault "README.txt: $bare of its $(wc -l <"$readme") lines end in LF alone, not CR LF"
        fi
        [ "$(tail -c 1 "$readme" | od -An -c | tr -d ' ')" = '\n' ] ||
            contents_fault "README.txt: its last line has no line end"
        tr -d '\r' <"$readme" | grep -qxF "Version $2" || contents_fault "README.txt: no line \"Version $2\""
    fi

    # Every entry: mode 0644 (as Unix wrote it) and the commit's time, which
    # a zip keeps to the even second above.
    stamp=$(TZ=UTC date -d "@$((($3 + 1) / 2 * 2))" +%Y%m%d.%H%M%S)
    odd=$(TZ=UTC zipinfo -T "$1" | awk -v stamp="$stamp" '
        NF >= 8 && $1 ~ /^[-dl]/ && ($1 != "-rw-r--r--" || $3 != "unx" || $7 != stamp) { print $8 " (" $1 ", " $3 ", " $7 ")" }' |
        tr '\n' ' ' | sed 's/ $//')
    [ -z "$odd" ] || contents_fault "entries not mode 0644, or not at the commit's time $stamp: $odd"

    # The folder it was built in: the same sources built elsewhere must give
    # the same bytes.
    if [ -n "${4:-}" ]; then
        holding=$(cd "$contents_dir" && grep -laF -- "$4" * | tr '\n' ' ' | sed 's/ $//')
        [ -z "$holding" ] || contents_fault "the build folder's path $4 is in $holding"
    fi

    rm -rf "$contents_dir"
    [ "$contents_faults" -eq 0 ]
}

# first_difference A B NAME: "NAME: first difference at byte N", or cmp's own
# word (one file shorter, one missing).
first_difference() {
    offset=$(cmp "$1" "$2" 2>&1 | sed -n 's/.* differ: byte \([0-9]*\).*/\1/p')
    if [ -n "$offset" ]; then
        echo "$3: first difference at byte $offset"
    else
        cmp "$1" "$2" 2>&1 | sed "s|^|$3: |"
    fi
}

same_zips() { # a b
    cmp -s "$1" "$2" && return 0
    echo "the two zips differ"
    first_difference "$1" "$2" "the zip"
    same_dir=$(mktemp -d) || return 1
    mkdir "$same_dir/1" "$same_dir/2"
    unzip -qq "$1" -d "$same_dir/1" 2>/dev/null
    unzip -qq "$2" -d "$same_dir/2" 2>/dev/null
    for file in $(zipinfo -1 "$1" 2>/dev/null; zipinfo -1 "$2" 2>/dev/null); do
        [ ! -e "$same_dir/seen-$file" ] || continue
        : >"$same_dir/seen-$file"
        if [ ! -e "$same_dir/2/$file" ]; then
            echo "$file: in the first zip alone"
        elif [ ! -e "$same_dir/1/$file" ]; then
            echo "$file: in the second zip alone"
        elif ! cmp -s "$same_dir/1/$file" "$same_dir/2/$file"; then
            first_difference "$same_dir/1/$file" "$same_dir/2/$file" "$file"
        fi
    done
    rm -rf "$same_dir"
    return 1
}

# other_umask ONE TWO: the release check builds its second release under
# another umask than its first; a build's own files (not the zip's, whose
# modes are set) show which.
other_umask() { # one two
    mode_one=$(stat -c %a -- "$1" 2>&1) || { echo "cannot read the mode of $1: $mode_one"; return 1; }
    mode_two=$(stat -c %a -- "$2" 2>&1) || { echo "cannot read the mode of $2: $mode_two"; return 1; }
    [ "$mode_one" != "$mode_two" ] ||
        { echo "both builds wrote their files mode $mode_one: the second did not build under another umask"; return 1; }
}

# cleared_by_dev LOG NAME...: the environment the check set for a build
# reached ./dev, which named each NAME in its one line of what it cleared.
cleared_by_dev() { # log name...
    cleared_log=$1
    shift
    cleared=$(sed -n 's/^dev: note: cleared from the environment, since each would change a test run or a build: //p' "$cleared_log")
    for cleared_name in "$@"; do
        case " $cleared " in
        *" $cleared_name "*) ;;
        *)
            echo "./dev did not say it cleared $cleared_name (it cleared: ${cleared:-nothing})"
            return 1
            ;;
        esac
    done
}

# refused_beside_player STATUS: beside a running player selftest refuses,
# with status 2 and no other (1 is a failed run, 0 a passed one).
refused_beside_player() { # status
    [ "$1" -eq 2 ] || { echo "selftest.exe beside a running player exited $1, not 2"; return 1; }
}

# passed_whole_run STATUS LOG: a whole run of selftest that passed: status 0
# and, as its last line (CRs ignored: a Windows program's lines end in CR
# LF), "N passed, 0 failed", N at least 1, and nothing more: under Wine the
# front is never refused, so a skip is a fault too.
passed_whole_run() { # status log
    whole_last=$(tail -n 1 "$2" | tr -d '\r')
    if [ "$1" -ne 0 ]; then
        echo "selftest.exe exited $1, not 0; its last line: $whole_last"
        return 1
    fi
    printf '%s\n' "$whole_last" | grep -qx '[123456789][0123456789]* passed, 0 failed' ||
        { echo "selftest.exe did not end with a whole run's \"N passed, 0 failed\", but with: $whole_last"; return 1; }
}

# left_as_unpacked FOLDER: selftest leaves no file behind in the folder it
# runs in (nor takes one away), at any depth.
left_as_unpacked() { # folder
    unpacked_left=$(cd "$1" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
    [ "$unpacked_left" = "$(echo "$release_promised" | tr ' ' '\n' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" ] ||
        { echo "selftest left the folder it ran in holding \"$unpacked_left\", not the release's files alone"; return 1; }
}
