#!/usr/bin/env bash
# Replays the takeoff through the two EPR gauges and prints, once a second,
# what each shows: the readout, the limit marker and whether needle and
# readout are visible.
set -euo pipefail
panelhost=$1
trace=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$panelhost" replay "$trace" --gauges qthr1,qthr2 --dump "$work/dump.csv" >/dev/null
awk -F, '
  NR == 1 { next }
  ($1 - 1) % 18 != 0 { next }
  { key = $1 "," $2 }
  $3 == 2 { text[key] = $7; gsub(/"/, "", text[key]); shown[key] = ($6 == 0) ? "shown" : "hidden" }
  $3 == 4 { limit[key] = sprintf("%.2f", $5) }
  $3 == 5 { cover[key] = ($5 == 1) ? "off" : "ON" }
  $2 == "qthr2" && $3 == 5 {
    c = $1
    printf "%4d s | %-6s %-5s %-6s %-5s | %-6s %-5s %-6s %-5s\n", (c - 1) / 18,
      text[c ",qthr1"], limit[c ",qthr1"], shown[c ",qthr1"], cover[c ",qthr1"],
      text[c ",qthr2"], limit[c ",qthr2"], shown[c ",qthr2"], cover[c ",qthr2"]
  }
  BEGIN {
    printf "%6s | %-26s | %-26s\n", "time", "qthr1 (engine 1)", "qthr2 (engine 2)"
    printf "%6s | %-6s %-5s %-6s %-5s | %-6s %-5s %-6s %-5s\n", "", "EPR", "limit", "needle", "cover", "EPR", "limit", "needle", "cover"
  }
' "$work/dump.csv"
