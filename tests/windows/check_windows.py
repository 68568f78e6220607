#!/usr/bin/env python3
"""Checks of the Windows gauge modules against the native build.

  check_windows.py prefix  --wineboot W --wineserver S --prefix DIR
  check_windows.py replay  --wine W --prefix DIR --native-exe E --windows-exe E
                           --trace T --gauges a,b,c --work DIR
  check_windows.py art     --art-dir D --native-gau F --gauge-bitmaps G
  check_windows.py module  --gau F --objdump O --wrestool R --art-dir D
                           --native-gau F --gauge-bitmaps G
  check_windows.py refuse  --wine W --prefix DIR --windows-exe E --gau F
                           --native-gau F --gauge-bitmaps G --work DIR
  check_windows.py skip    REASON

Every check prints what it compared and exits 1 on the first thing that
does not hold; `skip` exits 77, which CTest reports as skipped.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

SKIPPED = 77
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "winmm.dll", "user32.dll"}
EXPORTS = ["ImportTable", "Linkage"]
BITMAP_TYPE = 2
ENGLISH_US = 1033
FILE_HEADER_SIZE = 14   # a .bmp file's own header; a BITMAP resource starts after it
OUTPUTS = ["dump", "published", "events"]


class CheckFailed(Exception):
    pass


def fail(message):
    raise CheckFailed(message)


def wine_environment(prefix):
    env = dict(os.environ)
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEARCH="win32",
               # A console program needs neither the .NET nor the HTML runtime,
               # and their installers would stop to ask.
               WINEDLLOVERRIDES="mscoree,mshtml=")
    # Console programs only: nothing may open a window.
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    return env


def run(command, env=None, timeout=120):
    # Output through files, not pipes: a wineserver that the command starts
    # inherits them and would hold a pipe open for seconds after it ends.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(command, env=env, stdout=out, stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(command, status, out.read().decode("utf-8", "replace"),
                                           err.read().decode("utf-8", "replace"))


# ---- the Wine prefix ------------------------------------------------------

def make_prefix(args):
    prefix = Path(args.prefix)
    if (prefix / "system.reg").exists():
        print(f"Wine prefix {prefix} is ready")
        return
    prefix.parent.mkdir(parents=True, exist_ok=True)
    env = wine_environment(prefix)
    result = run([args.wineboot, "-i"], env=env, timeout=600)
    # wineboot returns while the server still writes the registry out.
    run([args.wineserver, "-w"], env=env, timeout=600)
    if result.returncode != 0 or not (prefix / "system.reg").exists():
        fail(f"wineboot -i did not create {prefix} (status {result.returncode}):\n{result.stderr}")
    print(f"created the Wine prefix {prefix}")


# ---- replay: Windows modules under Wine against the native build ----------

def replay_command(exe, args, out_dir):
    command = list(exe) + ["replay", str(Path(args.trace).resolve()), "--gauges", args.gauges]
    for name in OUTPUTS:
        command += [f"--{name}", str(out_dir / f"{name}.csv")]
    return command


def run_replay(label, command, env):
    result = run(command, env=env)
    if result.returncode != 0:
        fail(f"{label} replay failed (status {result.returncode}):\n  {' '.join(command)}\n{result.stderr}")
    return result


def first_difference(native, windows):
    """(line number, native row, windows row) of the first row that differs, or None."""
    native_rows = native.split(b"\n")
    windows_rows = windows.split(b"\n")
    for number in range(max(len(native_rows), len(windows_rows))):
        a = native_rows[number] if number < len(native_rows) else None
        b = windows_rows[number] if number < len(windows_rows) else None
        if a != b:
            return number + 1, a, b
    return None


def show_row(row):
    # A carriage return would otherwise hide the one difference there is.
    return "(no such row)" if row is None else row.decode("utf-8", "backslashreplace").replace("\r", "\\r")


def compare_replay(args):
    work = Path(args.work)
    native_dir, windows_dir = work / "native", work / "windows"
    for folder in (native_dir, windows_dir):
        folder.mkdir(parents=True, exist_ok=True)
        for name in OUTPUTS:
            (folder / f"{name}.csv").unlink(missing_ok=True)
    run_replay("native", replay_command([args.native_exe], args, native_dir), None)
    run_replay("Windows", replay_command([args.wine, args.windows_exe], args, windows_dir),
               wine_environment(args.prefix))
    problems = []
    for name in OUTPUTS:
        native = (native_dir / f"{name}.csv").read_bytes()
        windows = (windows_dir / f"{name}.csv").read_bytes()
        difference = first_difference(native, windows)
        if difference is None:
            lines = native.count(b"\n")
            print(f"{name}: {lines} lines, identical")
            continue
        line, a, b = difference
        problems.append(f"{name}.csv differs first at line {line}:\n"
                        f"  native:  {show_row(a)}\n  windows: {show_row(b)}")
    if problems:
        fail(f"{args.trace} (outputs in {work}):\n" + "\n".join(problems))


# ---- module: form, exports, imports and bitmaps of one .gau ---------------

def check_pe_form(gau, dump):
    if not re.search(r"file format pei-i386", dump):
        fail(f"{gau}: not a PE file for i386")
    if not re.search(r"^Magic\s+010b\s+\(PE32\)", dump, re.M):
        fail(f"{gau}: not PE32")
    characteristics = dump.split("Characteristics", 1)[1].split("\n\n", 1)[0]
    if not re.search(r"^\s+DLL$", characteristics, re.M):
        fail(f"{gau}: not a DLL")


def exported_names(dump):
    table = re.search(r"\[Ordinal/Name Pointer\] Table\n((?:\t\[\s*\d+\] .*\n)*)", dump)
    return sorted(re.findall(r"\] (\S+)", table.group(1))) if table else []


def check_exports_and_imports(gau, dump):
    exports = exported_names(dump)
    if exports != EXPORTS:
        fail(f"{gau}: exports {exports}, expected exactly {EXPORTS}")
    imports = re.findall(r"DLL Name: (\S+)", dump)
    foreign = [dll for dll in imports if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        fail(f"{gau}: imports {foreign}, beyond the system DLLs {sorted(SYSTEM_DLLS)}")
    print(f"PE32 i386 DLL; exports {', '.join(exports)}; imports {', '.join(imports)}")


def listed_resources(gau, wrestool):
    """{(type, name): [languages]} as wrestool lists them."""
    result = run([wrestool, "-l", str(gau)])
    if result.returncode != 0:
        fail(f"{gau}: wrestool -l failed:\n{result.stderr}")
    resources = {}
    for line in result.stdout.splitlines():
        fields = dict(re.findall(r"--(type|name|language)=(\S+)", line))
        if "type" in fields and "name" in fields:
            resources.setdefault((fields["type"], fields["name"]), []).append(fields.get("language"))
    return resources


def resource_bytes(gau, wrestool, resource_id):
    result = subprocess.run([wrestool, "-x", "--raw", f"--type={BITMAP_TYPE}", f"--name={resource_id}",
                             f"--language={ENGLISH_US}", str(gau)], capture_output=True)
    if result.returncode != 0:
        fail(f"{gau}: wrestool cannot extract bitmap {resource_id:#x}")
    return result.stdout


def art_bitmaps(art_dir):
    """{id: file} for <id>.bmp (hex, with or without 0x) in the gauge's art folder."""
    bitmaps = {}
    for file in sorted(Path(art_dir).glob("*.bmp")):
        match = re.fullmatch(r"(?:0x)?([0-9a-f]+)", file.stem.lower())
        if not match:
            fail(f"{file}: a bitmap's file name must be its resource id in hex")
        bitmaps[int(match.group(1), 16)] = file
    return bitmaps


