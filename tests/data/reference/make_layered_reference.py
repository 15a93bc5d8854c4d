#!/usr/bin/python3
"""High-precision values of layered (coated and multilayer) spheres, for holding the binary64
library to them.

A sphere of L concentric layers, core first: layer l (l = 1 .. L) lies between the size
parameters x_(l-1) and x_l (x_0 = 0, x_L the sphere's x) and has the complex refractive index
m_l = n_l + i k_l relative to the medium (k_l >= 0 absorbs; fields vary as exp(-i omega t)).
For each sphere of the table this computes, with mpmath,

- qext, qsca, qabs, qbk, g and qpr, with the conventions of make_mie_reference.py;
- the absorption efficiency of each layer (the power it absorbs over pi a^2 I_0, a the outer
  radius), whose sum is qabs;
- S_1(mu) and S_2(mu) at the sphere's angles;
- a_n and b_n at a few orders;
- at a few orders, the coefficients of the field in every layer: U = A psi_n(rho) + B xi_n(rho)
  of the TE and TM potentials (regular A, outgoing B), normalised so that in the medium
  U = psi_n - b_n xi_n (TE) and psi_n - a_n xi_n (TM).

Method (direct matching of the fields at each interface, not the ratios and log-derivatives the
binary64 library uses): in layer l the radial functions of the TE and TM Debye potentials are
U(rho) = A psi_n(rho) + B xi_n(rho), rho = m_l k r, with psi_n(z) = z j_n(z) and
xi_n(z) = z h_n^(1)(z) evaluated at the complex argument itself. psi_n comes from Miller's
downward recurrence normalised by psi_0 = sin z (or psi_1 where sin z is the smaller), xi_n from
its upward recurrence from xi_(-1) = exp(iz), xi_0 = -i exp(iz). (psi and chi = -z y_n would not
do as a basis: in an absorbing layer both are exp(|Im z|)/2 times nearly the same function, and
the part of the field that xi_n carries would take thousands of digits to tell apart.) Across the interface at x_l, from m_l to m_(l+1):

  TE (b_n):  U/m and dU/drho continuous;   TM (a_n):  U and (dU/drho)/m continuous,

which follow from the continuity of the tangential E and H. The core starts with (A, B) = (1, 0);
each interface gives the next layer's (A, B) from the 2x2 matrix of psi, chi and their
derivatives, inverted with the Wronskian psi xi' - psi' xi = i. In the medium
U = P psi_n(x) + Q xi_n(x) is a multiple of psi_n - c xi_n, so c = -Q/P is b_n for TE and a_n
for TM.

The power absorbed in layer l (order n, one mode) is the difference of the radial fluxes through
its two surfaces, -Im(conj(U/m) U') for TE and -Im(conj(U) U'/m) for TM (continuous across an
interface, zero at the centre, Re c - |c|^2 in the medium once U is normalised to psi_n - c xi_n);
qabs_l = (2/x^2) sum (2n+1) (its TE and TM parts). Their sum is held to qext - qsca.

Everything is computed twice, the second time with 20 more digits, more terms and higher starts
of Miller's recurrence; the runs must agree to 1e-25 relative in every stored value (digits are
added until they do). The stored values are those of the first run.

Inputs are binary64 numbers stored as their Python repr (read them with float()).

Run it from the repository root (it is not run by the tests, which read the JSON):

    /usr/bin/python3 tests/data/reference/make_layered_reference.py [--processes 6]
"""

from __future__ import annotations

import argparse
import json
import math
import multiprocessing
import pathlib
import sys
import time
from dataclasses import dataclass

import mpmath
from mpmath import mp, mpc, mpf

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from make_mie_reference import mu_of_degrees, relative_difference  # noqa: E402

STORED_DIGITS = 25
AGREEMENT = mpf("1e-25")
START_DPS = 40
CHECK_EXTRA_DPS = 20
MAX_DPS = 220
MAX_PROCESSES = 6

THETA_DEGREES = (0, 10, 45, 90, 135, 170, 180)

