#!/usr/bin/env python3
"""Reference values of the coefficients of the field inside a sphere, c_n and d_n, at 40 digits.

    /usr/bin/python3 tests/data/reference/make_field_reference.py > tests/data/reference/field_reference.json

Built another way than the library: each pair (c_n, b_n) and (d_n, a_n) solves the two boundary
conditions of the tangential fields at the surface as a linear system, with the Riccati-Bessel
functions psi_n(z) = sqrt(pi z/2) J_{n+1/2}(z) and xi_n(z) = sqrt(pi z/2) H1_{n+1/2}(z) of mpmath
and their derivatives by mpmath's differentiation, no recurrence of the library's:
    psi_n(m x) c_n / m + xi_n(x) b_n = psi_n(x)      psi_n'(m x) c_n + xi_n'(x) b_n = psi_n'(x)
    psi_n(m x) d_n + xi_n(x) a_n = psi_n(x)          psi_n'(m x) d_n + m xi_n'(x) a_n = m psi_n'(x)
(a non-magnetic sphere, fields exp(-i omega t)). The inputs are binary64 values, taken exactly.
"""

import json

import mpmath

mpmath.mp.dps = 40
SPHERES = [  # x, Re m, Im m, the terms kept
    (0.5, 1.5, 0.0, 4),
    (3.0, 1.33, 0.01, 8),
    (10.0, 1.5, 0.1, 18),
    (25.0, 0.75, 0.0, 36),
    (7.0, 2.0, 1.0, 14),
]


def psi(n, z):
    return mpmath.sqrt(mpmath.pi * z / 2) * mpmath.besselj(n + mpmath.mpf(1) / 2, z)


def xi(n, z):
    return mpmath.sqrt(mpmath.pi * z / 2) * mpmath.hankel1(n + mpmath.mpf(1) / 2, z)


def derivative(f, n, z):
    return mpmath.diff(lambda t: f(n, t), z)


def solve(p, q, r, s, e, f):
    """(u, v) with p u + q v = e, r u + s v = f."""
    det = p * s - q * r
    return (e * s - q * f) / det, (p * f - e * r) / det


def main():
    out = []
    for x, mr, mi, terms in SPHERES:
        x = mpmath.mpf(x)
        m = mpmath.mpc(mr, mi)
        z = m * x
        c, d = [], []
        for n in range(1, terms + 1):
            pz, dpz = psi(n, z), derivative(psi, n, z)
            px, dpx = psi(n, x), derivative(psi, n, x)
            hx, dhx = xi(n, x), derivative(xi, n, x)
            cn, _ = solve(pz / m, hx, dpz, dhx, px, dpx)
            dn, _ = solve(pz, hx, dpz, m * dhx, px, m * dpx)
            c.append([mpmath.nstr(cn.real, 25), mpmath.nstr(cn.imag, 25)])
            d.append([mpmath.nstr(dn.real, 25), mpmath.nstr(dn.imag, 25)])
        out.append({"x": float(x), "m": [mr, mi], "c": c, "d": d})
    print(json.dumps({"digits": 40, "spheres": out}, indent=1))


if __name__ == "__main__":
    main()