def named_bitmaps(native_gau, tool):
    """{id: required} that the gauge's elements name, read from the native module."""
    result = run([tool, "named", str(native_gau)])
    if result.returncode != 0:
        fail(f"{native_gau}: cannot list the bitmaps its elements name:\n{result.stderr}")
    named = {}
    for line in result.stdout.split("\n"):
        if line:
            text_id, kind = line.split()
            named[int(text_id, 16)] = kind == "required"
    return named


def hex_ids(ids):
    return "[" + ", ".join(f"{i:#x}" for i in sorted(ids)) + "]"


def compare_with_elements(what, ids, named):
    missing = [i for i, required in named.items() if required and i not in ids]
    if missing:
        fail(f"{what}: the elements name bitmaps {hex_ids(missing)} that are not there")
    # A gauge's list of bitmaps may hold one that no element draws (the
    # speeds unit's empty 0x4900); it is carried all the same.
    unused = [i for i in ids if i not in named]
    if unused:
        print(f"{what}: {hex_ids(unused)} named by no element")


def check_art(args):
    art = art_bitmaps(args.art_dir)
    compare_with_elements(args.art_dir, art, named_bitmaps(args.native_gau, args.gauge_bitmaps))
    if art:
        result = run([args.gauge_bitmaps, "check"] + [str(f) for f in art.values()])
        if result.returncode != 0:
            fail(f"{args.art_dir}: bitmaps the panel cannot load:\n{result.stderr}")
    print(f"{len(art)} bitmaps in {args.art_dir}, as the elements name them: {hex_ids(art)}")


