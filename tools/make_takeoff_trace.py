#!/usr/bin/env python3
"""Writes scenarios/takeoff.csv: a short takeoff for the EPR gauges at the
panel's 18 Hz cycle: power on at the gate, both engines started and spooled
up, takeoff thrust, then the climb rating. Engine 2 lags engine 1 a little."""
import sys

HZ = 18
SECONDS = 40


def ramp(t, t0, t1, a, b):
    if t <= t0:
        return a
    if t >= t1:
        return b
    return a + (b - a) * (t - t0) / (t1 - t0)


def engine(t, lag):
    running = ramp(t, 4 + lag, 12 + lag, 0, 62)
    # idle pressure ratio once lit, takeoff thrust from 16 s, climb from 30 s
    epr = ramp(t, 4 + lag, 12 + lag, 0.0, 0.93)
    epr = ramp(t, 16 + lag, 22 + lag, epr, 1.327) if t > 16 + lag else epr
    if t > 30 + lag:
        epr = ramp(t, 30 + lag, 33 + lag, 1.327, 1.255)
    return running, epr


def main(out):
    out.write("0x276,0x271,0x284,0x289,power,toga,clb\n")
    for cycle in range(SECONDS * HZ):
        t = cycle / HZ
        r1, e1 = engine(t, 0.0)
        r2, e2 = engine(t, 0.8)
        power = 1 if t >= 2 else 0
        toga = 1 if 15 <= t < 30 else 0
        clb = 1 if t >= 30 else 0
        out.write(f"{e1:.4f},{r1:.2f},{r2:.2f},{e2:.4f},{power},{toga},{clb}\n")


if __name__ == "__main__":
    with open(sys.argv[1], "w") as f:
        main(f)
