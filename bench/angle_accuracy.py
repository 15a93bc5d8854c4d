#!/usr/bin/env python3
"""The binary64 amplitudes of the built package against the angle reference, sphere by sphere.

    PYTHONPATH=build/python /usr/bin/python3 bench/angle_accuracy.py [--reference FILE]

For each sphere of tests/data/reference/angle_reference.json (made by make_angle_reference.py)
calls callvorel.scatter(x, m, mu=...) at the stored binary64 cosines and prints, per quantity
(S1, S2, S11, S12, S33, S34, S12/S11, S34/S11), the worst ratio of the error to the value's floor
plus the condition of its series, with the angle where it is met, and the worst error of S11
relative to the largest S11 of the sphere's angles.
"""

import argparse
import json
import pathlib

import numpy as np
from mpmath import mp, mpc, mpf

import callvorel

ROOT = pathlib.Path(__file__).resolve().parent.parent
NAMES = ("s1", "s2", "s11", "s12", "s33", "s34", "s12_s11", "s34_s11")


def error(got, want) -> float:
    if isinstance(want, list):
        return float(abs(mpc(got.real, got.imag) - mpc(mpf(want[0]), mpf(want[1]))))
    return float(abs(mpf(float(got)) - mpf(want)))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--reference", type=pathlib.Path,
                        default=ROOT / "tests" / "data" / "reference" / "angle_reference.json")
    args = parser.parse_args()
    mp.dps = 40
    for s in json.loads(args.reference.read_text())["spheres"]:
        x, m = float(s["x"]), complex(float(s["m_re"]), float(s["m_im"]))
        angles = s["angles"]
        r = callvorel.scatter(x, m, mu=np.array([float(a["mu"]) for a in angles]))
        got = {"s1": r.s1, "s2": r.s2, "s11": r.s11, "s12": r.s12, "s33": r.s33, "s34": r.s34,
               "s12_s11": r.s12 / r.s11, "s34_s11": r.s34 / r.s11}
        peak = max(mpf(a["s11"]) for a in angles)
        of_peak = max(error(got["s11"][j], a["s11"]) / float(peak) for j, a in enumerate(angles))
        worst = []
        for name in NAMES:
            ratio, where = 0.0, ""
            for j, a in enumerate(angles):
                bound = float(a[name + "_floor"]) + float(a[name + "_condition"])
                e = error(got[name][j], a[name])
                q = 0.0 if e == 0 else (e / bound if bound > 0 else float("inf"))
                if q > ratio:
                    ratio, where = q, a["theta_deg"]
            worst.append(f"{name} {ratio:.3g} ({float(where or 0):.4g} deg)")
        print(f"x = {s['x']}, m = {m}: S11 within {of_peak:.2g} of its largest; of floor plus "
              f"condition: " + ", ".join(worst))
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
