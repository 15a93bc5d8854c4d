#!/usr/bin/python3
"""High-precision expansion coefficients of the scattering matrix of a few spheres.

For each sphere of the table (x, m = n + ik, binary64 inputs used at exactly their value) this
computes the six series alpha1 .. alpha4, beta1, beta2 of the normalised matrix
(F = S_ij * 4/(x^2 Qsca), F22 = F11, F44 = F33):

    F11 = sum alpha1_l d^l_00,  F44 = sum alpha4_l d^l_00,
    F22 + F33 = sum (alpha2 + alpha3)_l d^l_22,  F22 - F33 = sum (alpha2 - alpha3)_l d^l_{2,-2},
    F12 = sum beta1_l d^l_02,   F34 = sum beta2_l d^l_02,

with d^2_02 = (sqrt 6/4) sin^2, d^2_22 = ((1 + mu)/2)^2, d^2_{2,-2} = ((1 - mu)/2)^2, and the
matrix elements F11, F12, F33, F34 at a few angles near the forward peak. It writes them to
``expansion_reference.json`` beside this file, every value with 25 significant digits.

Method (chosen to share nothing with the library's way but the definitions):

- a_n, b_n from make_mie_reference.py (mpmath, 45 digits, N = x + 20 x^(1/3) + 30 terms).
- Everything after that in fixed-point integers with FRACTION_BITS = 200 fractional bits (60
  digits), each product rounded down once.
- The Gauss-Legendre rule of K = N + L/2 + 2 nodes in mu (exact for the polynomials of degree
  2N + L that the projections integrate), each node from a binary64 start by NEWTON_STEPS
  Newton steps on P_K(mu) in mu with its textbook recurrence; the weights 2/((1 - mu^2) P_K'^2).
  Every node is used on its own (no mirror symmetry).
- pi_n, tau_n by their textbook recurrences in mu; S_1, S_2 summed over the N terms.
- The d-functions by their textbook three-term recurrence in l with the square roots of its
  coefficients (integer square roots), checked at a few points against mpmath's Jacobi
  polynomials (d^l_mn = sqrt(...) sin^|m-n|(theta/2) cos^|m+n|(theta/2) P^(a,b)_k(mu)).
- The coefficients as (2l+1) sum_k w_k S(mu_k) d^l(mu_k) / sum_k w_k S11(mu_k).

Rounding moves each value by far less than 1e-40 of the largest |alpha1|: at x = 1e3 a run with
280 fractional bits and a_n, b_n at 70 digits agrees with this one to 4.8e-46 of it. The stored
25 digits are the limit. Run from the repository root (the tests read the JSON):

    /usr/bin/python3 tests/data/reference/make_expansion_reference.py [--processes 6]

It takes about 6 minutes with 6 processes, almost all of it the sphere x = 1e4.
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
import numpy as np
from mpmath import mp, mpc, mpf

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import make_mie_reference as mie  # noqa: E402

FRACTION_BITS = 200
ONE = 1 << FRACTION_BITS
DPS = 45
NEWTON_STEPS = 4
STORED_DIGITS = 25
MAX_PROCESSES = 6
SERIES = ("alpha1", "alpha2", "alpha3", "alpha4", "beta1", "beta2")
# Angles (degrees) of the stored matrix elements: the forward peak and a few others.
PEAK_ANGLES = (0.0, 0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1.0, 10.0, 90.0, 170.0, 179.9, 180.0)
SPHERES = ((0.1, 1.5 + 0j), (1.0, 1.33 + 0.01j), (10.0, 1.5 + 0j), (30.0, 10 + 10j),
           (100.0, 1.33 + 0j), (1000.0, 1.5 + 0.001j), (10000.0, 1.33 + 0.0001j))


def fix(value) -> int:
    """An mpf as a fixed-point integer."""
    return int(mp.nint(value * ONE))


def mul(a: int, b: int) -> int:
    return (a * b) >> FRACTION_BITS


def div(a: int, b: int) -> int:
    return (a << FRACTION_BITS) // b


def binary64_rule(K: int) -> np.ndarray:
    """The nodes of the K-point rule in binary64 (descending mu), the Newton start."""
    k = np.arange(1, K + 1)
    mu = np.cos(np.pi * (k - 0.25) / (K + 0.5))
    for _ in range(8):
        p0, p1 = np.ones_like(mu), mu.copy()
        for l in range(1, K):
            p0, p1 = p1, ((2 * l + 1) * mu * p1 - l * p0) / (l + 1)
        dp = K * (mu * p1 - p0) / (mu * mu - 1)
        mu = mu - p1 / dp
    return mu


def legendre_pair(K: int, mu: int) -> tuple[int, int]:
    """P_K(mu) and P_{K-1}(mu), fixed point."""
    p0, p1 = ONE, mu
    for l in range(1, K):
        p0, p1 = p1, ((2 * l + 1) * mul(mu, p1) - l * p0) // (l + 1)
    return p1, p0


def node_and_weight(task) -> tuple[int, int]:
    K, start = task
    mu = int(round(start * 2.0**60)) << (FRACTION_BITS - 60)
    for _ in range(NEWTON_STEPS):
        p, q = legendre_pair(K, mu)
        dp = div(K * (mul(mu, p) - q), mul(mu, mu) - ONE)
        mu -= div(p, dp)
    p, q = legendre_pair(K, mu)
    dp = div(K * (mul(mu, p) - q), mul(mu, mu) - ONE)
    return mu, div(2 * ONE, mul(ONE - mul(mu, mu), mul(dp, dp)))


def amplitudes(mu: int, terms) -> tuple[int, int, int, int]:
    """Re S_1, Im S_1, Re S_2, Im S_2 at mu (terms: (n, c a_n re, im, c b_n re, im))."""
    s1r = s1i = s2r = s2i = 0
    pi_prev, pi = 0, ONE
    for n, ar, ai, br, bi in terms:
        tau = n * mul(mu, pi) - (n + 1) * pi_prev
        s1r += mul(ar, pi) + mul(br, tau)
        s1i += mul(ai, pi) + mul(bi, tau)
        s2r += mul(ar, tau) + mul(br, pi)
        s2i += mul(ai, tau) + mul(bi, pi)
        pi_prev, pi = pi, ((2 * n + 1) * mul(mu, pi) - (n + 1) * pi_prev) // n
    return s1r, s1i, s2r, s2i


def elements(s1r, s1i, s2r, s2i) -> tuple[int, int, int, int]:
    """S11, S12, S33, S34."""
    m1 = mul(s1r, s1r) + mul(s1i, s1i)
    m2 = mul(s2r, s2r) + mul(s2i, s2i)
    return (m1 + m2) // 2, (m2 - m1) // 2, mul(s2r, s1r) + mul(s2i, s1i), mul(s2i, s1r) - mul(s2r, s1i)


def isqrt_fix(value: int) -> int:
    """sqrt of a non-negative integer value, fixed point."""
    return math.isqrt(value << (2 * FRACTION_BITS))


def recurrence_tables(L: int, m: int, n: int):
    """(A_l, B_l, C_l) with d^{l+1} = (A_l mu - C_l) d^l - B_l d^{l-1}, fixed point, for l from
    max(|m|, |n|): A_l = (2l+1) l (l+1) / den, C_l = (2l+1) m n / den,
    B_l = (l+1) sqrt(l^2-m^2) sqrt(l^2-n^2) / den, den = l sqrt((l+1)^2-m^2) sqrt((l+1)^2-n^2)."""
    tables = {}
    for l in range(max(abs(m), abs(n)), L):
        den = l * isqrt_fix(((l + 1) ** 2 - m * m) * ((l + 1) ** 2 - n * n)) if l else 0
        if l == 0:  # d^1_00 = mu
            tables[l] = (ONE, 0, 0)
            continue
        a = div((2 * l + 1) * l * (l + 1) * ONE, den)
        c = div((2 * l + 1) * m * n * ONE, den)
        b = div((l + 1) * isqrt_fix((l * l - m * m) * (l * l - n * n)), den)
        tables[l] = (a, b, c)
    return tables


def project(task):
    """The sums over the nodes of task (a chunk) of w S d^l for every l and the series."""
    nodes, weights, terms, L, tables = task
    sums = [[0] * 8 for _ in range(L + 1)]
    root6_4 = isqrt_fix(6) // 4
    for mu, w in zip(nodes, weights):
        s11, s12, s33, s34 = elements(*amplitudes(mu, terms))
        plus, minus = mul(w, s11 + s33), mul(w, s11 - s33)
        w11, w33, w12, w34 = mul(w, s11), mul(w, s33), mul(w, s12), mul(w, s34)
        half_p, half_m = (ONE + mu) // 2, (ONE - mu) // 2
        d = {"00": [ONE, mu], "22": [0, mul(half_p, half_p)], "2m2": [0, mul(half_m, half_m)],
             "02": [0, mul(root6_4, ONE - mul(mu, mu))]}
        # d["f"] = [d^{l-1}, d^l] at the current l
        prev00, cur00 = 0, ONE
        for l in range(L + 1):
            row = sums[l]
            row[0] += mul(w11, cur00)
            row[1] += mul(w33, cur00)
            if l >= 2:
                row[2] += mul(plus, d["22"][1])
                row[3] += mul(minus, d["2m2"][1])
                row[4] += mul(w12, d["02"][1])
                row[5] += mul(w34, d["02"][1])
            if l < L:
                a, b, c = tables["00"][l]
                prev00, cur00 = cur00, mul(a, mul(mu, cur00)) - mul(b, prev00)
                if l >= 2:
                    for f in ("22", "2m2", "02"):
                        a, b, c = tables[f][l]
                        p, q = d[f]
                        d[f] = [q, mul(mul(a, mu) - c, q) - mul(b, p)]
    return sums


def jacobi_check(tables):
    """The recurrence's d^l_mn against mpmath's Jacobi polynomials at a few (l, mu)."""
    with mp.workdps(DPS):
        for mu_value in (mpf("0.3"), mpf("-0.77"), mpf("0.999")):
            mu = fix(mu_value)
            theta = mp.acos(mu_value)
            s, c = mp.sin(theta / 2), mp.cos(theta / 2)
            half_p, half_m = (ONE + mu) // 2, (ONE - mu) // 2
            start = {"22": mul(half_p, half_p), "2m2": mul(half_m, half_m),
                     "02": mul(isqrt_fix(6) // 4, ONE - mul(mu, mu))}
            # d^l_22 = c^4 P^(0,4)_{l-2}, d^l_{2,-2} = s^4 P^(4,0)_{l-2},
            # d^l_02 = sqrt((l+2)!(l-2)!/(l!)^2) s^2 c^2 P^(2,2)_{l-2}, s = sin(theta/2), c = cos.
            closed = {
                "22": lambda l: c**4 * mp.jacobi(l - 2, 0, 4, mu_value),
                "2m2": lambda l: s**4 * mp.jacobi(l - 2, 4, 0, mu_value),
                "02": lambda l: mp.sqrt(mp.factorial(l + 2) * mp.factorial(l - 2)
                                        / mp.factorial(l) ** 2)
                * s**2 * c**2 * mp.jacobi(l - 2, 2, 2, mu_value),
            }
            for f in ("22", "2m2", "02"):
                p, q = 0, start[f]
                for l in range(2, 40):
                    exact = closed[f](l)
                    if abs(mpf(q) / ONE - exact) > mpf("1e-40"):
                        raise SystemExit(f"d^{l}_{f}({mu_value}) = {mpf(q) / ONE}, Jacobi {exact}")
                    a, b, cc = tables[f][l]
                    p, q = q, mul(mul(a, mu) - cc, q) - mul(b, p)


def sphere(x: float, m: complex, processes: int) -> dict:
    began = time.time()
    mp.dps = DPS
    N = mie.series_terms(x)
    start = mie.recurrence_start(N, abs(m) * x, 25.0, 60)
    psi, chi = mie.riccati_bessel(mpf(x), N)
    D = mie.log_derivative(mpc(m.real, m.imag) * mpf(x), N, start)
    a, b, _ = mie.coefficients(mpf(x), mpc(m.real, m.imag), psi, chi, D, N)
    terms = []
    for n in range(1, N + 1):
        c = mpf(2 * n + 1) / (n * (n + 1))
        terms.append((n, fix((c * a[n]).real), fix((c * a[n]).imag), fix((c * b[n]).real),
                      fix((c * b[n]).imag)))
    L = 2 * N
    K = N + L // 2 + 2
    tables = {"00": recurrence_tables(L, 0, 0), "22": recurrence_tables(L, 2, 2),
              "2m2": recurrence_tables(L, 2, -2), "02": recurrence_tables(L, 0, 2)}
    jacobi_check(tables)
    starts = binary64_rule(K)
    with multiprocessing.Pool(processes) as pool:
        rule = pool.map(node_and_weight, [(K, float(s)) for s in starts], chunksize=16)
        nodes = [r[0] for r in rule]
        weights = [r[1] for r in rule]
        chunk = max(1, math.ceil(K / (4 * processes)))
        parts = pool.map(project, [(nodes[i:i + chunk], weights[i:i + chunk], terms, L, tables)
                                   for i in range(0, K, chunk)])
    total = [[sum(p[l][s] for p in parts) for s in range(6)] for l in range(L + 1)]
    # the rule integrates 1 to 2
    rule_error = abs(mpf(sum(weights)) / ONE - 2)
    integral = total[0][0]
    out = {"x": repr(x), "m_re": repr(m.real), "m_im": repr(m.imag), "n_terms": N, "nodes": K,
           "rule_error": mpmath.nstr(rule_error, 3)}
    with mp.workdps(DPS):
        series = {name: [] for name in SERIES}
        for l in range(L + 1):
            s = [mpf(v) for v in total[l]]
            scale = mpf(2 * l + 1) / mpf(integral)
            series["alpha1"].append(scale * s[0])
            series["alpha4"].append(scale * s[1])
            p, q = scale * s[2], scale * s[3]
            series["alpha2"].append((p + q) / 2)
            series["alpha3"].append((p - q) / 2)
            series["beta1"].append(scale * s[4])
            series["beta2"].append(scale * s[5])
        for name in SERIES:
            out[name] = [mpmath.nstr(v, STORED_DIGITS, min_fixed=-1, max_fixed=-1)
                         for v in series[name]]
        qsca = 2 * mpf(integral) / ONE / mpf(x) ** 2
        out["qsca"] = mpmath.nstr(qsca, STORED_DIGITS)
        norm = 4 / (mpf(x) ** 2 * qsca)
        peak = {"theta_deg": [repr(t) for t in PEAK_ANGLES], "f11": [], "f12": [], "f33": [],
                "f34": []}
        for t in PEAK_ANGLES:
            mu = fix(mp.cos(mpf(t) * mp.pi / 180))
            values = elements(*amplitudes(mu, terms))
            for name, v in zip(("f11", "f12", "f33", "f34"), values):
                peak[name].append(mpmath.nstr(mpf(v) / ONE * norm, STORED_DIGITS))
        out["matrix"] = peak
    out["seconds"] = round(time.time() - began, 1)
    print(f"x = {x}, m = {m}: N = {N}, K = {K}, {out['seconds']} s", flush=True)
    return out


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--processes", type=int, default=MAX_PROCESSES)
    parser.add_argument("--output", default=str(pathlib.Path(__file__).with_name(
        "expansion_reference.json")))
    parser.add_argument("--largest", type=float, default=max(x for x, _ in SPHERES))
    args = parser.parse_args()
    spheres = [sphere(x, m, args.processes) for x, m in SPHERES if x <= args.largest]
    about = ("Expansion coefficients alpha1..alpha4, beta1, beta2 (l = 0 .. 2N) of the normalised "
             "scattering matrix of homogeneous spheres and the matrix elements at a few angles, in "
             "fixed point of 200 fractional bits from 45-digit a_n, b_n; inputs are float reprs. "
             "See make_expansion_reference.py.")
    with open(args.output, "w") as f:
        json.dump({"about": about, "digits": STORED_DIGITS, "mpmath": mpmath.__version__,
                   "spheres": spheres}, f, indent=0)
        f.write("\n")


if __name__ == "__main__":
    main()
