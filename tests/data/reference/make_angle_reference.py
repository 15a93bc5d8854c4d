#!/usr/bin/python3
"""High-precision amplitudes at angles where binary64 sums lose digits, with each value's floor.

For each sphere of the table (size parameter x, relative refractive index m = n + ik) and each
angle theta (degrees) of its list this computes

- S_1 and S_2 at mu = cos((theta pi)/180) evaluated in binary64, the cosine the library takes
  for an angle in degrees, used at exactly that binary64 value (for the sphere x = 1e6 at angles
  of the grid of 1999 angles, the grid's own cosines, cos(j (pi/2)/999) and their negatives);
- S11 = (|S_1|^2 + |S_2|^2)/2, S12 = (|S_2|^2 - |S_1|^2)/2, S33 = Re(S_2 conj S_1),
  S34 = Im(S_2 conj S_1) and the ratios S12/S11, S34/S11;
- the floor of each value: the largest change of the exact value when x, Re m, Im m or theta
  moves up by one ulp (theta through the exact cosine of theta and of the next binary64 angle),
  plus half an ulp of the value itself. No binary64 computation can be held closer than that;
- the condition of each value's series: eps sum_n |t_n| (eps = 2^-52) over the terms t_n of the
  series of S_1, S_2, D = S_2 - S_1 and P = S_2 + S_1, carried to the derived values to first
  order (S11 through |S_1| and |S_2|, S12 and S34 through |D| and |P|). Where the terms are much
  larger than their sum (S_1, S_2 near 180 degrees of a large sphere, where a_n - b_n is small
  beside a_n and b_n, or S_2 + S_1 there), the binary64 terms themselves, each rounded once,
  move the sum by up to that much, and the floor cannot be reached by any binary64 summation of
  binary64 coefficients.

The table covers the forward diffraction peak and the angles near 180 degrees of large spheres
(theta within a few wavelengths over pi d of 0 or 180, i.e. a few 1/x radians), spheres near
m = 1 (m = 1 + 1e-8 and 1 + 1e-8 i at x = 1 and 100), spheres with |m - 1| from 0.03 to 0.07,
and x = 1e6, m = 1.5 + 0.01i at nine angles of the grid of 1999.

Method: a_n and b_n come from the high-precision routines of make_mie_reference.py (mpmath, 40
digits; the Riccati-Bessel functions with guard digits, D_n downward from far above the series).
The angular functions and the sums are then carried in fixed point with FRACTION_BITS bits
(Python integers), pi_n by its upward recurrence in mu: pi_n is at most n(n+1)/2, so the fixed
point keeps more than 50 digits of every value. The sphere is computed a second time with 20
digits more, more terms and 64 fraction bits more; every stored amplitude must agree with the
first run to 1e-24 of the largest |S| of the sphere.

Values are stored as decimal strings of 25 significant digits; the inputs x, m_re, m_im,
theta_deg and mu as the Python repr of the binary64 value (read them with float()).

Run it from the repository root (the tests read the JSON):

    /usr/bin/python3 tests/data/reference/make_angle_reference.py [--processes 6]

The sphere x = 1e6 sets its time (the other spheres take under a minute with 6 processes).
"""

from __future__ import annotations

import argparse
import json
import math
import multiprocessing
import pathlib
import sys
import time

import mpmath
from mpmath import mp, mpc, mpf

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import make_mie_reference as mie  # noqa: E402

DPS = 40
CHECK_EXTRA_DPS = 20
FRACTION_BITS = 240
CHECK_EXTRA_BITS = 64
AGREEMENT = 1e-24  # of the largest |S| of the sphere, between the two runs
MAX_PROCESSES = 6
DEGREES_PER_RADIAN = 180.0 / math.pi


def peak_angles(x: float) -> list[float]:
    """Angles in and around the forward peak and near 180 degrees, in units of 1/x radians."""
    forward = (0.1, 0.3, 0.7, 1.0, 1.5, 2.0, 2.5, 3.0, 3.8317, 4.5, 5.5, 7.0156, 10.0, 20.0)
    backward = (20.0, 10.0, 5.0, 2.0, 1.0, 0.5, 0.1)
    angles = [0.0] + [t * DEGREES_PER_RADIAN / x for t in forward]
    angles += [30.0, 90.0, 150.0]
    angles += [180.0 - t * DEGREES_PER_RADIAN / x for t in backward] + [180.0]
    return angles


