#!/usr/bin/env python3
"""Says which rows of the recorded outputs a change moves: given two folders
of dump, published and events files (before and after, as check_outputs.sh
writes them), counts per file the differing rows by gauge, element and
channel (name for published rows, gauge for events) and by the columns that
differ, with one example of each.

    changed_rows.py BEFORE_DIR AFTER_DIR
"""
import collections
import csv
import pathlib
import sys


def row_key(name, header, before, after):
    if name.endswith('.dump.csv'):
        where = tuple(before[1:4])      # gauge, element, channel
    else:
        where = tuple(before[1:2])      # published name or events gauge
    columns = tuple(h for h, x, y in zip(header, before, after) if x != y)
    return where + columns


def compare(before_file, after_file):
    before = list(csv.reader(open(before_file, newline='')))
    after = list(csv.reader(open(after_file, newline='')))
    if len(before) != len(after):
        print(f'{before_file.name}: {len(before) - 1} rows before, {len(after) - 1} after')
        return
    counts, examples = collections.Counter(), {}
    for old, new in zip(before[1:], after[1:]):
        if old != new:
            key = row_key(before_file.name, before[0], old, new)
            counts[key] += 1
            examples.setdefault(key, (old, new))
    print(f'{before_file.name}: {sum(counts.values())} of {len(before) - 1} rows differ')
    for key, count in sorted(counts.items()):
        old, new = examples[key]
        print(f'  {" ".join(key)}: {count} rows, e.g. {",".join(old)} -> {",".join(new)}')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before_dir, after_dir = map(pathlib.Path, sys.argv[1:])
    for before_file in sorted(before_dir.glob('*.csv')):
        after_file = after_dir / before_file.name
        if not after_file.is_file():
            print(f'{before_file.name}: missing from {after_dir}')
            continue
        compare(before_file, after_file)


if __name__ == '__main__':
    main()