# (name, outer size parameters core first, relative indices core first)
SPHERES = (
    ("small core-shell", (0.1, 0.2), (1.5 + 0.1j, 1.33)),
    ("core-shell x=2", (1.0, 2.0), (1.5 + 0.1j, 1.33)),
    ("core-shell x=10", (5.0, 10.0), (1.5 + 0.1j, 1.33)),
    ("core-shell x=100", (50.0, 100.0), (1.5 + 0.01j, 1.33)),
    ("core-shell x=1000", (600.0, 1000.0), (1.5 + 0.01j, 1.33)),
    ("core-shell x=1e4", (8000.0, 10000.0), (1.2 + 0.001j, 1.5 + 0.0001j)),
    ("lossless core-shell x=1e4", (5000.0, 10000.0), (1.33, 1.1)),
    ("thin absorbing shell x=1000", (995.0, 1000.0), (1.33, 1.5 + 1.0j)),
    ("thin absorbing shell x=1e4", (9990.0, 10000.0), (1.33 + 1e-5j, 1.6 + 0.5j)),
    ("opaque shell x=1000", (500.0, 1000.0), (1.5, 1.2 + 0.2j)),
    ("thin absorbing shell x=100", (99.5, 100.0), (1.2, 2.0 + 1.0j)),
    ("metal nanoshell", (0.8, 1.0), (1.1, 0.2 + 3.0j)),
    ("soot coated", (20.0, 25.0), (1.32 + 0.6j, 1.1)),
    ("absorbing core x=100", (50.0, 100.0), (10.0 + 10.0j, 1.2)),
    ("absorbing shell x=50", (30.0, 50.0), (1.5, 2.0 + 1.0j)),
    ("bubble in a shell", (5.0, 10.0), (0.75, 1.33)),
    ("m < 1 shell", (20.0, 30.0), (1.33, 0.8 + 0.01j)),
    ("lossless core-shell x=30", (15.0, 30.0), (1.6, 1.2)),
    ("equal adjacent layers", (3.0, 6.0, 10.0), (1.5 + 0.1j, 1.33, 1.33)),
    ("equal adjacent layers merged", (3.0, 10.0), (1.5 + 0.1j, 1.33)),
    ("five layers", (2.0, 4.0, 6.0, 8.0, 10.0), (1.5, 1.2 + 0.1j, 1.6, 1.1 + 0.01j, 1.4)),
    ("ten layers", tuple(10.0 * k for k in range(1, 11)),
     (1.5, 1.2 + 0.1j, 1.6, 1.1 + 0.01j, 1.4, 1.33, 1.05 + 1e-3j, 1.45, 0.9, 1.3 + 1e-4j)),
    ("homogeneous as one layer", (10.0,), (1.5 + 0.01j,)),
    ("shell with gain", (5.0, 10.0), (1.5, 1.3 - 0.5j)),
    ("deep shell with gain", (5.0, 10.0), (1.5 + 0.01j, 1.3 - 2.0j)),
)


@dataclass
class Sphere:
    name: str
    x: tuple
    m: tuple

    @property
    def mu(self) -> list[float]:
        return [mu_of_degrees(t) for t in THETA_DEGREES]


def series_terms(x: float) -> int:
    return math.ceil(x + 20.0 * x ** (1.0 / 3.0) + 30.0)


@dataclass
class Run:
    dps: int
    n_terms: int
    start_factor: float
    start_extra: int


# --- Riccati-Bessel functions of a complex argument -----------------------------------------------


def psi_xi(z, n_max: int, run: Run) -> tuple[list, list]:
    """psi_n(z), xi_n(z), n = 0 .. n_max + 1, at the working precision."""
    top = max(n_max + 1, math.ceil(abs(complex(z))))
    start = top + math.ceil(run.start_factor * top ** (1.0 / 3.0)) + run.start_extra
    with mp.workdps(mp.dps + 10):
        z = mpc(z)
        inverse = 1 / z
        # Miller: the minimal solution downward from (psi_start+1, psi_start) = (0, tiny).
        psi = [mpc(0)] * (n_max + 2)
        upper, value = mpc(0), mpc(1)
        for n in range(start, 0, -1):
            lower = (2 * n + 1) * inverse * value - upper
            upper, value = value, lower
            if n - 1 <= n_max + 1:
                psi[n - 1] = value
        sin_z, cos_z = mp.sin(z), mp.cos(z)
        psi1_true = sin_z * inverse - cos_z
        if abs(sin_z) >= abs(psi1_true):
            scale = sin_z / psi[0]
        else:
            scale = psi1_true / psi[1]
        psi = [v * scale for v in psi]
        e = mp.exp(mpc(0, 1) * z)
        xi = [mpc(0, -1) * e]
        xi.append(xi[0] * inverse - e)
        for n in range(1, n_max + 1):
            xi.append((2 * n + 1) * inverse * xi[n] - xi[n - 1])
    return psi, xi


