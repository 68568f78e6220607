#!/usr/bin/env python3
"""Checks of what leaves the build tree: the installed prefix, the Debian
package and the simulator bundle.

  check_install.py prefix --build B --native-exe E --source S --version V
  check_install.py deb    --build B --native-exe E --source S --version V --work DIR
  check_install.py bundle --zip Z --debug-zip D --gauge-interface G --check-windows C --objdump O
                          --wrestool R --art-dir A --native-bin N --gauge-bitmaps T
                          --sox X --version V --work DIR
  check_install.py skip   REASON

Every check prints what it compared and exits 1 on the first thing that does
not hold; `skip` exits 77, which CTest reports as skipped.
"""

import argparse
import fcntl
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.request
import zipfile
from pathlib import Path

SKIPPED = 77
PROJECT = "panel_instruments"
PACKAGE = "panel-instruments"
TRACE = "scenarios/takeoff.csv"
RENDER_CYCLE = "300"
OUTPUTS = ["dump", "published", "events"]
# The names the rest of the panel publishes for the gauges, with the one
# value each counts as set (the bundle's text must name them all).
PANEL_SWITCHES = ["power", "stbypoweron", "vf", "groundspeed", "toga", "clb", "crz", "con", "rangeb", "mfd",
                  "navaid", "irs"]
BUNDLE_TEXT = "panel_instruments-variables.txt"


class CheckFailed(Exception):
    pass


def fail(message):
    raise CheckFailed(message)


def run(command, expect=0, timeout=300, **kwargs):
    result = subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=timeout, **kwargs)
    if expect is not None and result.returncode != expect:
        fail(f"{' '.join(map(str, command))}: status {result.returncode}, expected {expect}\n"
             f"{result.stdout}{result.stderr}")
    return result


def fresh_dir(path):
    path = Path(path)
    shutil.rmtree(path, ignore_errors=True)
    path.mkdir(parents=True)
    return path


# ---- running a panelhost: its outputs against the build tree's ------------

def replay_outputs(exe, source, out_dir, cwd):
    out_dir.mkdir(parents=True, exist_ok=True)
    options = []
    for output in OUTPUTS:
        options += [f"--{output}", out_dir / f"{output}.csv"]
    run([exe, "replay", source / TRACE] + options, cwd=cwd)
    return {output: (out_dir / f"{output}.csv").read_bytes() for output in OUTPUTS}


def render_picture(exe, source, out_file, cwd):
    run([exe, "render", source / TRACE, "--cycle", RENDER_CYCLE, "--out", out_file], cwd=cwd)
    return out_file.read_bytes()


def compare_with_build(label, exe, args, work):
    """The panelhost under test replays and draws exactly as the build's."""
    cwd = work / "cwd"
    cwd.mkdir(parents=True, exist_ok=True)
    expected = replay_outputs(args.native_exe, args.source, work / "build_outputs", cwd)
    actual = replay_outputs(exe, args.source, work / f"{label}_outputs", cwd)
    for output in OUTPUTS:
        if actual[output] != expected[output]:
            fail(f"{label}: replay --{output} differs from the build tree's")
    if render_picture(exe, args.source, work / f"{label}.png", cwd) != \
            render_picture(args.native_exe, args.source, work / "build.png", cwd):
        fail(f"{label}: render differs from the build tree's")
    print(f"{label}: replay of {TRACE} ({', '.join(OUTPUTS)}) and render after cycle {RENDER_CYCLE} "
          f"equal to the build tree's")


def check_version(exe, version):
    answer = run([exe, "--version"]).stdout.strip()
    if answer != f"panelhost {version}":
        fail(f"{exe} --version: '{answer}', expected 'panelhost {version}'")
    print(f"--version: {answer}")


# ---- prefix: install, move, run --------------------------------------------

def runpaths(file):
    dynamic = run(["readelf", "-d", file]).stdout
    return re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)


