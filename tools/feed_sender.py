#!/usr/bin/env python3
"""Sends lines to a bench's live feed (panelhost serve --feed udp:ADDR:PORT).

Each line is one datagram of comma-separated name=value pairs, named as a
trace's columns are (see docs/api.md, "Feed"):

    feed_sender.py --to 127.0.0.1:5018 flight.lines    # a file's lines, in order
    feed_sender.py --to 127.0.0.1:5018 --climb 60      # a scripted climb of 60 s
    feed_sender.py --climb 20 --print > climb.lines    # the climb's lines, not sent

Blank lines and lines starting with # in a file are skipped.
"""

import argparse
import math
import socket
import sys
import time

RATE_HZ = 18.0   # the panel's own cycle: one line a cycle


def climb_lines(seconds, rate_hz):
    """A light twin climbing out: through north on a left turn, a NAV1 station ahead."""
    steps = max(1, int(seconds * rate_hz))
    fuel_each_gal = 300.0
    for step in range(steps + 1):
        t = step / rate_hz
        climb_fpm = 1800.0 if t > 5 else 360.0 * t
        altitude = 1500.0 + 1800.0 / 60.0 * max(0.0, t - 2.5)
        ias = min(250.0, 160.0 + 1.5 * t)
        tas_kt = ias * (1 + 0.02 * altitude / 1000.0)
        true_heading = (10.0 - 2.0 * t) % 360.0   # turning left across north
        fuel_each_gal -= 0.004
        pairs = [
            ("altitude", f"{altitude:.1f}"),
            ("ias", f"{ias:.1f}"),
            ("mach", f"{tas_kt / 661.47 * 20480:.0f}"),
            ("vertical_speed", f"{climb_fpm * 0.3048 / 60 * 256:.0f}"),
            ("true_heading", f"{true_heading:.2f}"),
            ("magvar", "3.5"),
            ("nav1_mhz", "113.85"),
            ("nav1_dme", f"{max(0.0, 24.0 - tas_kt * t / 3600.0):.2f}"),
            ("nav1_true_bearing", "355.0"),
            ("wind_direction", "270"),
            ("wind_speed", "15"),
            ("outside_air_temperature", f"{15 - 2 * altitude / 1000:.1f}"),
            # The gauges show 1.1 times the token: 1.45 shown is 1.318.
            ("eng1_epr", f"{1.45 / 1.1:.4f}"),
            ("eng2_epr", f"{1.44 / 1.1:.4f}"),
            ("fuel_left", f"{fuel_each_gal:.2f}"),
            ("fuel_right", f"{fuel_each_gal:.2f}"),
            ("fuel_weight", f"{2 * fuel_each_gal * 6.7:.0f}"),
            ("ground_speed", f"{(tas_kt - 15 * math.sin(math.radians(true_heading - 270))) * 0.514444:.2f}"),
        ]
        yield ",".join(f"{name}={value}" for name, value in pairs)


def file_lines(path):
    with open(path, encoding="ascii") as lines:
        for line in lines:
            line = line.rstrip("\r\n")
            if line and not line.startswith("#"):
                yield line


def address(text):
    host, _, port = text.rpartition(":")
    if not host or not port.isdigit() or int(port) > 65535:
        raise argparse.ArgumentTypeError(f"{text!r}: give HOST:PORT, e.g. 127.0.0.1:5018")
    return host.strip("[]"), int(port)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--to", type=address, default=("127.0.0.1", 5018), help="the feed's address (default 127.0.0.1:5018)")
    parser.add_argument("--rate", type=float, default=RATE_HZ, help=f"lines a second (default {RATE_HZ:g})")
    parser.add_argument("--print", action="store_true", help="write the lines to stdout instead of sending them")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("file", nargs="?", help="a file of lines to send")
    source.add_argument("--climb", type=float, metavar="SECONDS", help="send a scripted climb this long")
    args = parser.parse_args()
    if not args.rate > 0:
        parser.error("--rate must be above 0")
    try:
        lines = climb_lines(args.climb, args.rate) if args.climb is not None else file_lines(args.file)
        if args.print:
            for line in lines:
                print(line)
            return 0
        family = socket.AF_INET6 if ":" in args.to[0] else socket.AF_INET
        with socket.socket(family, socket.SOCK_DGRAM) as sender:
            for line in lines:
                sender.sendto(line.encode("ascii"), args.to)
                time.sleep(1.0 / args.rate)
    except (OSError, UnicodeError) as error:
        print(f"feed_sender.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
