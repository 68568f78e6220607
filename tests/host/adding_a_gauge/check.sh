#!/usr/bin/env bash
# README's "Adding a gauge", done: a copy of the source tree gets a sixth
# gauge (the probe gauge, as qprobe) in a folder of its own, on the gauge
# list marked as not on the default panel, and outside its folder only the
# two files the section names change: the gauge list and the panel layout.
# The copy must then build, keep the default panel of five (its recorded
# outputs unchanged), load the gauge when --gauges names it, draw its art
# and name it in the help.
#
# The copy reuses what BUILD_DIR (the tree's own build) has built: that
# build is copied beside the copied sources with its paths moved, so that
# only what the new gauge touches is compiled again.
# Usage: check.sh SOURCE_DIR BUILD_DIR WORK_DIR JOBS
set -euo pipefail
src=$(cd "$1" && pwd)
built=$(cd "$2" && pwd)
work=$3
jobs=${4:-4}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "adding a gauge: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/src"
tar -C "$src" --exclude='./build*' --exclude=./.git --exclude=./out -cf - . | tar -C "$work/src" -xf -
tree=$work/src

# The gauge's own folders: its module, its art generator, its tests.
mkdir -p "$tree/probe_gauge/art" "$tree/tests/probe_gauge"
cp "$src/tests/host/fixtures/probe_gauge.cpp" "$tree/probe_gauge/qprobe.cpp"
echo 'add_gauge_module(qprobe SOURCES qprobe.cpp DEFINITIONS PROBE_NAME="qprobe")' >"$tree/probe_gauge/CMakeLists.txt"
cp "$here/qprobe_art.cpp" "$tree/probe_gauge/art/qprobe_art.cpp"
echo '# The probe gauge has no suites of its own here.' >"$tree/tests/probe_gauge/CMakeLists.txt"

# 1. The gauge list, marked: built and shipped, but not on the default panel.
sed -i 's/^  switches:qswitch:not_on_default_panel)$/  switches:qswitch:not_on_default_panel\n  probe_gauge:qprobe:not_on_default_panel)/' "$tree/CMakeLists.txt"
grep -q '^  probe_gauge:qprobe:not_on_default_panel)$' "$tree/CMakeLists.txt" || fail "the gauge list in CMakeLists.txt has moved"
# 2. The panel layout entry: a row of its own below the speeds unit.
sed -i 's/^        {{gauge("qcdu")}, {gauge("qswitch")}},$/        {{gauge("qcdu")}, {gauge("qswitch")}},\n        {{gauge("qprobe")}},/' "$tree/host/render/panel_layout.cpp"
grep -q 'gauge("qprobe")' "$tree/host/render/panel_layout.cpp" || fail "the layout rows in host/render/panel_layout.cpp have moved"

# Outside the new folders, exactly those two files differ.
changed=$( (diff -rq -x 'build*' -x .git -x out "$src" "$tree" || true) |
    sed -e "s#^Files $src/\([^ ]*\) and .*#\1#" -e "s#^Only in $tree/*\(.*\): \(.*\)#\1/\2#" -e 's#^/##' | sort)
expected=$(printf '%s\n' CMakeLists.txt host/render/panel_layout.cpp probe_gauge tests/probe_gauge | sort)
[ "$changed" = "$expected" ] || fail "changed outside the gauge's folders:
$changed"

# The tree's build, moved to the copy: its text files name the new places
# (the mtimes kept, so that make sees only what the copy changed), and
# what carries a path of the tree in its compiled code is made again. The
# test programs and benchmarks stay behind (the copy builds neither, and
# other tests may be writing beside them), and so do the fuzzers' corpora,
# which grow while the fuzzers run beside the sanitized suites.
mkdir -p "$work/build"
tar -C "$built" --exclude=./Testing --exclude=./npm --exclude=./tests --exclude=./bench --exclude='./*corpus' \
    -cf - . | tar -C "$work/build" -xf -
