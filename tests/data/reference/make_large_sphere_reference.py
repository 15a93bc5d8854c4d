#!/usr/bin/python3
"""High-precision efficiencies of large spheres and the floor that binary64 sets for each.

For each sphere of the table (size parameter x from 1e3 to 1.3e5, relative refractive index
m = n + ik) this computes with mpmath qext, qsca, qabs, qbk and g, by the method and with the
conventions of make_mie_reference.py beside this file (whose recurrences it uses: psi_n and chi_n
upward with guard digits, D_n downward from far above N, the Wronskian form of qabs), and for
each value its floor:

    floor = max over the inputs v in (x, Re m, Im m) of |f(v + ulp(v)) - f(v)|  +  ulp(f) / 2

that is the change of the exact value when one binary64 input moves to the next binary64 number,
plus half an ulp of the value itself: no binary64 computation from these inputs can promise more.
Im m = 0 is exact and is not moved. The moved inputs are computed at the same precision and
length as the value. Every value is computed twice, the second time with 20 digits more and a
longer series; the two must agree to 1e-25 relative, else the script stops.

The values are written to ``large_sphere_reference.json`` beside this file with 25 significant
digits, the floors with 3; the inputs as the Python repr of the binary64 number (read them with
float()). The file also carries, as ``given``, 20-digit values at x = 1e5 and 1e6 with the bounds
the library is held to there (1e-13 relative, 1e-11 for qbk); those spheres are also computed
here (beyond the library's binary64 limit of today at 1e6) and the two are compared.

Run it from the repository root (not run by the tests, which read the JSON); gmpy2
(Debian: python3-gmpy2) makes mpmath several times faster:

    /usr/bin/python3 tests/data/reference/make_large_sphere_reference.py [--processes 6]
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
from mpmath.libmp import to_str

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import make_mie_reference as base  # noqa: E402

STORED_DIGITS = 25
FLOOR_DIGITS = 3
DPS = 40
CHECK_EXTRA_DPS = 20
AGREEMENT = mpf("1e-25")
QUANTITIES = ("qext", "qsca", "qabs", "qbk", "g")
MAX_PROCESSES = 8

SIZES = (1e3, 1e4, 1.9e4, 1.3e5)
INDICES = (1.5 + 0.01j, 1.33 + 1e-8j, 1.5 + 0j, 2 + 1j)
# The spheres of the grid stay below |m| x = 199 041, where the library's series once stopped.
LIMIT_MODULUS_MX = 199041.0
# Past the whole table of D_n (2^18 terms): x = 1e6, and x = 2.7e5 near m = 1.
EXTRA_SPHERES = ((1e5, 1.5 + 0.01j), (1e6, 1.5 + 0.01j), (1e6, 1.33 + 1e-8j),
                 (2.7e5, 1.05 + 0.001j))

# Values at binary64 inputs with the bounds they are held to (relative; qbk's own).
GIVEN = (
    {"x": 1e5, "m": 1.5 + 0.01j, "qext": "2.000924471110874326687",
     "qsca": "1.092639242380906456093", "qabs": "0.9082852287299678705938",
     "qbk": "0.04001535975554076587073", "g": "0.9519791546989009433164"},
    {"x": 1e6, "m": 1.5 + 0.01j, "qext": "2.000199215407302640137",
     "qsca": "1.091989891060428380894", "qabs": "0.9082093243468742592426",
     "qbk": "0.04001535975425690043383", "g": "0.9519511098378521404324"},
    {"x": 1e6, "m": 1.33 + 1e-8j, "qext": "2.000162715137276335476",
     "qsca": "1.967157154291588013649", "qabs": "0.03300556084568832182736",
     "qbk": "2.167786093279301595345", "g": "0.8879556131230495108328",
     # Binary64's floor lies above the common bounds here: Qabs moves by 1.3e-12 of itself and
     # Qbk by 2.1e-8 when x or m moves by one ulp; each is held to twice its floor.
     "bounds": {"qabs": 2.6e-12, "qbk": 4.2e-8}},
)
GIVEN_BOUND = 1e-13
GIVEN_QBK_BOUND = 1e-11


def efficiencies(x: float, m: complex, dps: int, n_terms: int, d_start: int) -> dict:
    """qext, qsca, qabs, qbk, g of the sphere at exactly these binary64 inputs.

    D_n is kept for n = 1 .. N; psi_n, chi_n and the terms are formed on the way up and not
    kept, so that x = 1e6 fits in a few hundred megabytes.
    """
    with mp.workdps(dps):
        X = mpf(x)
        M = mpc(mpf(m.real), mpf(m.imag))
        D = base.log_derivative(M * X, n_terms, d_start)
        guard = 2 * base.chi_magnitude_digits(X, n_terms) + base.PSI_GUARD_DIGITS
        ext = sca = absorbed = gsum = mpf(0)
        back = mpc(0)
        a_prev = b_prev = mpc(0)
        with mp.workdps(dps + guard):
            Xg = mpf(x)
            psi_prev, chi_prev = mp.cos(Xg), -mp.sin(Xg)  # order -1
            psi, chi = mp.sin(Xg), mp.cos(Xg)  # order 0
        for n in range(1, n_terms + 1):
            with mp.workdps(dps + guard):
                f = mpf(2 * n - 1) / Xg
                psi_prev, psi = psi, f * psi - psi_prev
                chi_prev, chi = chi, f * chi - chi_prev
            xi = mpc(+psi, -chi)
            xi_prev = mpc(+psi_prev, -chi_prev)
            ta, tb = D[n] / M, M * D[n]
            qa, qb = ta + mpf(n) / X, tb + mpf(n) / X
            den_a, den_b = qa * xi - xi_prev, qb * xi - xi_prev
            a = (qa * psi - psi_prev) / den_a
            b = (qb * psi - psi_prev) / den_b
            weight = 2 * n + 1
            ext += weight * (a.real + b.real)
            sca += weight * (abs(a) ** 2 + abs(b) ** 2)
            absorbed -= weight * (ta.imag / (den_a.real**2 + den_a.imag**2)
                                  + tb.imag / (den_b.real**2 + den_b.imag**2))
            back += mpf(weight) / 2 * (1 if n % 2 else -1) * (a - b)
            gsum += mpf(weight) / (n * (n + 1)) * (a * mp.conj(b)).real
            if n > 1:
                k = n - 1
                gsum += mpf(k * (k + 2)) / (k + 1) * (a_prev * mp.conj(a)
                                                      + b_prev * mp.conj(b)).real
            a_prev, b_prev = a, b
        scale = 2 / (X * X)
        values = {
            "qext": scale * ext,
            "qsca": scale * sca,
            "qabs": mpf(0) if m.imag == 0 else scale * absorbed,
            "qbk": 4 * abs(back) ** 2 / (X * X),
            "g": 2 * gsum / sca,
        }
        if m.imag != 0:  # the Wronskian form of qabs against qext - qsca
            difference = base.relative_difference(values["qabs"], values["qext"] - values["qsca"])
            if difference > AGREEMENT:
                raise RuntimeError(f"x={x!r} m={m!r}: qabs forms differ by {difference}")
        return values


def runs(x: float, m: complex) -> tuple[tuple, tuple]:
    """(dps, n_terms, d_start) of the value and of its check."""
    N = base.series_terms(x)
    modulus_mx = abs(m) * x
    more = max(10, math.ceil(5.0 * x ** (1.0 / 3.0)))
    return ((DPS, N, base.recurrence_start(N, modulus_mx, 25.0, 60)),
            (DPS + CHECK_EXTRA_DPS, N + more,
             base.recurrence_start(N + more, modulus_mx, 40.0, 100)))


def moved_inputs(x: float, m: complex) -> dict:
    """The inputs of the value and of each one-ulp move."""
    inputs = {"value": (x, m), "check": (x, m), "x": (math.nextafter(x, math.inf), m),
              "m_re": (x, complex(math.nextafter(m.real, math.inf), m.imag))}
    if m.imag != 0:
        inputs["m_im"] = (x, complex(m.real, math.nextafter(m.imag, math.inf)))
    return inputs


def job(args: tuple) -> tuple:
    key, which, x, m = args
    started = time.time()
    first, second = runs(key[0], key[1])
    dps, n_terms, d_start = second if which == "check" else first
    values = efficiencies(x, m, dps, n_terms, d_start)
    return key, which, values, time.time() - started


def decimal(v: mpf, digits: int) -> str:
    if v == 0:
        return "0.0"
    return to_str(v._mpf_, digits, strip_zeros=False, min_fixed=0, max_fixed=0,
                  show_zero_exponent=True)


def sphere_table() -> list[tuple[float, complex]]:
    table = [(x, m) for x in SIZES for m in INDICES if abs(m) * x < LIMIT_MODULUS_MX]
    return table + list(EXTRA_SPHERES)


def entry_of(x: float, m: complex, results: dict) -> dict:
    with mp.workdps(DPS + CHECK_EXTRA_DPS):
        value, check = results["value"], results["check"]
        entry = {"x": repr(x), "m_re": repr(m.real), "m_im": repr(m.imag),
                 "n_terms": runs(x, m)[0][1], "dps": DPS}
        worst = mpf(0)
        for q in QUANTITIES:
            worst = max(worst, base.relative_difference(check[q], value[q]))
            moves = [abs(results[k][q] - value[q]) for k in ("x", "m_re", "m_im") if k in results]
            v = float(value[q])
            floor = max(moves) + mpf(math.ulp(v) / 2 if v != 0 else 0.0)
            entry[q] = decimal(value[q], STORED_DIGITS)
            entry[q + "_floor"] = decimal(floor, FLOOR_DIGITS)
        if worst > AGREEMENT:
            raise RuntimeError(f"x={x!r} m={m!r}: the check run differs by {mpmath.nstr(worst, 3)}")
        entry["check_max_rel_diff"] = mpmath.nstr(worst, 3)
    return entry


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--processes", type=int, default=6)
    parser.add_argument("--output", type=pathlib.Path,
                        default=pathlib.Path(__file__).with_name("large_sphere_reference.json"))
    parser.add_argument("--largest", type=float, default=math.inf,
                        help="leave out spheres above this x (for a quick run)")
    args = parser.parse_args()
    spheres = [(x, m) for x, m in sphere_table() if x <= args.largest]
    jobs = [((x, m), which, *inputs) for x, m in spheres
            for which, inputs in moved_inputs(x, m).items()]
    jobs.sort(key=lambda j: -j[0][0] * (2 if j[1] == "check" else 1))
    results: dict = {}
    started = time.time()
    with multiprocessing.Pool(max(1, min(args.processes, MAX_PROCESSES))) as pool:
        for key, which, values, seconds in pool.imap_unordered(job, jobs):
            results.setdefault(key, {})[which] = values
            print(f"x={key[0]:g} m={key[1]} {which}: {seconds:.1f} s", file=sys.stderr, flush=True)

    entries = [entry_of(x, m, results[(x, m)]) for x, m in spheres]
    given = []
    for g in GIVEN:
        item = {"x": repr(g["x"]), "m_re": repr(g["m"].real), "m_im": repr(g["m"].imag)}
        item.update({q: g[q] for q in QUANTITIES})
        item["bound"] = GIVEN_BOUND
        item["qbk_bound"] = GIVEN_QBK_BOUND
        for q, bound in g.get("bounds", {}).items():
            item[f"{q}_bound"] = bound
        computed = results.get((g["x"], g["m"]))
        if computed is not None:
            with mp.workdps(DPS):
                agreement = max(base.relative_difference(mpf(g[q]), computed["value"][q])
                                for q in QUANTITIES)
            item["computed_rel_diff"] = mpmath.nstr(agreement, 3)
            print(f"given x={g['x']:g}: agrees to {mpmath.nstr(agreement, 3)}", file=sys.stderr)
        given.append(item)
    document = {
        "about": "Efficiencies of large spheres in high precision at exactly the binary64 "
                 "inputs given (x, m_re, m_im are float reprs: read them with float()), each "
                 "with its floor: the largest change of the value when x, Re m or Im m moves "
                 "by one ulp, plus half an ulp of the value. 'given' holds values at x = 1e5 "
                 "and 1e6 with relative bounds. See make_large_sphere_reference.py.",
        "digits": STORED_DIGITS,
        "mpmath": mpmath.__version__,
        "spheres": entries,
        "given": given,
    }
    args.output.write_text(json.dumps(document, indent=1) + "\n")
    print(f"{len(entries)} spheres in {time.time() - started:.0f} s -> {args.output}",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
