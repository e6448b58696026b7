# shellcheck shell=sh
# What a release zip must be, read from the zip alone; sourced, never run.
# POSIX sh, for release/check.sh (bash, under ./dev) and the shell checks.
#
#   release_contents ZIP VERSION EPOCH [FOLDER]
#                                        whether ZIP is the release VERSION of
#                                        the commit of time EPOCH, built in
#                                        FOLDER (whose path no file may hold);
#                                        one line a fault on standard output
#   same_zips A B                        whether two zips are the same bytes;
#                                        where they first differ, if not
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
        if [ "$bare" -ne 0 ] || [ "$(tail -c 1 "$readme" | od -An -c | tr -d ' ')" != '\n' ]; then
            contents_fault "README.txt: $bare of its $(wc -l <"$readme") lines end in LF alone, not CR LF"
        fi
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