def check_runpaths(prefix, build):
    modules_dir = prefix / "lib" / PROJECT
    elves = [prefix / "bin/panelhost"] + sorted(modules_dir.glob("*.so")) + sorted(modules_dir.glob("*.gau"))
    for file in elves:
        for path in runpaths(file):
            if str(build) in path or not all(p.startswith("$ORIGIN") for p in path.split(":")):
                fail(f"{file}: runpath '{path}' is not relative to $ORIGIN")
    if runpaths(prefix / "bin/panelhost") != [f"$ORIGIN/../lib/{PROJECT}"]:
        fail(f"panelhost: runpath {runpaths(prefix / 'bin/panelhost')}, expected $ORIGIN/../lib/{PROJECT}")
    print(f"runpaths: panelhost $ORIGIN/../lib/{PROJECT}; {len(elves) - 1} libraries and modules without build paths")


def expected_files(prefix, gauges):
    return [prefix / "bin/panelhost", prefix / "lib" / PROJECT / "libhost_core.so",
            prefix / "lib" / PROJECT / "panelhost_drawing.so",
            prefix / "share/man/man1/panelhost.1.gz", prefix / "share/bash-completion/completions/panelhost"] + \
           [prefix / "lib" / PROJECT / f"{g}.{kind}" for g in gauges
            for kind in ("gau", "elements")] + \
           [prefix / "share" / PROJECT / "art/sound/rw302v1.wav", prefix / "share" / PROJECT / "art/qcdu",
            prefix / "share" / PROJECT / "serve_page/index.html",
            prefix / "share" / PROJECT / "flightgear/panel-instruments.xml"]


def completions(prefix, words, cwd):
    """COMPREPLY of the installed completion script for a command line being typed, in cwd."""
    script = prefix / "share/bash-completion/completions/panelhost"
    line = " ".join(f"'{w}'" for w in words)
    result = run(["bash", "-c", f'source "{script}"; COMP_WORDS=({line}); COMP_CWORD={len(words) - 1}; '
                  f'_panelhost; printf "%s\\n" "${{COMPREPLY[@]}}"'], cwd=cwd)
    return [w for w in result.stdout.split("\n") if w]


# The folder the completion runs in holds this file: where file names are
# completed, it is offered.
COMPLETION_FILE = "flight.csv"
COMPLETION_CASES = [
    # typed so far, the words that must be offered, the words that must not
    # (None: nothing at all may be offered)
    (["panelhost", "re"], ["replay", "render"], ["demo", "serve"]),
    (["panelhost", "--ver"], ["--version"], ["replay"]),
    (["panelhost", "replay", "--du"], ["--dump"], ["--dump-x"]),
    (["panelhost", "render", "--"], ["--cycle"], ["--dump"]),
    (["panelhost", "demo", "--no"], ["--no-gif"], ["--art"]),
    (["panelhost", "serve", "--li"], ["--listen"], ["--trace"]),
    (["panelhost", "serve", "--la"], ["--layout"], ["--listen"]),
    (["panelhost", "replay", ""], [COMPLETION_FILE], ["--dump"]),
    (["panelhost", "replay", "--dump", ""], [COMPLETION_FILE], []),
    (["panelhost", "serve", "--listen", ""], [], None),
    (["panelhost", "render", "--cycle", ""], [], None),
    (["panelhost", "render", "--scale", ""], [], None),
    (["panelhost", "completion", ""], ["bash"], [COMPLETION_FILE]),
    (["panelhost", "render", "--gauge", "qN"], ["qNavdsp"], ["qcdu"]),
    (["panelhost", "render", "--gauge", ""], ["qswitch", "qthr1"], [COMPLETION_FILE]),
    (["panelhost", "serve", "--gauges", "qthr1,qc"], ["qthr1,qcdu"], ["qcdu"]),
    (["panelhost", "serve", "--gauges", "qthr1,"], ["qthr1,qthr2", "qthr1,qNavdsp"], ["qthr1,qthr1", COMPLETION_FILE]),
    (["panelhost", "elements", "--gauges", "qcdu,qthr2,qthr"], ["qcdu,qthr2,qthr1"], ["qcdu,qthr2,qthr2"]),
]


