#!/usr/bin/python3
"""High-precision Mie values of a table of spheres, for holding the binary64 library to them.

For each sphere of the table (size parameter x, relative refractive index m = n + ik with
k >= 0 for an absorbing sphere) this computes, with mpmath,

- the efficiencies qext, qsca, qabs, qbk, the asymmetry parameter g and qpr = qext - g*qsca;
- the amplitudes S_1(mu) and S_2(mu) at every mu = cos(theta) of the sphere's angle list;
- the coefficients a_n and b_n at n = 1, 2, 3, N//2 and N (N the number of terms summed),

and writes them to ``mie_reference.json`` beside this file, every value a decimal string of
25 significant digits. The inputs x, Re m, Im m and mu are binary64 numbers, stored as the
Python repr of the float (which reads back to the same bits) and used at exactly that value:
read them with float(), never as decimals at a higher precision (mpf("0.1") is another x).

Conventions:

- psi_n(x) = x j_n(x), chi_n(x) = -x y_n(x), xi_n = psi_n - i chi_n;
  D_n(mx) = psi_n'(mx) / psi_n(mx).
- a_n = ((D_n/m + n/x) psi_n - psi_{n-1}) / ((D_n/m + n/x) xi_n - xi_{n-1}),
  b_n the same with m D_n in place of D_n/m.
- qext = (2/x^2) sum (2n+1) Re(a_n + b_n),
  qsca = (2/x^2) sum (2n+1) (|a_n|^2 + |b_n|^2),
  g = (4/(x^2 qsca)) sum [n(n+2)/(n+1) Re(a_n conj a_{n+1} + b_n conj b_{n+1})
                          + (2n+1)/(n(n+1)) Re(a_n conj b_n)],
  qabs = qext - qsca (exactly 0 for a lossless sphere), qpr = qext - g qsca.
- S_1(mu) = sum (2n+1)/(n(n+1)) (a_n pi_n + b_n tau_n),
  S_2(mu) = sum (2n+1)/(n(n+1)) (a_n tau_n + b_n pi_n), with pi_0 = 0, pi_1 = 1,
  pi_{n+1} = ((2n+1) mu pi_n - (n+1) pi_{n-1}) / n, tau_n = n mu pi_n - (n+1) pi_{n-1};
  S_1(1) = S_2(1) and S_2(-1) = -S_1(-1).
- qbk = 4 |S_1(-1)|^2 / x^2.

Method, per sphere:

- N = ceil(x + 20 x^(1/3) + 30) terms.
- psi_n and chi_n by upward recurrence from sin x and cos x. For n > x the recurrence of psi_n
  loses about 2 log10 |chi_n| digits, so it runs with that many digits more than the rest.
- D_n by downward recurrence D_{n-1} = n/(mx) - 1/(D_n + n/(mx)) from D = 0 at
  max(N, |mx|) + 25 max(N, |mx|)^(1/3) + 60.
- qabs also from the Wronskian psi_n chi_{n-1} - psi_{n-1} chi_n = -1, which gives, with den_a
  and den_b the denominators of a_n and b_n,
  Re(a_n) - |a_n|^2 = -Im(D_n/m) / |den_a|^2 and Re(b_n) - |b_n|^2 = -Im(m D_n) / |den_b|^2;
  the two forms of qabs are held to each other.
- Everything is computed twice: at the working precision (40 digits to begin with) and again
  with 20 digits more, more terms and a higher start of D_n. The second run must agree with
  the first to 1e-25 relative in every stored value; where it does not, both runs are repeated
  with 20 digits more. The stored values are those of the first run; ``check`` in each sphere
  records the second run and the largest relative difference found.

Each sphere also records ``terms_needed``: for the relative tolerances 1e-12 to 1e-20, the
smallest series length from which on every partial sum (qext, qsca, qabs, qbk, g, and S_1, S_2
at every angle where |S| is at least 1e-6 of its largest value over the angles) lies within the
tolerance of its converged value, with the quantity that sets it.

Run it from the repository root (it is not run by the tests, which read the JSON):

    /usr/bin/python3 tests/data/reference/make_mie_reference.py [--processes 6] [--output FILE]

With 6 processes it takes about 4 minutes (the sphere x = 9e4 alone takes most of it).
"""