def derivative(f: list, n: int, inverse):
    """f_n'(z) = f_(n-1)(z) - n f_n(z)/z for psi and xi alike."""
    return f[n - 1] - n * inverse * f[n]


# --- one evaluation -------------------------------------------------------------------------------


def evaluate(sphere: Sphere, run: Run) -> dict:
    with mp.workdps(run.dps):
        N = run.n_terms
        xs = [mpf(v) for v in sphere.x]
        ms = [mpc(mpf(complex(v).real), mpf(complex(v).imag)) for v in sphere.m]
        L = len(xs)
        # The Bessel functions at every argument: (layer l, its inner / outer surface).
        tables = {}
        for l in range(L):
            for side in (0, 1):
                if l == 0 and side == 0:
                    continue
                radius = xs[l - 1] if side == 0 else xs[l]
                z = ms[l] * radius
                tables[(l, side)] = (z, 1 / z) + psi_xi(z, N, run)
        x = xs[-1]
        medium = (x, 1 / x) + psi_xi(x, N, run)

        a = [mpc(0)] * (N + 1)
        b = [mpc(0)] * (N + 1)
        layer_abs = [[mpf(0)] * L for _ in range(N + 1)]
        fields = {}  # (mode, n, layer): (A, B) of U = A psi_n + B xi_n, normalised
        for n in range(1, N + 1):
            for mode in ("te", "tm"):
                # (A, B) of each layer, unnormalised; the fluxes at each surface follow later.
                coefficients = []
                A, B = mpc(1), mpc(0)
                for l in range(L):
                    coefficients.append((A, B))
                    z, inv, psi, chi = tables[(l, 1)]
                    U = A * psi[n] + B * chi[n]
                    dU = A * derivative(psi, n, inv) + B * derivative(chi, n, inv)
                    # Across the interface into layer l+1 (the medium after the last layer).
                    m_in = ms[l]
                    m_out = ms[l + 1] if l + 1 < L else mpc(1)
                    if mode == "te":
                        V, dV = U * m_out / m_in, dU
                    else:
                        V, dV = U, dU * m_out / m_in
                    if l + 1 < L:
                        zo, invo, psio, chio = tables[(l + 1, 0)]
                    else:
                        zo, invo, psio, chio = medium
                    dpsi = derivative(psio, n, invo)
                    dchi = derivative(chio, n, invo)
                    A = mpc(0, -1) * (dchi * V - chio[n] * dV)
                    B = mpc(0, -1) * (psio[n] * dV - dpsi * V)
                # Medium: A psi + B xi = alpha (psi - c xi).
                c = -B / A
                alpha = A
                if mode == "te":
                    b[n] = c
                else:
                    a[n] = c
                for l in range(L):
                    A_l, B_l = coefficients[l][0] / alpha, coefficients[l][1] / alpha
                    fields[(mode, n, l)] = (A_l, B_l)
                    flux = []
                    for side in (0, 1):
                        if l == 0 and side == 0:
                            flux.append(mpf(0))
                            continue
                        z, inv, psi, chi = tables[(l, side)]
                        U = A_l * psi[n] + B_l * chi[n]
                        dU = A_l * derivative(psi, n, inv) + B_l * derivative(chi, n, inv)
                        if mode == "te":
                            flux.append(-(mp.conj(U / ms[l]) * dU).imag)
                        else:
                            flux.append(-(mp.conj(U) * dU / ms[l]).imag)
                    layer_abs[n][l] += flux[1] - flux[0]

        ns = range(1, N + 1)
        scale = 2 / (x * x)
        qext = scale * mp.fsum((2 * n + 1) * (a[n].real + b[n].real) for n in ns)
        qsca = scale * mp.fsum((2 * n + 1) * (abs(a[n]) ** 2 + abs(b[n]) ** 2) for n in ns)
        # A lossless layer absorbs nothing: its flux difference is rounding noise, stored as 0.
        per_layer = [mpf(0) if complex(sphere.m[l]).imag == 0
                     else scale * mp.fsum((2 * n + 1) * layer_abs[n][l] for n in ns)
                     for l in range(L)]
        lossless = all(complex(v).imag == 0 for v in sphere.m)
        qabs = mpf(0) if lossless else qext - qsca
        g_sum = mp.fsum(mpf(n * (n + 2)) / (n + 1)
                        * (a[n] * mp.conj(a[n + 1]) + b[n] * mp.conj(b[n + 1])).real
                        + mpf(2 * n + 1) / (n * (n + 1)) * (a[n] * mp.conj(b[n])).real
                        for n in range(1, N))
        g = 4 * g_sum / (x * x * qsca)
        back = mp.fsum(mpf(2 * n + 1) / 2 * (-1) ** (n - 1) * (a[n] - b[n]) for n in ns)
        qbk = 4 * abs(back) ** 2 / (x * x)
        s1, s2 = [], []
        for mu in sphere.mu:
            mu = mpf(mu)
            v1 = v2 = mpc(0)
            pi_prev, pi = mpf(0), mpf(1)
            for n in ns:
                tau = n * mu * pi - (n + 1) * pi_prev
                w = mpf(2 * n + 1) / (n * (n + 1))
                v1 += w * (a[n] * pi + b[n] * tau)
                v2 += w * (a[n] * tau + b[n] * pi)
                pi_prev, pi = pi, ((2 * n + 1) * mu * pi - (n + 1) * pi_prev) / n
            s1.append(v1)
            s2.append(v2)
        return {"qext": qext, "qsca": qsca, "qabs": qabs, "qbk": qbk, "g": g,
                "qpr": qext - g * qsca, "layer_qabs": per_layer, "s1": s1, "s2": s2,
                "a": a, "b": b, "qabs_layers_sum": mp.fsum(per_layer), "fields": fields}