WIDE_ANGLES = [0.0, 0.5, 2.0, 10.0, 30.0, 60.0, 90.0, 120.0, 150.0, 170.0, 178.0, 179.5, 180.0]

# A few angles of the library's grid of GRID_NANG angles from 0 to 90 degrees and their mirrors
# (1999 angles from 0 to 180), by their index.
GRID_NANG = 1000
GRID_INDICES = (0, 1, 10, 333, 999, 1665, 1988, 1997, 1998)


def grid_angle(j: int) -> tuple[float, float]:
    """Angle j of the grid in degrees and its cosine, as the library forms them."""
    forward = GRID_NANG - 1
    theta = (j * 90.0) / forward
    k = j if j <= forward else 2 * forward - j
    mu = math.cos(k * ((math.pi / 2) / forward))
    return theta, (mu if j <= forward else -mu)

SPHERES = (
    # The diffraction peak and the backward angles of large spheres.
    (1.0e3, 1.5 + 0.01j, "peak"),
    (1.0e4, 1.5 + 0.01j, "peak"),
    (1.0e4, 1.33 + 0j, "peak"),
    (5.0e4, 1.5 + 0.01j, "peak"),
    # m near 1: S_1 against S_2.
    (1.0, 1.0 + 1e-8 + 0j, "wide"),
    (100.0, 1.0 + 1e-8 + 0j, "wide"),
    (1.0, 1.0 + 1e-8j, "wide"),
    (100.0, 1.0 + 1e-8j, "wide"),
    # |m - 1| = 0.03 to 0.07.
    (10.0, 1.05 + 0j, "wide"),
    (100.0, 1.03 + 0j, "wide"),
    (300.0, 1.07 + 0.001j, "wide"),
    (1000.0, 1.05 + 0j, "wide"),
    # One huge sphere at a few angles of the grid of 1999.
    (1.0e6, 1.5 + 0.01j, "grid"),
)


def library_mu(theta: float) -> float:
    """The binary64 cosine of theta degrees as the library forms it: cos((theta pi)/180)."""
    return math.cos((theta * math.pi) / 180.0)


def up(v: float) -> float:
    return math.nextafter(v, math.inf)


# --- fixed point ---------------------------------------------------------------------------------


def fixed(v: mpf, bits: int) -> int:
    return int(mp.nint(v * mpf(2) ** bits))


def coefficient_table(x: float, m: complex, n_terms: int, d_start: int, dps: int, bits: int):
    """w_n a_n and w_n b_n, n = 1 .. n_terms, in fixed point: (war, wai, wbr, wbi) lists."""
    with mp.workdps(dps):
        xm = mpf(x)
        mm = mpc(mpf(m.real), mpf(m.imag))
        psi, chi = mie.riccati_bessel(xm, n_terms)
        D = mie.log_derivative(mm * xm, n_terms, d_start)
        a, b, _ = mie.coefficients(xm, mm, psi, chi, D, n_terms)
        table = ([], [], [], [])
        for n in range(1, n_terms + 1):
            w = mpf(2 * n + 1) / (n * (n + 1))
            for i, v in enumerate((a[n].real, a[n].imag, b[n].real, b[n].imag)):
                table[i].append(fixed(w * v, bits))
    return table


def angular_functions(mu: int, n_terms: int, bits: int):
    """pi_n(mu), tau_n(mu), n = 1 .. n_terms, in fixed point, by the upward recurrence in mu."""
    pis, taus = [], []
    pi_prev, pi = 0, 1 << bits
    for n in range(1, n_terms + 1):
        mu_pi = (mu * pi) >> bits
        tau = n * mu_pi - (n + 1) * pi_prev
        pis.append(pi)
        taus.append(tau)
        pi_prev, pi = pi, ((2 * n + 1) * mu_pi - (n + 1) * pi_prev) // n
    return pis, taus


def amplitudes(table, pis, taus, bits: int) -> tuple[mpc, mpc]:
    """S_1 = sum w (a pi + b tau), S_2 = sum w (a tau + b pi), as mpc at the current precision."""
    war, wai, wbr, wbi = table
    s1r = sum(p * u + t * v for p, t, u, v in zip(pis, taus, war, wbr))
    s1i = sum(p * u + t * v for p, t, u, v in zip(pis, taus, wai, wbi))
    s2r = sum(t * u + p * v for p, t, u, v in zip(pis, taus, war, wbr))
    s2i = sum(t * u + p * v for p, t, u, v in zip(pis, taus, wai, wbi))
    scale = mpf(2) ** (-2 * bits)
    return mpc(s1r * scale, s1i * scale), mpc(s2r * scale, s2i * scale)