from __future__ import annotations

import argparse
import json
import math
import multiprocessing
import pathlib
import sys
import time
from dataclasses import dataclass, field

import mpmath
import numpy as np
from mpmath import mp, mpc, mpf
from mpmath.libmp import to_str

STORED_DIGITS = 25
AGREEMENT = mpf("1e-25")  # relative agreement required between the two runs
START_DPS = 40
CHECK_EXTRA_DPS = 20
MAX_DPS = 200
PSI_GUARD_DIGITS = 15
SMALL_AMPLITUDE = 1e-6  # amplitudes below this fraction of the largest are not used for terms_needed
TOLERANCES = {f"1e-{k}": 10.0**-k for k in (12, 13, 14, 15, 16, 17, 18, 19, 20)}
MAX_PROCESSES = 6

THETA_DEGREES = (0, 0.5, 1, 2, 5, 10, 20, 30, 45, 60, 75, 90, 105, 120, 135, 150, 165, 170,
                 175, 178, 179, 179.5, 180)

SIZES = (0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0)
INDICES = (1.05, 1.33, 1.33 + 1e-8j, 1.33 + 1e-4j, 1.5 + 0.01j, 1.5 + 1e-3j, 2 + 1j, 4.0 + 0j,
           0.75 + 0j, 10 + 10j)
EXTRA_SPHERES = ((69.374, 1.33 + 0j), (69.3745, 1.33 + 0j), (9.0e4, 1.5 + 0.01j))


def mu_of_degrees(theta: float) -> float:
    """cos(theta) in binary64, exactly 1 and -1 at 0 and 180 degrees."""
    if theta == 0:
        return 1.0
    if theta == 180:
        return -1.0
    return math.cos(math.radians(theta))


@dataclass
class Sphere:
    x: float
    m: complex
    theta: tuple = THETA_DEGREES

    @property
    def mu(self) -> list[float]:
        return [mu_of_degrees(t) for t in self.theta]


def sphere_table() -> list[Sphere]:
    spheres = [Sphere(x, complex(m)) for x in SIZES for m in INDICES]
    spheres += [Sphere(x, complex(m)) for x, m in EXTRA_SPHERES]
    return spheres


def series_terms(x: float) -> int:
    """Number of terms summed: x + 20 x^(1/3) + 30, rounded up."""
    return math.ceil(x + 20.0 * x ** (1.0 / 3.0) + 30.0)


def recurrence_start(n_terms: int, modulus_mx: float, factor: float, extra: int) -> int:
    """Where the downward recurrence of D_n starts: above both N and |mx|."""
    top = max(n_terms, math.ceil(modulus_mx))
    return top + math.ceil(factor * top ** (1.0 / 3.0)) + extra


@dataclass
class Run:
    """The parameters of one evaluation."""

    dps: int
    n_terms: int
    d_start: int


@dataclass
class Result:
    """The values of one evaluation, at the run's precision."""

    qext: mpf
    qsca: mpf
    qabs: mpf
    qabs_wronskian: mpf
    qbk: mpf
    g: mpf
    qpr: mpf
    s1: list
    s2: list
    a: list  # a[n], n = 1 .. N (index 0 unused)
    b: list
    # The unnormalised sums (ext, sca, abs, g, back) and their terms as binary64 (index n-1 for
    # term n), for the series-length analysis; s1 and s2 hold one array of terms per angle.
    sums: dict = field(default_factory=dict)
    terms: dict = field(default_factory=dict)


# --- Riccati-Bessel functions and the logarithmic derivative ------------------------------------


