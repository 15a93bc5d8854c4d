#!/usr/bin/python3
"""High-precision fields of a layered sphere at points, for holding the binary64 layered field
computation to them.

The same conventions, Bessel and angular functions and vector spherical harmonics as
make_near_field_reference.py (imported from it); the coefficients of every layer come from
matching the tangential fields at every interface directly: for each order n, in layer l (index
m_l relative to the medium) the TE part is A_l j_n(m_l k r) + B_l h_n(m_l k r) (coefficient of
M_o1n) and the TM part likewise (of -i N_e1n), H = -m_l sum E_n (TM part M_e1n + i TE part
N_o1n); the core has B = 0 and the medium A = 1. At each interface E_t and H_t continuous give,
with z the radial function and w = (rho z)'/rho,
  TE: sum z and sum m w continuous;  TM: sum w and sum m z continuous,
a linear system of 2L unknowns per order and mode, solved with mpmath's lu_solve. Computed at 40
digits with N = x + 20 x^(1/3) + 40 terms and at 60 digits with 10 more; the two must agree to
1e-25 relative to max(1, |field|).

    /usr/bin/python3 tests/data/reference/make_layered_near_field_reference.py
"""

import json
import os
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(__file__))
import make_near_field_reference as ref  # noqa: E402

# a core-shell and a three-layer sphere (outer x <= 10): x of each layer, (Re m, Im m) of each
SPHERES = [
    ([1.5, 3.0], [(1.5, 0.01), (2.0, 0.5)]),
    ([4.0, 6.0, 8.0], [(1.33, 0.0), (0.3, 3.0), (1.5, 0.001)]),
]


def sphere_points(xs):
    """The centre, two points in each layer (one on the z axis), and two outside."""
    pts = [(0.0, 0.0, 0.0)]
    inner = 0.0
    for x in xs:
        mid = 0.5 * (inner + x)
        pts.append((0.6 * mid, -0.48 * mid, 0.64 * mid))
        pts.append((0.0, 0.0, -mid))
        inner = x
    outer = xs[-1]
    pts += [(0.0, 1.2 * outer, 0.5 * outer), (-2.0 * outer, 1.0 * outer, 2.0 * outer)]
    return pts


def layer_coefficients(xs, ms, nmax):
    """For each n: [(A_TE, B_TE, A_TM, B_TM) of each layer and the medium]."""
    L = len(xs)
    mlist = ms + [mp.mpc(1)]
    tables = []
    for l in range(L + 1):
        # the radial functions of layer l at its inner and outer surfaces
        at = {}
        for side, r in (("in", xs[l - 1] if l > 0 else None), ("out", xs[l] if l < L else None)):
            if r is None:
                continue
            rho = mlist[l] * mp.mpf(r)
            j = ref.bessel_table("j", nmax, rho)
            y = ref.bessel_table("y", nmax, rho)
            h = [j[n] + 1j * y[n] for n in range(nmax + 1)]
            at[side] = (rho, j, h)
        tables.append(at)
    out = []
    for n in range(1, nmax + 1):
        def zw(l, side, part):
            rho, j, h = tables[l][side]
            f = j if part == 0 else h
            return f[n], ref.riccati_derivative(f, n, rho) / rho
        modes = []
        for mode in ("TE", "TM"):
            # unknowns: A_0, then A_l, B_l for l = 1 .. L-1, then B_L
            index = {(0, 0): 0}
            for l in range(1, L):
                index[(l, 0)] = len(index)
                index[(l, 1)] = len(index)
            index[(L, 1)] = len(index)
            size = len(index)
            A = mp.matrix(size, size)
            rhs = mp.matrix(size, 1)
            row = 0
            for i in range(L):  # interface between layer i and i + 1 at xs[i]
                for eq in range(2):
                    for l, side, sign in ((i, "out", 1), (i + 1, "in", -1)):
                        for part in (0, 1):
                            z, w = zw(l, side, part)
                            m = mlist[l]
                            if mode == "TE":
                                value = z if eq == 0 else m * w
                            else:
                                value = w if eq == 0 else m * z
                            if (l, part) in index:
                                A[row, index[(l, part)]] += sign * value
                            elif l == L and part == 0:  # the incident wave, A = 1
                                rhs[row] -= sign * value
                    row += 1
            # the columns scaled to a largest entry of 1 (j_n and h_n of high orders lie far
            # apart), then the solution scaled back
            scales = []
            for c in range(size):
                big = max(abs(A[r, c]) for r in range(size))
                scales.append(big)
                for r in range(size):
                    A[r, c] /= big
            for r in range(size):
                big = max(abs(A[r, c]) for c in range(size))
                for c in range(size):
                    A[r, c] /= big
                rhs[r] /= big
            sol = mp.lu_solve(A, rhs)
            for c in range(size):
                sol[c] /= scales[c]
            coef = []
            for l in range(L + 1):
                a = sol[index[(l, 0)]] if (l, 0) in index else (mp.mpc(1) if l == L else 0)
                b = sol[index[(l, 1)]] if (l, 1) in index else 0
                coef.append((a, b))
            modes.append(coef)
        out.append([(modes[0][l][0], modes[0][l][1], modes[1][l][0], modes[1][l][1])
                     for l in range(L + 1)])
    return out