grep -rlIZF -e "$src" "$work/build" | while IFS= read -r -d '' file; do
    stamp=$(stat -c %y "$file")
    sed -i -e "s#$built#@BUILD@#g" -e "s#$src#@SOURCE@#g" -e "s#@BUILD@#$work/build#g" -e "s#@SOURCE@#$tree#g" "$file"
    touch -d "$stamp" "$file"
done
touch "$tree/app/host_paths.cpp"   # the art folder's path is compiled in

cmake -S "$tree" -B "$work/build" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "the copy does not configure"; }
cmake --build "$work/build" -j "$jobs" --target panelhost artgen >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; fail "the copy does not build"; }
# Compiled anew: the probe gauge (its module, its element lister, its art),
# the lists that name every module, the panel layout and the art folder's
# path; everything else is the tree's.
compiled=$(sed -n 's/.*Building CXX object \(.*\)\.o$/\1/p' "$work/build.log" | sed 's#CMakeFiles/[^/]*\.dir/##' | sort -u)
# (in a unity build the probe gauge's one source is its batch)
probe=probe_gauge/qprobe.cpp
grep -q 'CMAKE_UNITY_BUILD:BOOL=ON\|PANEL_UNITY_BUILD:BOOL=ON' "$work/build/CMakeCache.txt" && probe=probe_gauge/Unity/unity_0_cxx.cxx
expected=$(printf '%s\n' $probe tools/artgen/__/__/probe_gauge/art/qprobe_art.cpp \
    app/gauge_names.cpp tools/artgen/gauge_art.cpp host/render/panel_layout.cpp app/host_paths.cpp | sort)
[ "$compiled" = "$expected" ] || fail "the copy compiled more than the new gauge needs (is $built up to date?):
$compiled"
bin=$work/build/bin

# The default panel is still the five: the recorded outputs hold unchanged.
"$tree/tests/regression/check_outputs.sh" "$bin/panelhost" || fail "the copy's default panel changed the recorded outputs"
printf 'altitude,power\n100,1\n200,1\n' >"$work/trace.csv"
"$bin/panelhost" replay "$work/trace.csv" --events "$work/events.csv" >/dev/null
if grep -q ',qprobe,' "$work/events.csv"; then fail "qprobe is on the default panel"; fi

# --gauges puts it on a panel.
six=qthr1,qthr2,qheightind,qcdu,qNavdsp,qprobe
"$bin/panelhost" replay "$work/trace.csv" --gauges "$six" --events "$work/events.csv" --dump "$work/dump.csv" >/dev/null
grep -q '^1,qprobe,key,1000:' "$work/events.csv" || fail "qprobe's service calls are not in the events"
grep -q '^2,qprobe,2,value,200,' "$work/dump.csv" || fail "qprobe's needle does not follow the altitude"
"$bin/panelhost" render --help | grep -q ', qprobe)' || fail "render's help does not name qprobe"
"$bin/panelhost" elements --gauges qprobe | grep -q '^qprobe,1,' || fail "qprobe's elements are not listed"

# The art generator draws qprobe's bitmaps, and a panel with it draws.
"$bin/artgen" "$work/art" >/dev/null
cp -r "$src/art/sound" "$work/art/sound"
for id in 0x100 0x200 0x300 0x301 0x400 0x401; do
    [ -f "$work/art/qprobe/$id.bmp" ] || fail "artgen drew no qprobe/$id.bmp"
done
cat >"$work/layout.json" <<'EOF'
{"gauges": [{"name": "qthr1", "x": 0, "y": 0}, {"name": "qcdu", "x": 0, "y": 220}, {"name": "qprobe", "x": 320, "y": 220}]}
EOF
"$bin/panelhost" render "$work/trace.csv" --cycle 2 --layout "$work/layout.json" --out "$work/panel.png" --art "$work/art" >/dev/null
"$bin/panelhost" render "$work/trace.csv" --cycle 2 --layout "$work/layout.json" --gauge qprobe --out "$work/qprobe.png" \
    --art "$work/art" >/dev/null
echo "adding a gauge: qprobe built, kept off the default panel, loaded, drawn; two files changed outside its folders"