def chi_magnitude_digits(x: mpf, n_max: int) -> int:
    """About log10 of the largest |chi_n(x)|, n <= n_max (chi's upward recurrence is stable)."""
    with mp.workdps(20):
        chi_prev, chi = -mp.sin(x), mp.cos(x)
        largest = abs(chi)
        for n in range(1, n_max + 1):
            chi_prev, chi = chi, (2 * n - 1) * chi / x - chi_prev
            largest = max(largest, abs(chi))
        return max(0, int(mp.ceil(mp.log10(largest))))


def riccati_bessel(x: mpf, n_max: int) -> tuple[list, list]:
    """psi_n(x) and chi_n(x), n = 0 .. n_max, to the current precision."""
    guard = 2 * chi_magnitude_digits(x, n_max) + PSI_GUARD_DIGITS
    with mp.workdps(mp.dps + guard):
        psi = [mp.sin(x)]
        chi = [mp.cos(x)]
        psi_prev, chi_prev = mp.cos(x), -mp.sin(x)  # order -1
        for n in range(1, n_max + 1):
            f = mpf(2 * n - 1) / x
            psi_next = f * psi[-1] - psi_prev
            chi_next = f * chi[-1] - chi_prev
            psi_prev, chi_prev = psi[-1], chi[-1]
            psi.append(psi_next)
            chi.append(chi_next)
    return [+v for v in psi], [+v for v in chi]  # rounded to the working precision


def log_derivative(mx: mpc, n_max: int, n_start: int) -> list:
    """D_n(mx), n = 1 .. n_max (index 0 unused), downward from D = 0 at n_start."""
    D = [mpc(0)] * (n_max + 1)
    inverse_mx = 1 / mx
    d = mpc(0)
    for n in range(n_start, 1, -1):
        q = n * inverse_mx
        d = q - 1 / (d + q)
        if n - 1 <= n_max:
            D[n - 1] = d
    return D


# --- one evaluation -------------------------------------------------------------------------------


def coefficients(x: mpf, m: mpc, psi: list, chi: list, D: list, n_terms: int):
    """a_n, b_n and the Wronskian form of the absorption term of each n."""
    a = [mpc(0)] * (n_terms + 1)
    b = [mpc(0)] * (n_terms + 1)
    absorption = [mpf(0)] * (n_terms + 1)
    for n in range(1, n_terms + 1):
        xi = mpc(psi[n], -chi[n])
        xi_prev = mpc(psi[n - 1], -chi[n - 1])
        ta = D[n] / m
        tb = m * D[n]
        qa = ta + mpf(n) / x
        qb = tb + mpf(n) / x
        den_a = qa * xi - xi_prev
        den_b = qb * xi - xi_prev
        a[n] = (qa * psi[n] - psi[n - 1]) / den_a
        b[n] = (qb * psi[n] - psi[n - 1]) / den_b
        absorption[n] = -(ta.imag / (den_a.real**2 + den_a.imag**2)
                          + tb.imag / (den_b.real**2 + den_b.imag**2))
    return a, b, absorption


def amplitudes(a: list, b: list, mu: float, n_terms: int):
    """S_1(mu), S_2(mu) and their per-term contributions (binary64)."""
    mu = mpf(mu)
    ar = [v.real for v in a]
    ai = [v.imag for v in a]
    br = [v.real for v in b]
    bi = [v.imag for v in b]
    s1r = s1i = s2r = s2i = mpf(0)
    t1 = np.empty(n_terms, dtype=np.complex128)
    t2 = np.empty(n_terms, dtype=np.complex128)
    pi_prev, pi = mpf(0), mpf(1)
    for n in range(1, n_terms + 1):
        tau = n * mu * pi - (n + 1) * pi_prev
        w = mpf(2 * n + 1) / (n * (n + 1))
        wpi, wtau = w * pi, w * tau
        u1r = ar[n] * wpi + br[n] * wtau
        u1i = ai[n] * wpi + bi[n] * wtau
        u2r = ar[n] * wtau + br[n] * wpi
        u2i = ai[n] * wtau + bi[n] * wpi
        s1r += u1r
        s1i += u1i
        s2r += u2r
        s2i += u2i
        t1[n - 1] = complex(float(u1r), float(u1i))
        t2[n - 1] = complex(float(u2r), float(u2i))
        pi_prev, pi = pi, ((2 * n + 1) * mu * pi - (n + 1) * pi_prev) / n
    return mpc(s1r, s1i), mpc(s2r, s2i), t1, t2


