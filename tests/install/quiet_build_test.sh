#!/usr/bin/env bash
# tools/quiet-build.sh on a made-up build (not a terminal): the progress and
# make's directory lines go, all else stays in order with the last progress
# line at the end, and the command's failure status comes back.
script=$1
fake_build='
echo "-- Configuring done"
echo "gmake[4]: Entering directory /b"
echo "[ 10%] Building CXX object a.o"
echo "a.cpp:3:1: warning: unused"
echo "gmake[4]: Leaving directory /b"
echo "[ 50%] Building CXX object b.o"
echo "b.cpp:9:2: error: no such name" >&2
echo "gmake[2]: *** [b.o] Error 1"
echo "[ 60%] Built target c"
exit 2'
expected='a.cpp:3:1: warning: unused
b.cpp:9:2: error: no such name
gmake[2]: *** [b.o] Error 1
[ 60%] Built target c'
shown=$("$script" bash -c "$fake_build")
status=$?
if [ "$status" -ne 2 ] || [ "$shown" != "$expected" ]; then
    printf 'quiet-build.sh: status %s, output:\n%s\nexpected status 2 and:\n%s\n' "$status" "$shown" "$expected"
    exit 1
fi
echo "quiet-build.sh: warnings, errors and make's failure kept, progress down to its last line, status 2 kept"
