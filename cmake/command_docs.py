#!/usr/bin/env python3
"""Writes help2man's include file for the panelhost manual.

  command_docs.py PANELHOST SECTIONS OUT

From PANELHOST's own help texts: the top options, a COMMANDS section with
every command's description, usage, operands and options, and EXIT STATUS
from the help's footer; between them the hand-written sections of SECTIONS
(help2man's include format). Each option is a tagged paragraph, so that man
fills its text to the reader's width.
"""

import re
import subprocess
import sys

# An entry of CLI11's help: "  --dump TEXT   Write ...", its text starting
# at the help's column (after one blank when the name fills the column), or
# the name alone with its text on the next line, indented.
ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
CONTINUED = re.compile(r"^\s{6,}(\S.*)$")
COLUMN = 30
EXIT_STATUS = "\nExit status:\n"


def help_text(panelhost, *args):
    return subprocess.run([panelhost, *args, "--help"], check=True, capture_output=True, text=True).stdout


def roff(text):
    """Text as roff prints it: backslashes and dashes as themselves, no line read as a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def entries(lines):
    """(name, text) of each entry in the lines of one part of a help."""
    found = []
    for line in lines:
        continued = CONTINUED.match(line)
        if continued and found and not found[-1][1]:
            found[-1] = (found[-1][0], continued.group(1))
        elif (entry := ENTRY.match(line)):
            name, text = entry.group(1), entry.group(2) or ""
            if not text and len(line) > COLUMN and line[COLUMN - 1] == " ":
                name, text = line[:COLUMN].strip(), line[COLUMN:].strip()
            found.append((name, text))
    return found


def tagged(name, text):
    first, _, rest = name.partition(" ")
    return f".TP\n\\fB{roff(first)}\\fR{' ' + roff(rest) if rest else ''}\n{roff(text)}\n"


def parts(help_body):
    """The help cut at its headings ("Options:"): the text before them, then (heading, lines)."""
    head, found = [], []
    for line in help_body.split("\n"):
        if re.match(r"^\S.*:$", line):
            found.append((line[:-1], []))
        elif found:
            found[-1][1].append(line)
        elif line.strip():
            head.append(line)
    return head, found


def command_section(panelhost, command):
    head, found = parts(help_text(panelhost, command).split(EXIT_STATUS)[0])
    out = f".SS {command}\n"
    for line in head:
        if line.startswith("Usage: "):
            out += f".PP\nUsage: \\fB{roff(line[len('Usage: '):])}\\fR\n"
        else:
            out += f"{roff(line)}\n"
    for heading, lines in found:
        out += f".PP\n{heading}:\n" + "".join(tagged(name, text) for name, text in entries(lines))
    return out


def main():
    panelhost, sections, out_file = sys.argv[1:]
    body, _, footer = help_text(panelhost).partition(EXIT_STATUS)
    _, found = parts(body)
    top = dict(found)
    commands = [name for name, _ in entries(top["Subcommands"])]
    include = "[=OPTIONS]\n" + "".join(tagged(name, text) for name, text in entries(top["Options"]))
    include += "\n[COMMANDS]\n" + "".join(command_section(panelhost, c) for c in commands)
    with open(sections) as hand_written:
        include += "\n" + hand_written.read()
    include += "\n[EXIT STATUS]\n" + "".join(tagged(name, text) for name, text in entries(footer.split("\n")))
    with open(out_file, "w") as out:
        out.write(include)


if __name__ == "__main__":
    main()
