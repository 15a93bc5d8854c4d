#!/usr/bin/python3
"""High-precision Mie values with the floor binary64 sets for each, for small, nearly matched
and strongly refracting spheres and the perfect conductor.

For each sphere (size parameter x, relative index m = n + ik, or a perfectly conducting sphere)
this computes with mpmath the coefficients a_n and b_n at a few n, the efficiencies qext, qsca,
qabs, qbk, the asymmetry parameter g and the amplitudes S_1, S_2 at mu = 1, 0.5, 0, -0.5, -1, and
writes them to ``floor_reference.json`` beside this file, every value a decimal string of 25
significant digits. The inputs are binary64 numbers stored as the Python repr of the float and
used at exactly that value.

The floor of a value v is what binary64 itself allows: the largest change of the exact value when
x, Re m or Im m moves up by one ulp (each alone; an input of 0 does not move), plus half an ulp of
v (of |v| for a complex value). A result within a small multiple of its floor is as exact as the
inputs' own rounding permits. Each sum (the efficiencies, g, S_1 and S_2) also records
``sum_rounding``: 2^-53 times the sum of its terms' moduli (of a_n pi_n and b_n tau_n apart in
S), carried to the value, which is what
rounding each term once costs where the terms cancel (S_2 of a small conductor near 60 degrees,
S_2 near 90 degrees for m near 1, the efficiencies of large spheres).

Method (not the recurrences of log-derivatives the library uses): the spherical Bessel functions
j_n(z) of the complex z = m x and of the real x by Miller's downward recurrence from far above
the series, normalised to j_0(z) = sin z / z; y_n(x) by its upward recurrence from y_0 and y_1;
h_n = j_n + i y_n; psi_n(z) = z j_n(z), psi_n'(z) = z j_{n-1}(z) - n j_n(z), and the same with
h_n for xi_n(x) = x h_n(x). Then

    a_n = (m psi_n(mx) psi_n'(x) - psi_n(x) psi_n'(mx)) / (m psi_n(mx) xi_n'(x) - xi_n(x) psi_n'(mx))
    b_n = (psi_n(mx) psi_n'(x) - m psi_n(x) psi_n'(mx)) / (psi_n(mx) xi_n'(x) - m xi_n(x) psi_n'(mx))

and for a perfectly conducting sphere a_n = psi_n'(x) / xi_n'(x), b_n = psi_n(x) / xi_n(x), the
limit |m| -> infinity (checked here against m = 1e30 (1 + i)). The numerators cancel by about x^2
at small x and by |m - 1| near m = 1, so the working precision is 50 digits plus the digits lost
there. Every sphere is computed twice, the second time with 25 digits more and a higher start of
the recurrences; the two must agree to 1e-28 relative in every value.

qext = (2/x^2) sum (2n+1) Re(a_n + b_n), qsca = (2/x^2) sum (2n+1) (|a_n|^2 + |b_n|^2),
qabs = qext - qsca (0 for a real m and the conductor), qbk = |sum (2n+1) (-1)^n (a_n - b_n)|^2 / x^2,
g = (4 / (x^2 qsca)) sum [n(n+2)/(n+1) Re(a_n a*_{n+1} + b_n b*_{n+1}) + (2n+1)/(n(n+1)) Re(a_n b*_n)],
S_1 = sum (2n+1)/(n(n+1)) (a_n pi_n + b_n tau_n), S_2 the same with a_n and b_n exchanged.

Run it from the repository root (the tests read the JSON; it takes about a minute):

    /usr/bin/python3 tests/data/reference/make_floor_reference.py [--processes 6]
"""

from __future__ import annotations

import argparse
import json
import math
import multiprocessing
import pathlib

from mpmath import mp, mpc, mpf
from mpmath.libmp import to_str

STORED_DIGITS = 25
BASE_DPS = 50
CHECK_EXTRA_DPS = 25
AGREEMENT = mpf("1e-28")
MU = (1.0, 0.5, 0.0, -0.5, -1.0)
CONDUCTOR = "conductor"

