#!/usr/bin/env bash
# README's "Adding a gauge", done: a copy of the source tree gets a sixth
# gauge (the probe gauge, as qprobe) in a folder of its own, and outside that
# folder only the two files the section names change: the gauge list and the
# panel layout. The copy must then build, load the gauge on the default
# panel, draw its art and name it in the help.
# Usage: check.sh SOURCE_DIR WORK_DIR JOBS
set -euo pipefail
src=$(cd "$1" && pwd)
work=$2
jobs=${3:-4}
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "adding a gauge: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work/src" "$work/original"
copy_tree() {
    tar -C "$src" --exclude='./build*' --exclude=./.git --exclude=./out -cf - . | tar -C "$1" -xf -
}
copy_tree "$work/src"
copy_tree "$work/original"
tree=$work/src

# The gauge's own folders: its module, its art generator, its tests.
mkdir -p "$tree/probe_gauge/art" "$tree/tests/probe_gauge"
cp "$src/tests/host/fixtures/probe_gauge.cpp" "$tree/probe_gauge/qprobe.cpp"
echo 'add_gauge_module(qprobe SOURCES qprobe.cpp DEFINITIONS PROBE_NAME="qprobe")' >"$tree/probe_gauge/CMakeLists.txt"
cp "$here/qprobe_art.cpp" "$tree/probe_gauge/art/qprobe_art.cpp"
echo '# The probe gauge has no suites of its own here.' >"$tree/tests/probe_gauge/CMakeLists.txt"

# 1. The gauge list.
sed -i 's/^  nav_display:qNavdsp)$/  nav_display:qNavdsp\n  probe_gauge:qprobe)/' "$tree/CMakeLists.txt"
grep -q '^  probe_gauge:qprobe)$' "$tree/CMakeLists.txt" || fail "the gauge list in CMakeLists.txt has moved"
# 2. The panel layout entry: a row of its own below the speeds unit.
sed -i 's/^        {{gauge("qcdu")}},$/        {{gauge("qcdu")}},\n        {{gauge("qprobe")}},/' "$tree/host/render/panel_layout.cpp"
grep -q 'gauge("qprobe")' "$tree/host/render/panel_layout.cpp" || fail "the layout rows in host/render/panel_layout.cpp have moved"

# Outside the new folders, exactly those two files differ.
changed=$( (diff -rq "$work/original" "$tree" || true) |
    sed -e "s#^Files $work/original/\([^ ]*\) and .*#\1#" -e "s#^Only in $tree/*\(.*\): \(.*\)#\1/\2#" -e 's#^/##' | sort)
expected=$(printf '%s\n' CMakeLists.txt host/render/panel_layout.cpp probe_gauge tests/probe_gauge | sort)
[ "$changed" = "$expected" ] || fail "changed outside the gauge's folders:
$changed"

cmake -S "$tree" -B "$work/build" -DCMAKE_BUILD_TYPE= -DPANEL_WITH_BENCH=OFF >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "the copy does not configure"; }
cmake --build "$work/build" -j "$jobs" --target panelhost artgen >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; fail "the copy does not build"; }
bin=$work/build/bin

# The default panel is the gauge list: qprobe comes last, after the five.
printf 'altitude,power\n100,1\n200,1\n' >"$work/trace.csv"
"$bin/panelhost" replay "$work/trace.csv" --events "$work/events.csv" --dump "$work/dump.csv" >/dev/null
grep -q '^1,qprobe,key,1000:' "$work/events.csv" || fail "qprobe's service calls are not in the events"
grep -q '^2,qprobe,2,value,200,' "$work/dump.csv" || fail "qprobe's needle does not follow the altitude"
"$bin/panelhost" render --help | grep -q 'qNavdsp, qprobe)' || fail "render's help does not name qprobe"

# The art generator draws qprobe's bitmaps, and the panel picture has room for it.
"$bin/artgen" "$work/art" >/dev/null
cp -r "$src/art/sound" "$work/art/sound"
for id in 0x100 0x200 0x300 0x301 0x400 0x401; do
    [ -f "$work/art/qprobe/$id.bmp" ] || fail "artgen drew no qprobe/$id.bmp"
done
"$bin/panelhost" render "$work/trace.csv" --cycle 2 --out "$work/panel.png" --art "$work/art" >/dev/null
"$bin/panelhost" render "$work/trace.csv" --cycle 2 --gauge qprobe --out "$work/qprobe.png" --art "$work/art" >/dev/null
echo "adding a gauge: qprobe built, loaded, drawn; two files changed outside its folders"
