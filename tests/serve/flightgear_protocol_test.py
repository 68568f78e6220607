#!/usr/bin/env python3
"""The FlightGear protocol file, its page and the flight recorded through it.

  flightgear_protocol_test.py SOURCE_DIR

- flightgear/panel-instruments.xml writes one line a datagram of name=value pairs
  separated by ',', each chunk's format starting with its own name and '=';
- every name is a token name of docs/tokens.md, or a source form that
  docs/flightgear.md marks as such;
- docs/flightgear.md's table lists the same chunks, in the same order, with the
  same FlightGear property and the same factor and offset;
- every line of tests/serve/data/flightgear-cut.lines carries exactly those names,
  each value printed as its chunk's format prints it, and the flight moves: the
  wheels leave the ground, the altitude and the airspeed rise, the heading turns,
  the DME distance changes.

Prints what it checked; exits 1 with the file and line of the first thing that does
not hold.
"""

import math
import os
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

PROTOCOL = "flightgear/panel-instruments.xml"
PAGE = "docs/flightgear.md"
TOKENS = "docs/tokens.md"
CUT = "tests/serve/data/flightgear-cut.lines"
SOURCE_FORM = "(source form)"
# One printf conversion, the only kinds the file uses.
CONVERSION = re.compile(r"%(\.\d+)?[df]")


class CheckFailed(Exception):
    pass


def check(condition, where, message):
    if not condition:
        raise CheckFailed(f"{where}: {message}")


def check_same_names(names, expected, where, what):
    """names equal expected, or the first place they part named."""
    for index, (name, wanted) in enumerate(zip(names, expected)):
        check(name == wanted, where, f"{what} {index + 1} is '{name}', the protocol file's '{wanted}'")
    check(len(names) == len(expected), where,
          f"{len(names)} {what}s where the protocol file has {len(expected)}")


def protocol_chunks(path):
    """The output block's chunks as dicts of name, node, type, format, factor, offset."""
    output = ET.parse(path).getroot().find("generic/output")
    check(output is not None, path, "no <generic><output> block")
    check(output.findtext("var_separator") == ",", path, "var_separator is not ','")
    check(output.findtext("line_separator") == "newline", path, "line_separator is not newline")
    check(output.findtext("binary_mode", "false") == "false", path, "not an ASCII protocol")
    chunks = []
    for element in output.findall("chunk"):
        chunk = {key: (element.findtext(key) or "").strip()
                 for key in ("name", "node", "type", "format", "factor", "offset")}
        where = f"{path}: chunk '{chunk['name']}'"
        check(chunk["format"].startswith(chunk["name"] + "="), where,
              f"format '{chunk['format']}' does not write its name and '='")
        check(len(CONVERSION.findall(chunk["format"])) == 1 and chunk["format"].count("%") == 1, where,
              f"format '{chunk['format']}' is not one %d or %f conversion")
        # FlightGear hands printf an int for int and bool chunks, a double for float ones.
        wanted = {"int": "d", "bool": "d", "float": "f"}.get(chunk["type"])
        check(wanted and chunk["format"].endswith(wanted), where,
              f"type '{chunk['type']}' does not print with '{chunk['format']}'")
        chunks.append(chunk)
    names = [chunk["name"] for chunk in chunks]
    check(len(names) == len(set(names)), path, "a name is written twice")
    check(names, path, "no chunks")
    return chunks


def token_names(path):
    names = set()
    for line in Path(path).read_text().splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) >= 2 and cells[0].startswith("0x"):
            names.add(cells[1].strip("`"))
    check(names, path, "no token table")
    return names


def page_rows(path):
    """The chunk table's rows: name, property, scale, sent-as."""
    rows = []
    for number, line in enumerate(Path(path).read_text().splitlines(), 1):
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.startswith("| `") and len(cells) == 4:
            rows.append({"line": number, "name": cells[0].strip("`"), "node": cells[1].strip("`"),
                         "scale": cells[2], "sent_as": cells[3]})
    check(rows, path, "no chunk table")
    return rows


def scale_of(text):
    """'x 127', 'x 2 - 1', 'x 0.909091 (1 / 1.1)', 'as is' as (factor, offset) strings."""
    match = re.fullmatch(r"(?:as is|x (\S+)(?: ([+-]) (\S+))?)(?: \(.*\))?", text)
    if not match:
        return None
    factor, sign, offset = match.groups()
    return factor or "", (("-" if sign == "-" else "") + offset) if offset else ""