SMALL_SIZES = (1e-8, 1e-6, 1e-4, 1e-3, 0.1)
SIZES = SMALL_SIZES + (1.0, 10.0, 100.0, 1000.0)
INDICES = (1.5, 1.5 + 0.1j, 1.33 + 1e-8j, 1 + 1e-8, 1 + 1e-8j, 1.03, 1.05 + 0.01j, 10 + 10j,
           1000 + 1000j)
LARGE_INDICES_AT_SMALL_SIZES = (1e4 + 0j, 1e4 + 1e4j, 3000 + 0.5j)
CONDUCTOR_SIZES = (1e-6, 1e-3, 0.1, 1.0, 10.0, 100.0)
# The largest spheres near m = 1, and |m| = 1e4 where its x reaches 1 and beyond.
EXTRA = ((1e4, 1 + 1e-8), (1e4, 1 + 1e-8j), (1e4, 1.5 + 0.1j), (1.0, 1e4), (1.0, 1e4 + 1e4j),
         (2.0, 1e4))


def cases() -> list[tuple[float, object]]:
    out = []
    for x in SIZES:
        for m in INDICES:
            if abs(m) * x > 2.1e4:  # beyond the binary64 library's series for one sphere here
                continue
            out.append((x, complex(m)))
    out += [(x, complex(m)) for x in SMALL_SIZES for m in LARGE_INDICES_AT_SMALL_SIZES]
    out += [(x, CONDUCTOR) for x in CONDUCTOR_SIZES]
    out += [(x, complex(m)) for x, m in EXTRA]
    return out


def series_terms(x: float) -> int:
    return math.ceil(x + 8.0 * x ** (1.0 / 3.0) + 12.0)


def stored_orders(x: float) -> list[int]:
    return sorted({1, 2, 3, max(1, round(x / 2)), max(1, round(x))})


def working_dps(x: float, m) -> int:
    lost = 2 * max(0.0, -math.log10(x))
    if m != CONDUCTOR and m != 1:
        lost += max(0.0, -math.log10(abs(m - 1)))
    return BASE_DPS + math.ceil(lost)


def miller_j(z, n_max: int, extra: int) -> list:
    """j_n(z), n = 0 .. n_max, downward from far above, scaled to j_0 = sin z / z."""
    start = n_max + extra + math.ceil(abs(complex(z))) + 20 * math.ceil(
        (abs(complex(z)) + 1) ** (1.0 / 3.0))
    f_next, f = mpf(0), mpf(1)  # mpmath has no overflow
    values = [None] * (n_max + 1)
    for n in range(start, 0, -1):
        # j_{n-1} = (2n+1)/z j_n - j_{n+1}
        f_prev = (2 * n + 1) / z * f - f_next
        f_next, f = f, f_prev
        if n - 1 <= n_max:
            values[n - 1] = f
    j0 = mp.sin(z) / z
    scale = j0 / values[0]
    return [v * scale for v in values]


def upward_y(x: mpf, n_max: int) -> list:
    y = [-mp.cos(x) / x, -mp.cos(x) / x**2 - mp.sin(x) / x]
    for n in range(1, n_max):
        y.append((2 * n + 1) / x * y[n] - y[n - 1])
    return y


def coefficients(x: mpf, m, n_max: int, extra: int) -> tuple[list, list]:
    """a_n, b_n for n = 1 .. n_max (index 0 unused)."""
    jx = miller_j(x, n_max, extra)
    yx = upward_y(x, n_max)
    hx = [mpc(j, y) for j, y in zip(jx, yx)]
    a, b = [None], [None]
    if m == CONDUCTOR:
        for n in range(1, n_max + 1):
            dpsi = x * jx[n - 1] - n * jx[n]
            dxi = x * hx[n - 1] - n * hx[n]
            a.append(dpsi / dxi)
            b.append((x * jx[n]) / (x * hx[n]))
        return a, b
    z = m * x
    jz = miller_j(z, n_max, extra)
    for n in range(1, n_max + 1):
        psi_z, dpsi_z = z * jz[n], z * jz[n - 1] - n * jz[n]
        psi_x, dpsi_x = x * jx[n], x * jx[n - 1] - n * jx[n]
        xi_x, dxi_x = x * hx[n], x * hx[n - 1] - n * hx[n]
        a.append((m * psi_z * dpsi_x - psi_x * dpsi_z) / (m * psi_z * dxi_x - xi_x * dpsi_z))
        b.append((psi_z * dpsi_x - m * psi_x * dpsi_z) / (psi_z * dxi_x - m * xi_x * dpsi_z))
    return a, b