def field_orders(n_terms: int) -> list[int]:
    """The orders whose field coefficients in every layer are stored."""
    return sorted({1, 2, min(5, n_terms), n_terms // 4})


def stored_indices(n_terms: int) -> list[int]:
    return sorted({1, 2, 3, n_terms // 4, n_terms // 2})


def worst_difference(first: dict, second: dict, n_terms: int) -> tuple[mpf, str]:
    pairs = [(k, first[k], second[k]) for k in ("qext", "qsca", "qabs", "qbk", "g", "qpr")]
    pairs += [(f"layer_qabs[{j}]", u, v)
              for j, (u, v) in enumerate(zip(first["layer_qabs"], second["layer_qabs"]))]
    for key in ("s1", "s2"):
        pairs += [(f"{key}[{j}]", u, v) for j, (u, v) in enumerate(zip(first[key], second[key]))]
    for n in stored_indices(n_terms):
        pairs += [(f"a[{n}]", first["a"][n], second["a"][n]),
                  (f"b[{n}]", first["b"][n], second["b"][n])]
    for key, (A, B) in first["fields"].items():
        if key[1] in field_orders(n_terms):
            A2, B2 = second["fields"][key]
            pairs += [(f"A{key}", A, A2), (f"B{key}", B, B2)]
    worst, where = mpf(0), ""
    for name, u, v in pairs:
        d = relative_difference(u, v)
        if d > worst:
            worst, where = d, name
    return worst, where


def decimal(v: mpf) -> str:
    if v == 0:
        return "0.0"
    return mpmath.nstr(v, STORED_DIGITS, strip_zeros=False, min_fixed=1, max_fixed=0)


def complex_pair(v: mpc) -> list[str]:
    return [decimal(v.real), decimal(v.imag)]


def compute_sphere(sphere: Sphere) -> tuple[dict, float]:
    started = time.time()
    dps = START_DPS
    N = series_terms(sphere.x[-1])
    more = max(10, math.ceil(5.0 * sphere.x[-1] ** (1.0 / 3.0)))
    while True:
        first_run = Run(dps, N, 25.0, 60)
        second_run = Run(dps + CHECK_EXTRA_DPS, N + more, 40.0, 100)
        first = evaluate(sphere, first_run)
        second = evaluate(sphere, second_run)
        with mp.workdps(second_run.dps):
            worst, where = worst_difference(first, second, N)
        if worst <= AGREEMENT:
            break
        if dps >= MAX_DPS:
            raise RuntimeError(f"{sphere.name}: the two runs differ by {mpmath.nstr(worst, 3)} "
                               f"at {where} with {dps} digits")
        dps += CHECK_EXTRA_DPS
    with mp.workdps(first_run.dps):
        lossless = all(complex(v).imag == 0 for v in sphere.m)
        if lossless:
            layers_vs_total = abs(first["qabs_layers_sum"])
        else:
            layers_vs_total = relative_difference(first["qabs_layers_sum"], first["qabs"])
        if layers_vs_total > AGREEMENT:
            raise RuntimeError(f"{sphere.name}: the layers' absorption sums to qabs only to "
                               f"{mpmath.nstr(layers_vs_total, 3)}")
        entry = {
            "name": sphere.name,
            "x": [repr(float(v)) for v in sphere.x],
            "m_re": [repr(complex(v).real) for v in sphere.m],
            "m_im": [repr(complex(v).imag) for v in sphere.m],
            "theta_deg": [repr(float(t)) for t in THETA_DEGREES],
            "mu": [repr(v) for v in sphere.mu],
            "n_terms": N,
            "dps": first_run.dps,
            **{k: decimal(first[k]) for k in ("qext", "qsca", "qabs", "qbk", "g", "qpr")},
            "layer_qabs": [decimal(v) for v in first["layer_qabs"]],
            "s1": [complex_pair(v) for v in first["s1"]],
            "s2": [complex_pair(v) for v in first["s2"]],
            "coefficients": {
                "n": stored_indices(N),
                "a": [complex_pair(first["a"][n]) for n in stored_indices(N)],
                "b": [complex_pair(first["b"][n]) for n in stored_indices(N)],
            },
            "fields": {
                "n": field_orders(N),
                **{f"{mode}_{part}": [[complex_pair(first["fields"][(mode, n, l)][j])
                                       for l in range(len(sphere.x))] for n in field_orders(N)]
                   for mode in ("te", "tm") for j, part in enumerate(("regular", "outgoing"))},
            },
            "check": {"dps": second_run.dps, "n_terms": second_run.n_terms,
                      "max_rel_diff": mpmath.nstr(worst, 3), "max_rel_diff_at": where},
            "layers_sum_rel_diff": mpmath.nstr(layers_vs_total, 3),
        }
    return entry, time.time() - started


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--processes", type=int, default=MAX_PROCESSES)
    parser.add_argument("--output", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("layered_reference.json"))
    parser.add_argument("--only", help="compute only the spheres whose name contains this")
    args = parser.parse_args()
    processes = max(1, min(args.processes, MAX_PROCESSES))
    spheres = [Sphere(*s) for s in SPHERES if args.only is None or args.only in s[0]]
    order = sorted(range(len(spheres)), key=lambda i: -spheres[i].x[-1] * len(spheres[i].x))
    entries = [None] * len(spheres)
    started = time.time()
    with multiprocessing.Pool(processes) as pool:
        jobs = {i: pool.apply_async(compute_sphere, (spheres[i],)) for i in order}
        for i in order:
            e, seconds = jobs[i].get()
            entries[i] = e
            print(f"{e['name']:>32}: N={e['n_terms']} dps={e['dps']} check "
                  f"{e['check']['max_rel_diff']} ({e['check']['max_rel_diff_at']}) "
                  f"layers {e['layers_sum_rel_diff']} {seconds:.1f} s", file=sys.stderr,
                  flush=True)
    document = {
        "about": "Efficiencies, amplitudes, coefficients and the absorption of each layer of "
                 "layered spheres (layers core first: outer size parameters x and relative "
                 "indices m_re + i m_im), computed in high precision at exactly the binary64 "
                 "inputs given (float reprs: read them with float()); every other value has 25 "
                 "significant digits. See make_layered_reference.py for the method.",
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