def check_page(chunks, rows, tokens):
    check_same_names([r["name"] for r in rows], [c["name"] for c in chunks], PAGE, "table row")
    for chunk, row in zip(chunks, rows):
        where = f"{PAGE}:{row['line']}"
        check(row["node"] == chunk["node"], where,
              f"'{row['name']}' reads {row['node']}, the protocol file {chunk['node']}")
        check(scale_of(row["scale"]) == (chunk["factor"], chunk["offset"]), where,
              f"'{row['name']}' scaled '{row['scale']}', the protocol file factor '{chunk['factor']}' "
              f"offset '{chunk['offset']}'")
        is_token = row["name"] in tokens
        check(is_token != (SOURCE_FORM in row["sent_as"]), where,
              f"'{row['name']}' is " + ("a token name yet marked a source form" if is_token
                                        else f"neither a token of {TOKENS} nor marked {SOURCE_FORM}"))


def printed(chunk, value):
    """The text FlightGear's chunk prints for value, which the cut must hold."""
    conversion = CONVERSION.search(chunk["format"]).group(0)
    return conversion % (int(value) if conversion.endswith("d") else value)


def cut_columns(chunks, path):
    """The cut's values by name, one entry a line, each checked against its chunk's format."""
    data = Path(path).read_bytes()
    check(data.endswith(b"\n"), path, "the last datagram has no newline")
    columns = {chunk["name"]: [] for chunk in chunks}
    try:
        lines = data.decode("ascii").split("\n")[:-1]
    except UnicodeDecodeError as error:
        raise CheckFailed(f"{path}: byte {error.start} is not ASCII")
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        pairs = [pair.partition("=") for pair in line.split(",")]
        check_same_names([name for name, _, _ in pairs], list(columns), where, "pair")
        for chunk, (name, _, text) in zip(chunks, pairs):
            try:
                value = float(text)
            except ValueError:
                raise CheckFailed(f"{where}: {name}={text!r} is not a number")
            check(math.isfinite(value) and printed(chunk, value) == text, where,
                  f"{name}={text!r} is not what '{chunk['format']}' prints")
            columns[name].append(value)
    check(len(columns["altitude"]) > 1, path, "fewer than two datagrams")
    return columns


def heading_turned(headings):
    """Degrees between the extremes of a heading track that may cross north."""
    unwrapped, previous = [], None
    for heading in headings:
        if previous is not None:
            heading = previous + (heading - previous + 180.0) % 360.0 - 180.0
        unwrapped.append(heading)
        previous = heading
    return max(unwrapped) - min(unwrapped)


def check_flight(columns):
    ground = columns["on_ground"]
    check(ground[0] == 1 and ground[-1] == 0, CUT, "the cut does not start on the ground and end airborne")
    lifted = ground.index(0)
    checks = [
        ("the altitude rises over 500 ft after the wheels leave",
         columns["altitude"][-1] - columns["altitude"][lifted] > 500),
        ("the airspeed rises from under 30 kt to over 60 kt",
         min(columns["ias"]) < 30 and max(columns["ias"]) > 60),
        ("the vertical speed exceeds 2 m/s (512 in 1/256 m/s)", max(columns["vertical_speed"]) > 512),
        ("the heading turns over 45 degrees", heading_turned(columns["true_heading"]) > 45),
        ("the DME distance changes by over 0.5 nm",
         max(columns["nav1_dme"]) - min(columns["nav1_dme"]) > 0.5),
        ("the NAV1 signal is received", max(columns["nav1_signal"]) > 20),
        ("the engine runs", min(columns["eng1_running"]) > 10),
    ]
    for description, holds in checks:
        check(holds, CUT, f"not so: {description}")
    return [description for description, _ in checks]


def main():
    os.chdir(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
    try:
        chunks = protocol_chunks(PROTOCOL)
        check_page(chunks, page_rows(PAGE), token_names(TOKENS))
        columns = cut_columns(chunks, CUT)
        held = check_flight(columns)
    except (CheckFailed, OSError, ET.ParseError) as failure:
        print(failure, file=sys.stderr)
        return 1
    print(f"{PROTOCOL}: {len(chunks)} chunks, the same in {PAGE}'s table")
    print(f"{CUT}: {len(columns['altitude'])} datagrams in those names and formats; " + "; ".join(held))
    return 0


if __name__ == "__main__":
    sys.exit(main())