def check_completion(prefix, cwd):
    cwd = fresh_dir(cwd)
    (cwd / COMPLETION_FILE).write_text("power\n1\n")
    for words, offered, not_offered in COMPLETION_CASES:
        replies = completions(prefix, words, cwd)
        wrong = replies if not_offered is None else [w for w in not_offered if w in replies]
        if any(w not in replies for w in offered) or wrong:
            fail(f"completion of {' '.join(words)!r}: {replies}, expected {offered} and not {not_offered or 'anything'}")
    print(f"bash completion: {len(COMPLETION_CASES)} command lines complete as expected")


MANUAL_WIDTH = 80
MANUAL_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "TRACE FORMAT", "EXIT STATUS", "FILES",
                   "EXAMPLES"]


def check_manual(prefix, build, version):
    page = prefix / "share/man/man1/panelhost.1.gz"
    roff = run(["zcat", page]).stdout
    for needed in [".SH NAME", "panelhost \\- load", ".SS replay", ".SS render", ".SS demo", ".SS serve",
                   "bad input or usage", version]:
        if needed not in roff:
            fail(f"panelhost.1: no '{needed}'")
    if str(build) in roff:
        fail(f"panelhost.1 names the build tree {build}")
    sections = re.findall(r'^\.SH "?([^"\n]+)"?$', roff, re.M)
    if [s for s in sections if s in MANUAL_SECTIONS] != MANUAL_SECTIONS:
        fail(f"panelhost.1: sections {sections}, expected {MANUAL_SECTIONS} in that order")
    # Every path the FILES section names is where the install put it.
    listed = re.findall(r"^\.I PREFIX/(\S+)$", roff.split(".SH FILES", 1)[1].split("\n.SH ", 1)[0], re.M)
    absent = [p for p in listed if not (prefix / p).exists()]
    if not listed or absent:
        fail(f"panelhost.1: FILES names {listed}; not installed: {absent}")
    warnings = run(["sh", "-c", 'zcat "$1" | groff -man -ww -z', "sh", page]).stderr
    if warnings:
        fail(f"panelhost.1: groff warns:\n{warnings}")
    shown = run(["man", "-l", page], env=dict(os.environ, MANWIDTH=str(MANUAL_WIDTH))).stdout.split("\n")
    wide = [line for line in shown if len(line) > MANUAL_WIDTH]
    if wide:
        fail(f"panelhost.1: {len(wide)} lines wider than {MANUAL_WIDTH} columns: {wide[:3]}")
    print(f"manual: {', '.join(MANUAL_SECTIONS)}; every command, the version, no build path; FILES all installed "
          f"({len(listed)} paths); {len(shown)} lines within {MANUAL_WIDTH} columns, no groff warning")


# What an installed panelhost must take from its own prefix: with one of its
# files gone, the command fails naming that file under the moved prefix.
PREFIX_LOOKUPS = [
    ("lib/panel_instruments/qcdu.gau", ["replay", TRACE]),
    ("lib/panel_instruments/panelhost_drawing.so", ["render", TRACE, "--cycle", RENDER_CYCLE, "--out", "refused.png"]),
    ("share/panel_instruments/art/qthr1/0x1100.bmp", ["render", TRACE, "--cycle", RENDER_CYCLE, "--out", "refused.png"]),
    ("share/panel_instruments/serve_page/index.html", ["serve", "--listen", "127.0.0.1:0"]),
]


def check_prefix_lookups(prefix, source, cwd):
    for relative, command in PREFIX_LOOKUPS:
        file = prefix / relative
        if not file.exists():
            fail(f"{file}: not installed")
        kept = file.with_name(file.name + ".kept")
        file.rename(kept)
        try:
            args = [prefix / "bin/panelhost"] + [source / word if word == TRACE else word for word in command]
            result = run(args, expect=2, cwd=cwd)
            if str(file) not in result.stderr:
                fail(f"{command[0]} without {relative}: '{result.stderr.strip()}' does not name {file}")
            if (cwd / "refused.png").exists():
                fail(f"{command[0]} without {relative} wrote a picture")
        finally:
            kept.rename(file)
        print(f"{command[0]} takes {relative} from the prefix: {result.stderr.strip()}")