def amplitudes(a: list, b: list, mu: float) -> tuple:
    """S_1(mu), S_2(mu) and the sums of the moduli of their terms' parts."""
    mu = mpf(mu)
    s1 = s2 = mpc(0)
    size1 = size2 = mpf(0)
    pi_prev, pi = mpf(0), mpf(1)
    for n in range(1, len(a)):
        tau = n * mu * pi - (n + 1) * pi_prev
        w = mpf(2 * n + 1) / (n * (n + 1))
        t1, t2 = w * (a[n] * pi + b[n] * tau), w * (a[n] * tau + b[n] * pi)
        s1, s2 = s1 + t1, s2 + t2
        size1 += w * (abs(a[n] * pi) + abs(b[n] * tau))
        size2 += w * (abs(a[n] * tau) + abs(b[n] * pi))
        pi_prev, pi = pi, ((2 * n + 1) * mu * pi - (n + 1) * pi_prev) / n
    return s1, s2, size1, size2


def values_of(x: float, m, dps: int, extra: int) -> dict:
    """Every stored value of the sphere at x, m (binary64 inputs) with dps digits."""
    with mp.workdps(dps):
        xm = mpf(x)
        mm = m if m == CONDUCTOR else mpc(mpf(m.real), mpf(m.imag))
        N = series_terms(x)
        a, b = coefficients(xm, mm, N, extra)
        ext = sca = gs = mpf(0)
        back = mpc(0)
        size = {"ext": mpf(0), "back": mpf(0), "g": mpf(0)}  # sums of the terms' moduli
        for n in range(1, N + 1):
            t = (2 * n + 1) * (a[n].real + b[n].real)
            ext, size["ext"] = ext + t, size["ext"] + abs(t)
            sca += (2 * n + 1) * (abs(a[n]) ** 2 + abs(b[n]) ** 2)
            t = (2 * n + 1) * (-1) ** n * (a[n] - b[n])
            back, size["back"] = back + t, size["back"] + abs(t)
            t = mpf(2 * n + 1) / (n * (n + 1)) * (a[n] * b[n].conjugate()).real
            if n < N:
                t += mpf(n * (n + 2)) / (n + 1) * (
                    a[n] * a[n + 1].conjugate() + b[n] * b[n + 1].conjugate()).real
            gs, size["g"] = gs + t, size["g"] + abs(t)
        scale = 2 / xm**2
        lossless = m == CONDUCTOR or m.imag == 0
        v = {"qext": scale * ext, "qsca": scale * sca,
             "qabs": mpf(0) if lossless else scale * (ext - sca),
             "qbk": abs(back) ** 2 / xm**2, "g": 2 * gs / sca if sca != 0 else mpf(0)}
        # What rounding each term once costs a sum: 2^-53 of the sum of its terms' moduli, carried
        # to the value (Qabs = Qext - Qsca takes Qext's; Qbk = |back|^2/x^2 twice |back|'s).
        unit = mpf(2) ** -53
        rounding = {"qext": unit * scale * size["ext"], "qsca": unit * scale * sca,
                    "qabs": unit * scale * (size["ext"] + sca),
                    "qbk": unit * 2 * abs(back) * size["back"] / xm**2,
                    "g": unit * (2 * size["g"] / sca + abs(v["g"])) if sca != 0 else mpf(0)}
        for n in stored_orders(x):
            v[f"a{n}"] = a[n]
            v[f"b{n}"] = b[n]
            rounding[f"a{n}"] = rounding[f"b{n}"] = mpf(0)
        for j, mu in enumerate(MU):
            v[f"s1_{j}"], v[f"s2_{j}"], size1, size2 = amplitudes(a, b, mu)
            rounding[f"s1_{j}"], rounding[f"s2_{j}"] = unit * size1, unit * size2
        v["rounding"] = rounding
        return v