def point_fields(xs, ms, coef, p):
    px, py, pz = (mp.mpf(v) for v in p)
    r = mp.sqrt(px * px + py * py + pz * pz)
    L = len(xs)
    layer = next((l for l in range(L) if r <= mp.mpf(xs[l])), L)
    px, py, pz, r, theta, phi, axis = ref.point_angles(p)
    nmax = len(coef)
    pis, taus = ref.angular(nmax, theta, axis)
    sinth, costh = mp.sin(theta), mp.cos(theta)
    if axis != 0:
        sinth, costh = mp.mpf(0), mp.mpf(axis)
    cphi, sphi = mp.cos(phi), mp.sin(phi)
    m = ms[layer] if layer < L else mp.mpc(1)
    rho = m * r
    j = ref.bessel_table("j", nmax, rho)
    y = ref.bessel_table("y", nmax, rho)
    h = [j[n] + 1j * y[n] for n in range(nmax + 1)]
    E = [mp.mpc(0)] * 3
    H = [mp.mpc(0)] * 3
    for n in range(1, nmax + 1):
        ate, bte, atm, btm = coef[n - 1][layer]
        if layer == L:
            ate = atm = 0  # the incident wave from its closed form below
        En = (1j) ** n * mp.mpf(2 * n + 1) / (n * (n + 1))
        for f, P, Q in ((j, ate, atm), (h, bte, btm)):
            if P == 0 and Q == 0:
                continue
            zn = f[n]
            dzn = ref.riccati_derivative(f, n, rho) / rho
            mo, me, no, ne = ref.harmonics(n, pis[n - 1], taus[n - 1], zn, dzn, rho, sinth, cphi,
                                           sphi)
            for k in range(3):
                E[k] += En * (P * mo[k] - 1j * Q * ne[k])
                H[k] += -m * En * (Q * me[k] + 1j * P * no[k])

    def cart(v):
        er, et, ep = v
        return [er * sinth * cphi + et * costh * cphi - ep * sphi,
                er * sinth * sphi + et * costh * sphi + ep * cphi,
                er * costh - et * sinth]

    E, H = cart(E), cart(H)
    if layer == L:
        wave = mp.exp(1j * pz)
        E[0] += wave
        H[1] += wave
    return E + H, layer


def compute(xs, mparts):
    pts = sphere_points(xs)
    runs = []
    for digits, extra in ((ref.DIGITS, 0), (ref.DIGITS_CHECK, 10)):
        with mp.workdps(digits):
            ms = [mp.mpc(a, b) for a, b in mparts]
            coef = layer_coefficients(xs, ms, ref.terms(xs[-1]) + extra)
            runs.append([point_fields(xs, ms, coef, p) for p in pts])
    worst = mp.mpf(0)
    for (first, _), (second, _) in zip(runs[0], runs[1]):
        for u, v in zip(first, second):
            worst = max(worst, abs(u - v) / max(mp.mpf(1), abs(v)))
    if worst > ref.AGREEMENT:
        raise RuntimeError(f"x={xs}: runs differ by {mp.nstr(worst, 3)}")
    points = []
    for p, (vals, layer) in zip(pts, runs[0]):
        comp = [[mp.nstr(v.real, ref.STORED_DIGITS), mp.nstr(v.imag, ref.STORED_DIGITS)]
                for v in vals]
        points.append({"p": [repr(c) for c in p], "layer": layer, "E": comp[:3], "H": comp[3:]})
    return {"x": [repr(v) for v in xs], "m": [[repr(a), repr(b)] for a, b in mparts],
            "check": mp.nstr(worst, 3), "points": points}


def main():
    output = os.path.join(os.path.dirname(__file__), "layered_near_field_reference.json")
    spheres = [compute(xs, mparts) for xs, mparts in SPHERES]
    with open(output, "w") as f:
        json.dump({"digits": ref.DIGITS, "check_digits": ref.DIGITS_CHECK, "spheres": spheres}, f,
                  indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