def check_prefix(args):
    # A fresh prefix outside the build tree, so nothing it runs can lean on a build file by accident.
    with tempfile.TemporaryDirectory(prefix="panel-install-") as scratch:
        check_moved_prefix(args, Path(scratch))


def fetched(url):
    with urllib.request.urlopen(url, timeout=30) as answer:
        return answer.read()


def check_serve(prefix, cwd):
    """The live bench serves its page and the callouts from the prefix."""
    bench = subprocess.Popen([prefix / "bin/panelhost", "serve", "--listen", "127.0.0.1:0"], cwd=cwd,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        line = bench.stdout.readline()
        url = re.search(r"http://127\.0\.0\.1:\d+/", line)
        if not url:
            fail(f"serve: no address in '{line.strip()}' {bench.stderr.read() if bench.poll() is not None else ''}")
        share = prefix / "share" / PROJECT
        for path, file in [("", "serve_page/index.html"), ("sound/rw302v1.wav", "art/sound/rw302v1.wav")]:
            if fetched(url.group(0) + path) != (share / file).read_bytes():
                fail(f"serve: /{path} is not {share / file}")
    finally:
        bench.send_signal(signal.SIGTERM)
        bench.communicate(timeout=30)
    print(f"serve: the page and the callouts from {share}")


def check_moved_prefix(args, work):
    first, moved = work / "installed", work / "moved/elsewhere"
    run(["cmake", "--install", args.build, "--prefix", first])
    moved.parent.mkdir(parents=True)
    first.rename(moved)
    missing = [str(f) for f in expected_files(moved, args.gauges) if not f.exists()]
    if missing:
        fail(f"not installed: {missing}")
    print(f"installed into {first}, moved to {moved}: every expected file there")
    exe = moved / "bin/panelhost"
    check_runpaths(moved, Path(args.build).resolve())
    check_version(exe, args.version)
    compare_with_build("moved prefix", exe, args, work)
    check_prefix_lookups(moved, Path(args.source), work / "cwd")
    check_serve(moved, work / "cwd")
    listed = run([exe, "elements", "--gauges", "qthr1"]).stdout
    if "\nqthr1,3,needle,epr_needle," not in listed:
        fail(f"panelhost elements does not name the elements from the prefix: {listed}")
    print("elements: named from the prefix's .elements files")
    unknown = run([exe, "bogus"], expect=2)
    if "unknown command 'bogus'" not in unknown.stderr:
        fail(f"panelhost bogus: '{unknown.stderr.strip()}'")
    print(f"panelhost bogus: {unknown.stderr.strip()}")
    check_completion(moved, work / "completion")
    check_manual(moved, Path(args.build).resolve(), args.version)


# ---- deb: build, install, run, purge ----------------------------------------

APT = ["apt-get", "-y", "-o", "DPkg::Lock::Timeout=300"]
# The package is the machine's, shared by every build tree on it: one check at a time.
MACHINE_LOCK = Path("/run/lock/panel-instruments-package-check.lock")


def apt(command, cwd=None):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    return run(APT + command, env=env, timeout=600, cwd=cwd)


def dpkg_status():
    """dpkg's status of the package ("install ok installed", "deinstall ok config-files", ...), or None."""
    result = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], expect=None)
    return result.stdout.strip() if result.returncode == 0 and "not-installed" not in result.stdout else None


def deb_field(deb, field):
    return run(["dpkg-deb", "-f", deb, field]).stdout.strip()