def moved(x: float, m) -> list[tuple[float, object]]:
    """The inputs with x, Re m or Im m one ulp up (an input of 0 stays)."""
    out = [(x + math.ulp(x), m)]
    if m != CONDUCTOR:
        out.append((x, complex(m.real + math.ulp(m.real), m.imag)))
        if m.imag != 0:
            out.append((x, complex(m.real, m.imag + math.ulp(m.imag))))
    return out


def decimal(v: mpf) -> str:
    if v == 0:
        return "0.0"
    return to_str(v._mpf_, STORED_DIGITS, strip_zeros=False, min_fixed=0, max_fixed=0,
                  show_zero_exponent=True)


def half_ulp(v) -> float:
    magnitude = float(abs(v))
    return 0.5 * math.ulp(magnitude) if magnitude > 0 else 0.0


def compute(case: tuple[float, object]) -> dict:
    x, m = case
    dps = working_dps(x, m)
    base = values_of(x, m, dps, 40)
    check = values_of(x, m, dps + CHECK_EXTRA_DPS, 120)
    rounding = base.pop("rounding")
    check.pop("rounding")
    with mp.workdps(dps):
        for key, v in base.items():
            w = check[key]
            scale = max(abs(w), mpf(10) ** -300)
            if abs(v - w) / scale > AGREEMENT:
                raise RuntimeError(f"x={x!r} m={m!r}: {key} differs by {abs(v - w) / scale}")
        floors = {key: mpf(0) for key in base}
        for xp, mp_ in moved(x, m):
            other = values_of(xp, mp_, dps, 40)
            other.pop("rounding")
            for key in base:
                floors[key] = max(floors[key], abs(other[key] - base[key]))
        entry = {"x": repr(x)}
        if m == CONDUCTOR:
            entry["m"] = CONDUCTOR
        else:
            entry["m_re"], entry["m_im"] = repr(m.real), repr(m.imag)
        entry["mu"] = [repr(v) for v in MU]
        entry["orders"] = stored_orders(x)
        values = {}
        for key, v in base.items():
            floor = float(floors[key]) + half_ulp(v)
            if isinstance(v, mpc):
                values[key] = {"re": decimal(v.real), "im": decimal(v.imag), "floor": repr(floor)}
            else:
                values[key] = {"value": decimal(v), "floor": repr(floor)}
            if rounding[key] != 0:
                values[key]["sum_rounding"] = repr(float(rounding[key]))
        entry["values"] = values
        return entry


def check_conductor_limit() -> None:
    """The conductor's coefficients are the limit |m| -> infinity of the sphere's: the distance
    falls as 1/|m| (at x = 0.5, from m = 1e2 (1 + i) to 1e4 (1 + i))."""
    with mp.workdps(40):
        x = mpf("0.5")
        ac, bc = coefficients(x, CONDUCTOR, 4, 40)
        previous = None
        for k in (2, 3, 4):
            m = mpc(10**k, 10**k)
            am, bm = coefficients(x, m, 4, 40)
            distance = max(max(abs(ac[n] - am[n]) / abs(ac[n]), abs(bc[n] - bm[n]) / abs(bc[n]))
                           for n in range(1, 5))
            if distance > mpf(20) / 10**k or (previous is not None and distance > previous / 8):
                raise RuntimeError(f"the conductor is not the limit of large m: {distance} at 1e{k}")
            previous = distance


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--processes", type=int, default=6)
    parser.add_argument("--output", default=str(pathlib.Path(__file__).with_name(
        "floor_reference.json")))
    args = parser.parse_args()
    check_conductor_limit()
    with multiprocessing.Pool(args.processes) as pool:
        spheres = pool.map(compute, cases(), chunksize=1)
    doc = {"about": "make_floor_reference.py: values and binary64 floors of each", "spheres": spheres}
    with open(args.output, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