def check_bitmaps(args):
    gau = Path(args.gau)
    resources = listed_resources(gau, args.wrestool)
    bitmaps = {int(name): languages for (kind, name), languages in resources.items()
               if kind == str(BITMAP_TYPE) and name.isdigit()}
    for resource_id, languages in sorted(bitmaps.items()):
        if languages != [str(ENGLISH_US)]:
            fail(f"{gau}: bitmap {resource_id:#x} has languages {languages}, expected only {ENGLISH_US}")
    art = art_bitmaps(args.art_dir)
    if set(bitmaps) != set(art):
        fail(f"{gau}: bitmap resources {hex_ids(bitmaps)}\n  differ from {args.art_dir}: {hex_ids(art)}")
    for resource_id, file in art.items():
        if resource_bytes(gau, args.wrestool, resource_id) != file.read_bytes()[FILE_HEADER_SIZE:]:
            fail(f"{gau}: bitmap {resource_id:#x} is not the bitmap of {file}")
    compare_with_elements(gau, bitmaps, named_bitmaps(args.native_gau, args.gauge_bitmaps))
    print(f"{len(bitmaps)} bitmaps, language {ENGLISH_US}, equal to {args.art_dir}: {hex_ids(bitmaps)}")


# ---- refuse: the Windows host turns away a module with a broken bitmap ----

def u16(data, at):
    return int.from_bytes(data[at:at + 2], "little")


def u32(data, at):
    return int.from_bytes(data[at:at + 4], "little")


def put(data, at, value, size):
    data[at:at + size] = value.to_bytes(size, "little")