def check_control(deb):
    """The control fields a user of the package reads: who keeps it, what it needs and what it wants."""
    maintainer = deb_field(deb, "Maintainer")
    if not maintainer.startswith("The panel instruments developers <"):
        fail(f"{deb.name}: Maintainer '{maintainer}' does not name the project")
    recommends = re.split(r",\s*", deb_field(deb, "Recommends"))
    if "ffmpeg" not in recommends:
        fail(f"{deb.name}: Recommends {recommends}, expected ffmpeg (panelhost demo encodes with it)")
    depends = deb_field(deb, "Depends")
    needed = ["libc6", "libstdc++6", "libcairo2", "libpango-1.0-0", "libgif7"]
    if not all(re.search(rf"(^|,\s*){re.escape(n)}\b", depends) for n in needed):
        fail(f"{deb.name}: Depends '{depends}' lacks one of {needed}")
    print(f"{deb.name} ({deb.stat().st_size} bytes), Maintainer: {maintainer}, Recommends: {', '.join(recommends)}, "
          f"Depends: {depends}")


def expected_docs(source):
    """The documents the package must hold, from the source tree: the guides (not the simulator
    bundle's page) and every starter file."""
    guides = [f"docs/{f.name}" for f in sorted((source / "docs").glob("*.md")) if f.name != "simulator.md"]
    examples = [str(f.relative_to(source)) for f in sorted((source / "examples").rglob("*")) if f.is_file()]
    return ["copyright", "README.md"] + guides + examples


def check_contents(deb, args, work):
    """What the package installs: the documents, the manual and the modules (without debugging sections)."""
    tree = fresh_dir(work / "contents")
    run(["dpkg-deb", "-x", deb, tree])
    doc = tree / "usr/share/doc" / PACKAGE
    wanted = [doc / f for f in expected_docs(args.source)] + \
             [tree / "usr/share/man/man1/panelhost.1.gz", tree / "usr/bin/panelhost"] + \
             [tree / "usr/lib" / PROJECT / f"{g}.gau" for g in args.gauges]
    missing = [str(f.relative_to(tree)) for f in wanted if not f.is_file()]
    if missing:
        fail(f"{deb.name}: does not hold {missing}")
    if (doc / "docs/simulator.md").exists():
        fail(f"{deb.name}: holds the simulator bundle's docs/simulator.md")
    for file in ["README.md"] + [f for f in expected_docs(args.source) if f.startswith(("docs/", "examples/"))]:
        if (doc / file).read_bytes() != (args.source / file).read_bytes():
            fail(f"{deb.name}: {file} is not the source tree's")
    check_copyright(doc / "copyright", args.source / "LICENSE")
    for elf in [tree / "usr/bin/panelhost"] + [tree / "usr/lib" / PROJECT / f"{g}.gau" for g in args.gauges]:
        if ".debug_info" in run(["readelf", "-S", "-W", elf]).stdout:
            fail(f"{deb.name}: {elf.relative_to(tree)} carries debugging sections")
    print(f"{deb.name}: {doc.relative_to(tree)}/ holds {', '.join(expected_docs(args.source))}; the manual; "
          f"panelhost and {len(args.gauges)} modules, stripped")


def check_copyright(copyright, licence):
    """Debian's copyright file carries LICENSE: its holders and its whole text."""
    text, terms = copyright.read_text(), licence.read_text()
    holders = re.search(r"Copyright \(c\) (.+)", terms).group(1)
    body = [line.strip() for line in terms.split("Copyright (c)", 1)[1].split("\n")[1:]]
    shown = [line.strip() for line in text.split("License: Expat\n", 1)[-1].split("\n")]
    if not text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n") or \
            f"\nCopyright: {holders}\n" not in text or \
            [line for line in body if line] != [line for line in shown if line not in ("", ".")]:
        fail(f"{copyright}: not Debian's copyright form of {licence}:\n{text}")
    print(f"copyright: the Expat licence of LICENSE, {holders}")


