#!/bin/sh
# relative_deps.sh FOLDER RELATIVE COMPILER ARGUMENT...: runs the compiler,
# then rewrites the dependency file it wrote (-MF FILE) with each path under
# FOLDER made relative (FOLDER written as RELATIVE). Ninja cuts the paths of
# a dependency file at a quote, a backtick or an &, and then finds every
# header missing, so that every build in such a folder is from nothing.
folder=$1
relative=$2
shift 2
"$@" || exit
depfile=""
previous=""
for argument in "$@"; do
    [ "$previous" != -MF ] || depfile=$argument
    previous=$argument
done
[ -n "$depfile" ] && [ -f "$depfile" ] || exit 0
# Through the environment, not awk -v, which would read backslashes as
# escapes. The folder as the compiler writes it there: a space or # after a
# backslash, $ doubled.
FOLDER=$folder/ RELATIVE=$relative/ awk '
    BEGIN {
        from = ""
        for (i = 1; i <= length(ENVIRON["FOLDER"]); i++) {
            c = substr(ENVIRON["FOLDER"], i, 1)
            if (c == " " || c == "#") from = from "\\" c
            else if (c == "$") from = from "$$"
            else from = from c
        }
        to = ENVIRON["RELATIVE"]
    }
    {
        line = ""
        while ((at = index($0, from)) > 0) {
            line = line substr($0, 1, at - 1) to
            $0 = substr($0, at + length(from))
        }
        print line $0
    }' "$depfile" >"$depfile.relative" && mv -f "$depfile.relative" "$depfile"