def evaluate(sphere: Sphere, run: Run) -> Result:
    with mp.workdps(run.dps):
        x = mpf(sphere.x)
        m = mpc(mpf(sphere.m.real), mpf(sphere.m.imag))
        N = run.n_terms
        psi, chi = riccati_bessel(x, N)
        D = log_derivative(m * x, N, run.d_start)
        a, b, absorption = coefficients(x, m, psi, chi, D, N)

        ns = range(1, N + 1)
        terms = {
            "ext": [(2 * n + 1) * (a[n].real + b[n].real) for n in ns],
            "sca": [(2 * n + 1) * (abs(a[n]) ** 2 + abs(b[n]) ** 2) for n in ns],
            "abs": [(2 * n + 1) * absorption[n] for n in ns],
            # S_1(-1), from pi_n(-1) = (-1)^(n-1) n(n+1)/2 and tau_n(-1) = -pi_n(-1).
            "back": [mpf(2 * n + 1) / 2 * (-1) ** (n - 1) * (a[n] - b[n]) for n in ns],
        }
        # The asymmetry sum in the order of the series length: term n uses a_1 .. a_n only.
        g_terms = []
        for n in ns:
            t = mpf(2 * n + 1) / (n * (n + 1)) * (a[n] * mp.conj(b[n])).real
            if n > 1:
                k = n - 1
                t += mpf(k * (k + 2)) / (k + 1) * (a[k] * mp.conj(a[n]) + b[k] * mp.conj(b[n])).real
            g_terms.append(t)
        terms["g"] = g_terms
        sums = {name: mp.fsum(values) for name, values in terms.items()}

        scale = 2 / (x * x)
        qext = scale * sums["ext"]
        qsca = scale * sums["sca"]
        qabs_wronskian = scale * sums["abs"]
        qabs = mpf(0) if sphere.m.imag == 0 else qext - qsca
        g = 2 * sums["g"] / sums["sca"]
        qpr = qext - g * qsca
        qbk = 4 * abs(sums["back"]) ** 2 / (x * x)

        binary64 = {name: np.array([complex(v) if isinstance(v, mpc) else float(v) for v in values])
                    for name, values in terms.items()}
        s1, s2, binary64["s1"], binary64["s2"] = [], [], [], []
        for mu in sphere.mu:
            v1, v2, u1, u2 = amplitudes(a, b, mu, N)
            s1.append(v1)
            s2.append(v2)
            binary64["s1"].append(u1)
            binary64["s2"].append(u2)
        return Result(qext, qsca, qabs, qabs_wronskian, qbk, g, qpr, s1, s2, a, b, sums, binary64)


# --- agreement of two runs and the series length ---------------------------------------------------


def relative_difference(u, v) -> mpf:
    if u == v:
        return mpf(0)
    return abs(u - v) / abs(v) if v != 0 else mpf("inf")