def check_deb(args):
    work = fresh_dir(args.work)
    run(["cpack", "--config", Path(args.build) / "CPackConfig.cmake", "-B", work, "-D", f"CPACK_OUTPUT_FILE_PREFIX={work}"],
        timeout=600)
    debs = sorted(work.glob("*.deb"))
    if len(debs) != 1:
        fail(f"cpack wrote {debs}, expected one .deb")
    deb = debs[0].resolve()
    check_control(deb)
    check_contents(deb, args, work)
    if os.geteuid() != 0:
        print("SKIPPED: installing the .deb with apt-get needs root (the CI runs the tests as root)")
        return SKIPPED
    with open(MACHINE_LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        install_run_purge(args, deb, work)


def install_run_purge(args, deb, work):
    if dpkg_status():
        fail(f"{PACKAGE} is known to dpkg already ({dpkg_status()}); purge it before this check")
    files = []
    try:
        apt(["install", f"./{deb.name}"], cwd=deb.parent)
        files = [Path(f) for f in run(["dpkg-query", "-L", PACKAGE]).stdout.split("\n") if f]
        print(f"installed with apt-get: {len(files)} paths")
        check_version(Path("/usr/bin/panelhost"), args.version)
        compare_with_build("installed package", Path("/usr/bin/panelhost"), args, work)
    finally:
        apt(["purge", PACKAGE])
    if dpkg_status():
        fail(f"{PACKAGE} still known to dpkg after purge ({dpkg_status()})")
    left = [str(f) for f in files if f.exists() and not f.is_dir()]
    left += [str(d) for d in (Path("/usr/lib") / PROJECT, Path("/usr/share") / PROJECT) if d.exists()]
    if left:
        fail(f"left behind after purge: {left}")
    print(f"purged: none of its {len(files)} paths left")


# ---- bundle: the simulator's folder in a zip --------------------------------

def wav_readable(file, sox):
    info = run([sox, "--i", file]).stdout
    run([sox, file, "-n", "stat"])
    rate = re.search(r"Sample Rate\s*:\s*(\d+)", info)
    return rate.group(1) if rate else "?"


def version_strings(gau, wrestool):
    listed = run([wrestool, "-l", "--type=16", gau]).stdout
    if "--type=16" not in listed:
        fail(f"{gau}: no VERSIONINFO resource")
    raw = subprocess.run([wrestool, "-x", "--raw", "--type=16", str(gau)], capture_output=True).stdout
    return raw.decode("utf-16-le", errors="replace")


def section_names(objdump, file):
    return re.findall(r"^\s*\d+\s+(\S+)", run([objdump, "-h", file]).stdout, re.M)


def check_debug_split(gau, debug_zip, objdump, work):
    """The module carries no debugging section; its own file in the debug zip holds them."""
    sections = section_names(objdump, gau)
    if not sections or any(s.startswith(".debug") for s in sections):
        fail(f"{gau.name}: sections {sections}, expected none named .debug*")
    if ".gnu_debuglink" not in sections:
        fail(f"{gau.name}: no .gnu_debuglink naming its debug file")
    debug_file = work / "debug" / "gauges" / f"{gau.name}.debug"
    if not debug_file.exists():
        fail(f"{debug_zip.name}: no gauges/{debug_file.name}")
    if ".debug_info" not in section_names(objdump, debug_file):
        fail(f"{debug_zip.name}: gauges/{debug_file.name} holds no .debug_info")
    return f"{len(sections)} sections, none .debug*; {debug_file.name} in {debug_zip.name}"


def check_crlf(file):
    data = file.read_bytes()
    lines, crlf, cr = data.count(b"\n"), data.count(b"\r\n"), data.count(b"\r")
    if not lines or crlf != lines or cr != lines or not data.endswith(b"\r\n"):
        fail(f"{file.name}: {lines} lines, {crlf} ending in CRLF, {cr} CRs; expected every line to end in CRLF")
    return lines


def check_bundle(args):
    work = fresh_dir(args.work)
    zip_file = Path(args.zip)
    if not zip_file.exists():
        fail(f"{zip_file}: no bundle (cmake --build <build> --target simulator_bundle writes it)")
    gauges = args.gauges
    callouts = run([args.gauge_interface, "callouts"]).stdout.split()
    expected = sorted([f"gauges/{g}.gau" for g in gauges] + callouts + [BUNDLE_TEXT])
    with zipfile.ZipFile(zip_file) as bundle:
        entries = sorted(n for n in bundle.namelist() if not n.endswith("/"))
        if entries != expected:
            fail(f"{zip_file.name}: entries {entries}, expected {expected}")
        bundle.extractall(work)
    print(f"{zip_file.name}: {', '.join(expected)}")
    with zipfile.ZipFile(args.debug_zip) as debug:
        debug.extractall(work / "debug")
    for gauge in gauges:
        gau = work / "gauges" / f"{gauge}.gau"
        result = run([sys.executable, args.check_windows, "module", "--gau", gau, "--objdump", args.objdump,
                      "--wrestool", args.wrestool, "--art-dir", Path(args.art_dir) / gauge,
                      "--native-gau", Path(args.native_bin) / f"{gauge}.gau", "--gauge-bitmaps", args.gauge_bitmaps],
                     expect=None)
        if result.returncode != 0:
            fail(f"{gau}:\n{result.stdout}{result.stderr}")
        strings = version_strings(gau, args.wrestool)
        if args.version not in strings or f"{gauge}.gau" not in strings:
            fail(f"{gau}: VERSIONINFO does not give version {args.version} and file name {gauge}.gau")
        form, bitmaps = result.stdout.strip().splitlines()[0], result.stdout.strip().splitlines()[-1]
        print(f"{gauge}.gau: {form}; {bitmaps.split(':')[0]}; VERSIONINFO {args.version}; "
              f"{check_debug_split(gau, Path(args.debug_zip), args.objdump, work)}")
    for callout in callouts:
        wav = work / callout
        if wav.read_bytes() != (Path(args.art_dir) / callout).read_bytes():
            fail(f"{callout}: not the file of {args.art_dir}")
        print(f"{callout}: read by sox, {wav_readable(wav, args.sox)} Hz")
    print(f"{BUNDLE_TEXT}: {check_crlf(work / BUNDLE_TEXT)} lines, each ending in CRLF")
    text = (work / BUNDLE_TEXT).read_text()
    for name in PANEL_SWITCHES:
        if not re.search(rf"^  {name} +\S", text, re.M):
            fail(f"{BUNDLE_TEXT}: no line for '{name}'")
    for needed in ["exactly 1", "\"irs\" at 3", "irs         inertial reference state: 3 shows",
                   "qswitch publishes these:\n\n  toga ", "qcdu publishes these:\n\n  v1 "]:
        if needed not in text:
            fail(f"{BUNDLE_TEXT}: no '{needed}'")
    print(f"{BUNDLE_TEXT}: every one of the {len(PANEL_SWITCHES)} panel switches with its values")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    for name, options in (("prefix", []), ("deb", ["--work"])):
        command = commands.add_parser(name)
        for option in ["--build", "--native-exe", "--source", "--version", "--gauges"] + options:
            command.add_argument(option, required=True)
    bundle = commands.add_parser("bundle")
    for option in ("--zip", "--debug-zip", "--gauge-interface", "--check-windows", "--objdump", "--wrestool", "--art-dir",
                   "--native-bin", "--gauge-bitmaps", "--sox", "--version", "--work", "--gauges"):
        bundle.add_argument(option, required=True)
    skip = commands.add_parser("skip")
    skip.add_argument("reason")
    args = parser.parse_args()
    if args.command == "skip":
        print(f"SKIPPED: {args.reason}")
        return SKIPPED
    if hasattr(args, "gauges"):
        args.gauges = args.gauges.split(",")
    if hasattr(args, "source"):
        args.source = Path(args.source)
    try:
        return {"prefix": check_prefix, "deb": check_deb, "bundle": check_bundle}[args.command](args) or 0
    except CheckFailed as problem:
        print(f"FAILED: {problem}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as expired:
        print(f"FAILED: timed out: {' '.join(map(str, expired.cmd))}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