def term_magnitudes(table, pis, taus, bits: int) -> dict:
    """sum_n |t_n| of the series of S_1, S_2, D = S_2 - S_1 and P = S_2 + S_1 (binary64)."""
    war, wai, wbr, wbi = table
    scale = 2.0 ** (-2 * bits)
    out = {"s1": 0.0, "s2": 0.0, "d": 0.0, "p": 0.0}
    for p, t, ur, ui, vr, vi in zip(pis, taus, war, wai, wbr, wbi):
        out["s1"] += math.hypot((p * ur + t * vr) * scale, (p * ui + t * vi) * scale)
        out["s2"] += math.hypot((t * ur + p * vr) * scale, (t * ui + p * vi) * scale)
        out["d"] += math.hypot((ur - vr) * (t - p) * scale, (ui - vi) * (t - p) * scale)
        out["p"] += math.hypot((ur + vr) * (t + p) * scale, (ui + vi) * (t + p) * scale)
    return out


def conditions(v: dict, c: dict) -> dict:
    """The change of each value when every term of its series moves by one ulp: eps sum |t_n|,
    carried to the derived values to first order."""
    eps = 2.0 ** -52
    a1, a2 = float(abs(v["s1"])), float(abs(v["s2"]))
    ad, ap = float(abs(v["s2"] - v["s1"])), float(abs(v["s2"] + v["s1"]))
    k = {"s1": eps * c["s1"], "s2": eps * c["s2"]}
    k["s11"] = a1 * k["s1"] + a2 * k["s2"]
    k["s33"] = a2 * k["s1"] + a1 * k["s2"]
    k["s12"] = k["s34"] = (ap * eps * c["d"] + ad * eps * c["p"]) / 2
    s11, s12, s34 = float(v["s11"]), abs(float(v["s12"])), abs(float(v["s34"]))
    k["s12_s11"] = (k["s12"] + s12 * k["s11"] / s11) / s11 if s11 else 0.0
    k["s34_s11"] = (k["s34"] + s34 * k["s11"] / s11) / s11 if s11 else 0.0
    return k


def exact_mu(theta: mpf, bits: int) -> int:
    """cos(theta degrees) with theta exact, in fixed point."""
    return fixed(mp.cos(theta * mp.pi / 180), bits)


# --- the derived values and their floors ---------------------------------------------------------


def derived(s1: mpc, s2: mpc) -> dict:
    q1, q2 = abs(s1) ** 2, abs(s2) ** 2
    c = s2 * mp.conj(s1)
    v = {"s1": s1, "s2": s2, "s11": (q1 + q2) / 2, "s12": (q2 - q1) / 2, "s33": c.real,
         "s34": c.imag}
    v["s12_s11"] = v["s12"] / v["s11"] if v["s11"] != 0 else mpf(0)
    v["s34_s11"] = v["s34"] / v["s11"] if v["s11"] != 0 else mpf(0)
    return v


def half_ulp(v) -> mpf:
    if isinstance(v, mpc):
        return max(half_ulp(v.real), half_ulp(v.imag))
    f = abs(float(v))
    return mpf(math.ulp(f)) / 2 if f != 0 else mpf(0)


def decimal(v: mpf) -> str:
    return mie.decimal(v)


def stored(v) -> str | list[str]:
    return mie.complex_pair(v) if isinstance(v, mpc) else decimal(v)


def floor_text(v: mpf) -> str:
    return mpmath.nstr(v, 4, min_fixed=0, max_fixed=0)


# --- one sphere ----------------------------------------------------------------------------------


