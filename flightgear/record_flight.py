#!/usr/bin/env python3
"""Record a takeoff and climb of FlightGear's default light single through
panel-instruments.xml, as tests/serve/data/flightgear-cut.lines was recorded.

  flightgear/record_flight.py OUT.lines [--whole FULL.lines]

FlightGear (Debian: flightgear, with xvfb) runs under Xvfb with Mesa's software
renderer inside a network namespace of its own, since its telnet server listens
on every address; this script's UDP listener and the flight run in the same
namespace. The flight goes through the telnet property server: power and engine
start by the aircraft's switches, full throttle with the rudder holding the
runway heading (ground-steering.xml), rotation at 52 kt, then FlightGear's
generic autopilot (pitch hold at 6 degrees, true heading hold) and a right turn
of 90 degrees above 700 ft. OUT gets the cut from 5 s before the takeoff roll to
20 s after the turn, one datagram a line exactly as received; --whole keeps
every datagram.
"""

import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
FEED_PORT = 5510
TELNET_PORT = 5401
RATE = 18
FLIGHT_SECONDS = 270
ROTATE_KT = 52
TURN_AGL_FT = 700
INSIDE = "RECORD_FLIGHT_INSIDE"
FGFS_OPTIONS = [
    "--geometry=160x120", "--disable-splash-screen", "--disable-sound", "--disable-terrasync",
    "--disable-real-weather-fetch", "--disable-ai-models", "--disable-ai-traffic", "--fog-fastest",
    "--disable-clouds", "--disable-random-objects", "--timeofday=noon", "--log-level=warn",
    "--prop:/sim/rendering/draw-mask/terrain=false", "--prop:/sim/rendering/draw-mask/models=false",
    "--prop:/sim/rendering/draw-mask/aircraft=false", "--prop:/sim/rendering/draw-mask/clouds=false",
    "--prop:/sim/rendering/shaders/quality-level=0",
    "--prop:/sim/systems/autopilot[20]/path=Aircraft/Generic/generic-autopilot-helper.xml",
    "--prop:/sim/systems/autopilot[21]/path=Aircraft/Generic/generic-autopilot.xml",
    "--prop:/sim/systems/autopilot[22]/path=ground-steering.xml",
    f"--telnet={TELNET_PORT}",
    f"--generic=socket,out,{RATE},127.0.0.1,{FEED_PORT},udp,panel-instruments",
]


class Properties:
    """FlightGear's telnet property server in data mode."""

    def __init__(self):
        self.stream = socket.create_connection(("127.0.0.1", TELNET_PORT), timeout=30).makefile("rwb")
        self.command("data")

    def command(self, line):
        self.stream.write(line.encode() + b"\r\n")
        self.stream.flush()

    def text(self, path):
        self.command("get " + path)
        return self.stream.readline().decode().strip()

    def number(self, path):
        value = self.text(path)
        if value in ("true", "false"):
            return 1.0 if value == "true" else 0.0
        return float(value or 0)

    def set(self, path, value):
        self.command(f"set {path} {value}")

    def set_all(self, pairs):
        for path, value in pairs:
            self.set(path, value)


def degrees_apart(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0)


def start_engine(props):
    """Altimeter set, power on, NAV1 and the autopilot's settings, then the starter."""
    props.set("/instrumentation/altimeter/setting-inhg", "%.2f" % props.number("/environment/pressure-sea-level-inhg"))
    props.set_all([("/controls/switches/master-bat", 1), ("/controls/switches/master-alt", 1),
                   ("/controls/switches/master-avionics", 1), ("/instrumentation/dme/serviceable", "true"),
                   ("/instrumentation/nav[0]/radials/selected-deg", 340), ("/autopilot/settings/heading-bug-deg", 280),
                   ("/autopilot/settings/target-altitude-ft", 3000), ("/controls/engines/current-engine/mixture", 1),
                   ("/controls/engines/current-engine/throttle", 0.2), ("/controls/engines/engine[0]/primer", 3),
                   ("/controls/switches/magnetos", 3)])
    time.sleep(3)
    props.set("/controls/switches/starter", 1)
    deadline = time.monotonic() + 40
    while props.number("/engines/engine[0]/running") < 1:
        if time.monotonic() > deadline:
            sys.exit("record_flight: the engine did not start")
        time.sleep(0.5)
    props.set("/controls/switches/starter", 0)
    time.sleep(8)


