#!/usr/bin/env bash
# quiet-build.sh COMMAND...: runs a configure or build command and shows what
# needs reading: the compiler's and CMake's warnings and errors, make's
# failures, anything else said. The progress ("[ 42%] Building ...", "Built
# target ...", "-- Configuring done") is one line, rewritten in place on a
# terminal; the last of it is printed when the command ends. make's
# "Entering directory" lines are left out. The command's exit status is kept.
set -o pipefail
tty=0
[ -t 1 ] && tty=1
"$@" 2>&1 | awk -v tty="$tty" '
    /^g?make(\[[0-9]+\])?: (Entering|Leaving) directory/ { next }
    /^\[ *[0-9]+%\] / || /^-- / {
        progress = $0
        if (tty) { printf "\r\033[K%s", substr($0, 1, 79); shown = 1; fflush() }
        next
    }
    {
        if (shown) { printf "\r\033[K"; shown = 0 }
        print
        fflush()
    }
    END {
        if (shown) printf "\r\033[K"
        if (progress != "") print progress
    }'