def compute_sphere(spec) -> tuple[dict, float]:
    x, m, kind = spec
    started = time.time()
    if kind == "grid":
        theta, mu = (list(v) for v in zip(*(grid_angle(j) for j in GRID_INDICES)))
    else:
        theta = peak_angles(x) if kind == "peak" else list(WIDE_ANGLES)
        mu = [library_mu(t) for t in theta]
    N = mie.series_terms(x)
    modulus_mx = abs(m) * x
    d_start = mie.recurrence_start(N, modulus_mx, 25.0, 60)
    bits = FRACTION_BITS

    base = coefficient_table(x, m, N, d_start, DPS, bits)
    moved = {
        "x": coefficient_table(up(x), m, N, d_start, DPS, bits),
        "m_re": coefficient_table(x, complex(up(m.real), m.imag), N, d_start, DPS, bits),
        "m_im": coefficient_table(x, complex(m.real, up(m.imag)), N, d_start, DPS, bits),
    }
    more = max(10, math.ceil(5.0 * x ** (1.0 / 3.0)))
    check_bits = bits + CHECK_EXTRA_BITS
    check_dps = DPS + CHECK_EXTRA_DPS
    check = coefficient_table(x, m, N + more,
                              mie.recurrence_start(N + more, modulus_mx, 40.0, 100), check_dps,
                              check_bits)

    grid = list(GRID_INDICES) if kind == "grid" else [None] * len(theta)
    angles = []
    worst_check = mpf(0)
    with mp.workdps(DPS):
        largest = mpf(0)
        for t, u, index in zip(theta, mu, grid):
            pis, taus = angular_functions(fixed(mpf(u), bits), N, bits)
            value = derived(*amplitudes(base, pis, taus, bits))
            others = [derived(*amplitudes(table, pis, taus, bits)) for table in moved.values()]
            # theta and the next binary64 angle, each at its exact cosine.
            at_theta = angular_functions(exact_mu(mpf(t), bits), N, bits)
            at_next = angular_functions(exact_mu(mpf(up(t)), bits), N, bits)
            here = derived(*amplitudes(base, *at_theta, bits))
            there = derived(*amplitudes(base, *at_next, bits))
            with mp.workdps(check_dps):
                cp, ct = angular_functions(fixed(mpf(u), check_bits), N + more, check_bits)
                c1, c2 = amplitudes(check, cp, ct, check_bits)
                worst_check = max(worst_check, abs(c1 - value["s1"]), abs(c2 - value["s2"]))
            largest = max(largest, abs(value["s1"]), abs(value["s2"]))
            condition = conditions(value, term_magnitudes(base, pis, taus, bits))
            entry = {"theta_deg": repr(float(t)), "mu": repr(u)}
            if index is not None:
                entry["grid_index"] = index
            for name, v in value.items():
                change = max(abs(o[name] - v) for o in others)
                change = max(change, abs(there[name] - here[name]))
                entry[name] = stored(v)
                entry[name + "_floor"] = floor_text(change + half_ulp(v))
                entry[name + "_condition"] = f"{condition[name]:.4g}"
            angles.append(entry)
        agreement = worst_check / largest
    if agreement > AGREEMENT:
        raise RuntimeError(f"x={x!r} m={m!r}: the two runs differ by {mpmath.nstr(agreement, 3)}")
    entry = {
        "x": repr(x),
        "m_re": repr(m.real),
        "m_im": repr(m.imag),
        "n_terms": N,
        "dps": DPS,
        "fraction_bits": bits,
        "check": {"dps": check_dps, "n_terms": N + more, "fraction_bits": check_bits,
                  "max_diff_of_largest_s": mpmath.nstr(agreement, 3)},
        "angles": angles,
    }
    return entry, time.time() - started


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--processes", type=int, default=MAX_PROCESSES)
    parser.add_argument("--output", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("angle_reference.json"))
    args = parser.parse_args()
    processes = max(1, min(args.processes, MAX_PROCESSES))
    order = sorted(range(len(SPHERES)), key=lambda i: -SPHERES[i][0])
    entries = [None] * len(SPHERES)
    started = time.time()
    with multiprocessing.Pool(processes) as pool:
        jobs = {i: pool.apply_async(compute_sphere, (SPHERES[i],)) for i in order}
        for i in order:
            e, seconds = jobs[i].get()
            entries[i] = e
            print(f"x={e['x']:>8} m={e['m_re']}+{e['m_im']}i N={e['n_terms']} check "
                  f"{e['check']['max_diff_of_largest_s']} {seconds:.1f} s", file=sys.stderr,
                  flush=True)
    document = {
        "about": "Amplitudes and matrix elements at angles of the forward peak, near 180 degrees "
                 "and near m = 1, computed in high precision at exactly the binary64 inputs "
                 "given (x, m_re, m_im, theta_deg, mu are float reprs: read them with float()); "
                 "each value has a floor, its change when x, m or the angle moves by one ulp "
                 "plus half an ulp. See make_angle_reference.py for the method.",
        "digits": mie.STORED_DIGITS,
        "mpmath": mpmath.__version__,
        "spheres": entries,
    }
    args.output.write_text(json.dumps(document, indent=1) + "\n")
    print(f"{len(entries)} spheres in {time.time() - started:.0f} s -> {args.output}",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