def fly(props):
    while props.text("/sim/sceneryloaded") != "true":
        time.sleep(1)
    time.sleep(5)
    started = props.number("/sim/time/elapsed-sec")
    start_engine(props)
    runway = props.number("/orientation/heading-deg")
    # The aircraft's model keeps a parking brake of its own, which it copies to the controls.
    aircraft_brake = "/sim/model/%s/brake-parking" % props.text("/sim/aircraft")
    props.set_all([("/autopilot/settings/true-heading-deg", "%.2f" % runway), ("/fly/steer", "true"),
                   ("/controls/gear/brake-parking", 0), (aircraft_brake, 0), ("/controls/flight/flaps", 0),
                   ("/controls/flight/elevator", 0), ("/controls/engines/current-engine/throttle", 1)])
    phase = "roll"
    while props.number("/sim/time/elapsed-sec") - started < FLIGHT_SECONDS:
        if phase == "roll" and props.number("/instrumentation/airspeed-indicator/indicated-speed-kt") > ROTATE_KT:
            phase = "rotate"
            props.set("/controls/flight/elevator", -0.09)
        elif phase == "rotate" and props.number("/position/altitude-agl-ft") > 15:
            phase = "climb"
            props.set_all([("/fly/steer", "false"), ("/controls/flight/rudder", 0), ("/controls/flight/elevator", 0),
                           ("/autopilot/settings/target-pitch-deg", 6),
                           ("/autopilot/settings/true-heading-deg", "%.2f" % props.number("/orientation/heading-deg")),
                           ("/autopilot/locks/altitude", "pitch-hold"), ("/autopilot/locks/heading", "true-heading-hold")])
        elif phase == "climb" and props.number("/position/altitude-agl-ft") > TURN_AGL_FT:
            phase = "turn"
            props.set("/autopilot/settings/true-heading-deg", "%.2f" % ((runway + 90) % 360))
        time.sleep(0.3)
    if phase != "turn":
        sys.exit(f"record_flight: the flight ended in its {phase} phase")


def field(line, name):
    for pair in line.split(b","):
        key, _, value = pair.partition(b"=")
        if key.decode() == name:
            return float(value)
    raise ValueError(f"no {name} in {line[:80]!r}")


def cut(datagrams):
    """From 5 s before the takeoff roll to 20 s after the heading reaches the turn's."""
    roll = next(i for i, d in enumerate(datagrams) if field(d, "ground_speed") > 0.5 and field(d, "eng1_running") > 10)
    target = (field(datagrams[roll], "true_heading") + 90) % 360
    turned = next(i for i in range(roll, len(datagrams))
                  if field(datagrams[i], "on_ground") == 0 and degrees_apart(field(datagrams[i], "true_heading"), target) < 3)
    return datagrams[max(0, roll - 5 * RATE):turned + 20 * RATE]


def listen(receiver, datagrams):
    while True:
        try:
            datagrams.append(receiver.recv(65536))
        except OSError:
            return


def record(out, whole):
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", FEED_PORT))
    datagrams = []
    threading.Thread(target=listen, args=(receiver, datagrams), daemon=True).start()
    with tempfile.TemporaryDirectory() as data:
        (Path(data) / "Protocol").mkdir()
        shutil.copy(HERE / "panel-instruments.xml", Path(data) / "Protocol")
        shutil.copy(HERE / "ground-steering.xml", data)
        environment = dict(os.environ, DBUS_FATAL_WARNINGS="0", LIBGL_ALWAYS_SOFTWARE="1", GALLIUM_DRIVER="softpipe")
        fgfs = shutil.which("fgfs") or "/usr/games/fgfs"
        with open(Path(out).with_suffix(".fgfs.log"), "w") as log:
            flightgear = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 320x240x24", fgfs, f"--data={data}"]
                                          + FGFS_OPTIONS, env=environment, stdout=log, stderr=log,
                                          start_new_session=True)
            try:
                deadline = time.monotonic() + 300
                while True:
                    try:
                        props = Properties()
                        break
                    except OSError:
                        if flightgear.poll() is not None or time.monotonic() > deadline:
                            sys.exit(f"record_flight: FlightGear did not start (see {log.name})")
                        time.sleep(2)
                fly(props)
            finally:
                os.killpg(flightgear.pid, signal.SIGTERM)
                flightgear.wait()
    receiver.close()
    if whole:
        Path(whole).write_bytes(b"".join(datagrams))
    kept = cut(datagrams)
    Path(out).write_bytes(b"".join(kept))
    print(f"{out}: {len(kept)} of {len(datagrams)} datagrams, {len(kept) / RATE:.0f} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--whole")
    args = parser.parse_args()
    if os.environ.get(INSIDE) != "1":
        unshare = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-r", "-n"]
        os.execvpe(unshare[0], unshare + [sys.executable, __file__] + sys.argv[1:], dict(os.environ, **{INSIDE: "1"}))
    record(args.out, args.whole)


if __name__ == "__main__":
    main()