class PeResources:
    """File offsets of one bitmap's entries in a PE32 file's resource tree."""

    def __init__(self, data):
        pe = u32(data, 0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            fail("not a PE file")
        sections, optional_size = u16(data, pe + 6), u16(data, pe + 20)
        optional = pe + 24
        self.data = data
        self.sections = [(u32(data, s + 12), u32(data, s + 16), u32(data, s + 20))
                         for s in (optional + optional_size + 40 * i for i in range(sections))]
        self.base = self.offset(u32(data, optional + 96 + 8 * 2))

    def offset(self, rva):
        for address, raw_size, raw_offset in self.sections:
            if address <= rva < address + raw_size:
                return raw_offset + rva - address
        fail(f"address {rva:#x} lies in no section")

    def entries(self, directory):
        """(id, file offset of the entry, offset in the tree of what it points to)"""
        start = self.base + directory
        count = u16(self.data, start + 12) + u16(self.data, start + 14)
        for entry in range(start + 16, start + 16 + 8 * count, 8):
            # The top bit only tells a subdirectory from a data entry.
            yield u32(self.data, entry), entry, u32(self.data, entry + 4) & 0x7FFFFFFF

    def child(self, directory, wanted):
        for ident, entry, child in self.entries(directory):
            if ident == wanted:
                return entry, child
        fail(f"no resource entry {wanted}")

    def bitmap(self, resource_id):
        """(language entry, data entry, data) file offsets of the bitmap's first language."""
        _, types = self.child(0, BITMAP_TYPE)
        _, names = self.child(types, resource_id)
        _, language_entry, data_entry = next(self.entries(names))
        return language_entry, self.base + data_entry, self.offset(u32(self.data, self.base + data_entry))


def break_language(pe, resource_id):
    language_entry, _, _ = pe.bitmap(resource_id)
    put(pe.data, language_entry, 1031, 4)
    return f"bitmap {resource_id:#x} is not in the module (language {ENGLISH_US})"


def break_bit_count(pe, resource_id):
    _, _, data = pe.bitmap(resource_id)
    put(pe.data, data + 14, 4, 2)
    return f"bitmap {resource_id:#x}: 4 bits per pixel, not 8"


def break_length(pe, resource_id):
    _, data_entry, _ = pe.bitmap(resource_id)
    size = u32(pe.data, data_entry + 4) - 1
    put(pe.data, data_entry + 4, size, 4)
    return f"the resource has {size}"


def check_refusal(args):
    gau = Path(args.gau)
    required = sorted(i for i, needed in named_bitmaps(args.native_gau, args.gauge_bitmaps).items() if needed)
    if not required:
        fail(f"{args.native_gau}: its elements need no bitmap to break")
    work = Path(args.work)
    work.mkdir(parents=True, exist_ok=True)
    trace = work / "one_cycle.csv"
    trace.write_text("altitude\n0\n")
    cases = [("untouched", None), ("language 1031", break_language), ("4 bits per pixel", break_bit_count),
             ("one byte short", break_length)]
    for name, breaker in cases:
        modules = work / name.replace(" ", "_")
        modules.mkdir(exist_ok=True)
        pe = PeResources(bytearray(gau.read_bytes()))
        expected = breaker(pe, required[0]) if breaker else None
        (modules / gau.name).write_bytes(pe.data)
        command = [args.wine, args.windows_exe, "replay", str(trace), "--gauges", gau.stem, "--modules", str(modules)]
        result = run(command, env=wine_environment(args.prefix))
        if expected is None and result.returncode != 0:
            fail(f"{name}: the unchanged copy does not load:\n{result.stderr}")
        if expected is not None and (result.returncode != 2 or expected not in result.stderr):
            fail(f"{name}: expected status 2 and '{expected}', got status {result.returncode}:\n{result.stderr}")
        print(f"{name}: {'loads' if expected is None else result.stderr.strip()}")


def check_module(args):
    dump = run([args.objdump, "-p", args.gau]).stdout
    check_pe_form(args.gau, dump)
    check_exports_and_imports(args.gau, dump)
    check_bitmaps(args)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    prefix = commands.add_parser("prefix")
    prefix.add_argument("--wineboot", required=True)
    prefix.add_argument("--wineserver", required=True)
    prefix.add_argument("--prefix", required=True)
    replay = commands.add_parser("replay")
    for option in ("--wine", "--prefix", "--native-exe", "--windows-exe", "--trace", "--gauges", "--work"):
        replay.add_argument(option, required=True)
    art = commands.add_parser("art")
    for option in ("--art-dir", "--native-gau", "--gauge-bitmaps"):
        art.add_argument(option, required=True)
    module = commands.add_parser("module")
    for option in ("--gau", "--objdump", "--wrestool", "--art-dir", "--native-gau", "--gauge-bitmaps"):
        module.add_argument(option, required=True)
    refuse = commands.add_parser("refuse")
    for option in ("--wine", "--prefix", "--windows-exe", "--gau", "--native-gau", "--gauge-bitmaps", "--work"):
        refuse.add_argument(option, required=True)
    skip = commands.add_parser("skip")
    skip.add_argument("reason")
    args = parser.parse_args()
    try:
        if args.command == "skip":
            print(args.reason)
            return SKIPPED
        {"prefix": make_prefix, "replay": compare_replay, "art": check_art, "module": check_module,
         "refuse": check_refusal}[args.command](args)
    except CheckFailed as problem:
        print(f"FAILED: {problem}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as expired:
        print(f"FAILED: timed out: {' '.join(map(str, expired.cmd))}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