def stored_indices(n_terms: int) -> list[int]:
    return sorted({1, 2, 3, n_terms // 2, n_terms})


def worst_difference(first: Result, second: Result, n_terms: int) -> tuple[mpf, str]:
    pairs = [(name, getattr(first, name), getattr(second, name))
             for name in ("qext", "qsca", "qabs", "qbk", "g", "qpr")]
    pairs += [(f"s1[{j}]", u, v) for j, (u, v) in enumerate(zip(first.s1, second.s1))]
    pairs += [(f"s2[{j}]", u, v) for j, (u, v) in enumerate(zip(first.s2, second.s2))]
    for n in stored_indices(n_terms):
        pairs += [(f"a[{n}]", first.a[n], second.a[n]), (f"b[{n}]", first.b[n], second.b[n])]
    worst, where = mpf(0), ""
    for name, u, v in pairs:
        d = relative_difference(u, v)
        if d > worst:
            worst, where = d, name
    return worst, where


def tails(terms: np.ndarray) -> np.ndarray:
    """tails[k] = sum of the terms after the first k (k = 0 .. len), smallest first."""
    t = np.zeros(len(terms) + 1, dtype=terms.dtype)
    t[:-1] = np.cumsum(terms[::-1])[::-1]
    return t


def partial_errors(result: Result, lossless: bool) -> dict[str, np.ndarray]:
    """Relative error of each quantity when the series stops after k terms (at index k - 1)."""
    T, S = result.terms, result.sums
    errors = {}
    # Each tail relative to its converged sum; the error of the partial sum is that ratio.
    names = ("ext", "sca", "g", "back") if lossless else ("ext", "sca", "abs", "g", "back")
    rel = {name: tails(T[name])[1:] / complex(S[name]) for name in names}
    errors["qext"] = np.abs(rel["ext"])
    errors["qsca"] = np.abs(rel["sca"])
    if not lossless:
        errors["qabs"] = np.abs(rel["abs"])
    errors["g"] = np.abs(rel["g"] - rel["sca"]) / np.abs(1 - rel["sca"])
    t = rel["back"]
    errors["qbk"] = np.abs(-2 * t.real + np.abs(t) ** 2)
    for key, values in (("s1", result.s1), ("s2", result.s2)):
        largest = max(abs(v) for v in values)
        for j, v in enumerate(values):
            if abs(v) >= SMALL_AMPLITUDE * largest:
                errors[f"{key}[{j}]"] = np.abs(tails(T[key][j])[1:] / complex(v))
    return errors


def terms_needed(errors: dict[str, np.ndarray], tolerance: float) -> tuple[int, str]:
    """Smallest k from which on every error is within tolerance, and the quantity that sets it."""
    needed, which = 1, ""
    for name, e in errors.items():
        above = np.nonzero(e > tolerance)[0]
        k = int(above[-1]) + 2 if len(above) else 1
        if k > needed:
            needed, which = k, name
    return needed, which


# --- one sphere ------------------------------------------------------------------------------------


def decimal(v: mpf) -> str:
    if v == 0:
        return "0.0"
    return to_str(v._mpf_, STORED_DIGITS, strip_zeros=False, min_fixed=0, max_fixed=0,
                  show_zero_exponent=True)


def complex_pair(v: mpc) -> list[str]:
    return [decimal(v.real), decimal(v.imag)]


def runs_for(sphere: Sphere, dps: int) -> tuple[Run, Run]:
    N = series_terms(sphere.x)
    modulus_mx = abs(sphere.m) * sphere.x
    first = Run(dps, N, recurrence_start(N, modulus_mx, 25.0, 60))
    more = max(10, math.ceil(5.0 * sphere.x ** (1.0 / 3.0)))
    second = Run(dps + CHECK_EXTRA_DPS, N + more, recurrence_start(N + more, modulus_mx, 40.0, 100))
    return first, second


def compute_sphere(sphere: Sphere) -> tuple[dict, float]:
    """The JSON entry of a sphere, and the seconds it took."""
    started = time.time()
    dps = START_DPS
    while True:
        first_run, second_run = runs_for(sphere, dps)
        first = evaluate(sphere, first_run)
        second = evaluate(sphere, second_run)
        with mp.workdps(second_run.dps):
            worst, where = worst_difference(first, second, first_run.n_terms)
        if worst <= AGREEMENT:
            break
        if dps >= MAX_DPS:
            raise RuntimeError(f"x={sphere.x!r} m={sphere.m!r}: the two runs differ by "
                               f"{mpmath.nstr(worst, 3)} at {where} with {dps} digits")
        dps += CHECK_EXTRA_DPS

    with mp.workdps(first_run.dps):
        lossless = sphere.m.imag == 0
        wronskian = (relative_difference(first.qabs_wronskian, first.qabs) if not lossless
                     else abs(first.qabs_wronskian))
        if wronskian > AGREEMENT:
            raise RuntimeError(f"x={sphere.x!r} m={sphere.m!r}: the two forms of qabs differ by "
                               f"{mpmath.nstr(wronskian, 3)}")
        errors = partial_errors(first, lossless)
        needed = {}
        for label, tolerance in TOLERANCES.items():
            k, which = terms_needed(errors, tolerance)
            needed[label] = {"n": k, "set_by": which}
        N = first_run.n_terms
        entry = {
            "x": repr(sphere.x),
            "m_re": repr(sphere.m.real),
            "m_im": repr(sphere.m.imag),
            "theta_deg": [repr(float(t)) for t in sphere.theta],
            "mu": [repr(v) for v in sphere.mu],
            "n_terms": N,
            "dps": first_run.dps,
            "d_start": first_run.d_start,
            "qext": decimal(first.qext),
            "qsca": decimal(first.qsca),
            "qabs": decimal(first.qabs),
            "qbk": decimal(first.qbk),
            "g": decimal(first.g),
            "qpr": decimal(first.qpr),
            "s1": [complex_pair(v) for v in first.s1],
            "s2": [complex_pair(v) for v in first.s2],
            "coefficients": {
                "n": stored_indices(N),
                "a": [complex_pair(first.a[n]) for n in stored_indices(N)],
                "b": [complex_pair(first.b[n]) for n in stored_indices(N)],
            },
            "check": {
                "dps": second_run.dps,
                "n_terms": second_run.n_terms,
                "d_start": second_run.d_start,
                "max_rel_diff": mpmath.nstr(worst, 3),
                "max_rel_diff_at": where,
            },
            "qabs_wronskian_rel_diff": mpmath.nstr(wronskian, 3),
            "terms_needed": needed,
        }
    return entry, time.time() - started


def sphere_cost(sphere: Sphere) -> float:
    return series_terms(sphere.x) * len(sphere.theta) + abs(sphere.m) * sphere.x


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--processes", type=int, default=MAX_PROCESSES)
    parser.add_argument("--output", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("mie_reference.json"))
    args = parser.parse_args()
    processes = max(1, min(args.processes, MAX_PROCESSES))

    spheres = sphere_table()
    order = sorted(range(len(spheres)), key=lambda i: -sphere_cost(spheres[i]))
    entries = [None] * len(spheres)
    started = time.time()
    with multiprocessing.Pool(processes) as pool:
        jobs = {i: pool.apply_async(compute_sphere, (spheres[i],)) for i in order}
        for i in order:
            e, seconds = jobs[i].get()
            entries[i] = e
            print(f"x={e['x']:>8} m={e['m_re']}+{e['m_im']}i  N={e['n_terms']} dps={e['dps']} "
                  f"check {e['check']['max_rel_diff']} ({e['check']['max_rel_diff_at']}) "
                  f"{seconds:.1f} s", file=sys.stderr, flush=True)

    document = {
        "about": "Mie efficiencies, amplitudes and coefficients of homogeneous spheres, "
                 "computed in high precision at exactly the binary64 inputs given "
                 "(x, m_re, m_im, mu are float reprs: read them with float(), never as "
                 "decimals at a higher precision); every other value has 25 significant "
                 "digits. See make_mie_reference.py for the conventions and the method.",
        "digits": STORED_DIGITS,
        "mpmath": mpmath.__version__,
        "spheres": entries,
    }
    args.output.write_text(json.dumps(document, indent=1) + "\n")
    print(f"{len(entries)} spheres in {time.time() - started:.0f} s -> {args.output}",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
