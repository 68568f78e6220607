#!/usr/bin/env bash
# Replays every trace of scenarios/ and flies the demo flight, then compares
# the SHA-256 of each dump, published and events file with the ones recorded
# in outputs.sha256. A change that must not change behaviour keeps them all;
# one that should (a mend) re-records them and says which rows changed:
#   tests/regression/check_outputs.sh PANELHOST --record
# (changed_rows.py beside this script counts the rows that differ between two
# folders of such outputs, one written before the change and one after).
set -euo pipefail
panelhost=$1
mode=${2:-check}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
recorded=$here/outputs.sha256
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for trace in "$source_dir"/scenarios/*.csv; do
    name=$(basename "$trace" .csv)
    "$panelhost" replay "$trace" --dump "$work/$name.dump.csv" --published "$work/$name.published.csv" \
        --events "$work/$name.events.csv" >/dev/null
done
"$panelhost" demo --out "$work/demo" --no-gif --no-film --dump "$work/demo.dump.csv" >/dev/null
cp "$work/demo/events.csv" "$work/demo.events.csv"
cp "$work/demo/published.csv" "$work/demo.published.csv"

(cd "$work" && sha256sum -- *.dump.csv *.published.csv *.events.csv) >"$work/actual.sha256"
if [ "$mode" = --record ]; then
    cp "$work/actual.sha256" "$recorded"
    echo "recorded $(wc -l <"$recorded") outputs in $recorded"
    exit 0
fi
if ! diff -u "$recorded" "$work/actual.sha256"; then
    echo "outputs differ from the recorded ones (lines marked - and + above)" >&2
    exit 1
fi
echo "$(wc -l <"$recorded") outputs identical to the recorded ones"
