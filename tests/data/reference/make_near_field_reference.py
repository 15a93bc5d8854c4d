#!/usr/bin/python3
"""High-precision electric and magnetic fields of a homogeneous sphere at points, for holding the
binary64 field computation to them.

For each sphere of the table (size parameter x, relative refractive index m = n + ik with k >= 0
for an absorbing sphere) and each of its points p = k r (Cartesian, k the wavenumber in the
medium, the sphere's centre at the origin) this computes, with mpmath, the total fields

- outside (|p| > x): E = E_inc + E_sca, H = H_inc + H_sca;
- inside (|p| <= x): the internal fields E_1, H_1;

with E_inc = x_hat exp(i p_z), H_inc = y_hat exp(i p_z), time dependence exp(-i omega t), and H in
units of |E_inc| over the medium's impedance. It writes them to ``near_field_reference.json`` beside
this file, every component a pair of decimal strings (real, imaginary) of 25 significant digits.
The inputs x, Re m, Im m and the coordinates are binary64 numbers stored as the Python repr of the
float and used at exactly that value.

The method is meant to share nothing with the library's but the physics:

- spherical Bessel functions from mpmath's Bessel functions of half-integer order,
  j_n(z) = sqrt(pi/(2z)) J_{n+1/2}(z), y_n(z) = sqrt(pi/(2z)) Y_{n+1/2}(z), h_n = j_n + i y_n,
  each order on its own (no recurrence), and z_n'(z) = z_{n-1}(z) - (n+1)/z z_n(z);
- angular functions from mpmath's associated Legendre functions P_n^1, P_n^2 (Condon-Shortley
  phase) at mu = cos theta, each order on its own: pi_n = -P_n^1(mu)/sin theta and
  tau_n = (n(n+1) P_n(mu) - P_n^2(mu))/2 (so that pi_1 = 1, tau_1 = cos theta);
- the coefficients a_n, b_n, c_n, d_n from the spherical Bessel functions directly (the
  continuity of the tangential fields written with j_n, h_n and (z j_n)', (z h_n)');
- the fields from the vector spherical harmonics M_o1n, M_e1n, N_o1n, N_e1n in spherical
  components, then rotated to Cartesian ones:
  E_sca = sum E_n (i a_n N_e1n^(3) - b_n M_o1n^(3)),   H_sca = sum E_n (i b_n N_o1n^(3) + a_n M_e1n^(3)),
  E_1 = sum E_n (c_n M_o1n^(1) - i d_n N_e1n^(1)),     H_1 = -m sum E_n (d_n M_e1n^(1) + i c_n N_o1n^(1)),
  E_n = i^n (2n+1)/(n(n+1)), with the radial functions of k r outside and of m k r inside; the
  incident wave outside from its closed form.

A point at the origin is evaluated at r = 1e-40 (the fields are smooth there, and this moves them
by far less than the stored digits); on the z axis pi_n and tau_n take their limits at mu = +-1. Everything is computed
twice, at 40 digits with N = x + 20 x^(1/3) + 40 terms and at 60 digits with 10 more terms; the
two must agree to 1e-25 relative to max(1, |field|) in every component; ``check`` records the
largest difference.

Run it from the repository root (the tests read the JSON):

    /usr/bin/python3 tests/data/reference/make_near_field_reference.py [--processes 6] [--output FILE]
"""

import argparse
import json
import multiprocessing
import os

import mpmath as mp

DIGITS = 40
DIGITS_CHECK = 60
STORED_DIGITS = 25
AGREEMENT = mp.mpf("1e-25")
AXIS_OFFSET = "1e-40"


def sphere_points(x):
    """The points of a sphere of size parameter x: inside, at the origin, on the z axis inside and
    outside, on the surface, just outside and far out."""
    s = 0.5773502691896258  # about 1/sqrt(3)
    pts = [
        (0.0, 0.0, 0.0),
        (0.3 * x, -0.2 * x, 0.4 * x),
        (0.0, 0.0, 0.7 * x),
        (0.0, 0.0, -0.95 * x),
        (-0.6 * x, 0.5 * x, -0.3 * x),
        (x * s, x * s, x * s),  # |p| within an ulp of x, inside or outside as its norm falls
        (0.8 * x, 0.0, 0.6 * x),  # on the surface in the xz plane
        (0.0, 1.01 * x, 0.0),
        (0.0, 0.0, 1.5 * x),
        (-1.2 * x, 0.7 * x, 0.9 * x),
        (3.0 * x, 4.0 * x, -12.0 * x),
        (0.0, 0.0, -200.0 * x),
        (400.0 * x, -300.0 * x, 1200.0 * x),
    ]
    return pts


SPHERES = [
    (0.1, 1.5, 0.01),
    (1.0, 1.33, 0.0),
    (1.0, 0.2, 3.0),
    (10.0, 1.5, 0.1),
    (10.0, 0.75, 0.0),
    (100.0, 1.5, 0.01),
    (100.0, 1.33, 0.0),
    (1000.0, 1.33, 0.001),
]
# The spheres whose points are only a few (the Legendre functions of order 1e3 are slow here),
# and those whose points are computed one per task.
FEW_POINTS_ABOVE = 500.0
FEW_POINTS = (1, 5, 7, 9)
ONE_POINT_PER_TASK_ABOVE = 20.0


def sph(kind, n, z):
    if kind == "j":
        return mp.sqrt(mp.pi / (2 * z)) * mp.besselj(n + mp.mpf(1) / 2, z)
    return mp.sqrt(mp.pi / (2 * z)) * mp.bessely(n + mp.mpf(1) / 2, z)


def bessel_table(kind, nmax, z):
    """z_n(z) for n = 0 .. nmax, each from its own Bessel function."""
    return [sph(kind, n, z) for n in range(nmax + 1)]


def riccati_derivative(f, n, z):
    """(z f_n(z))' = f_n + z f_n' = z f_{n-1} - n f_n."""
    return z * f[n - 1] - n * f[n]


def coefficients(x, m, nmax):
    xs = mp.mpf(x)
    mx = m * xs
    jx = bessel_table("j", nmax, xs)
    yx = bessel_table("y", nmax, xs)
    hx = [jx[n] + 1j * yx[n] for n in range(nmax + 1)]
    jm = bessel_table("j", nmax, mx)
    out = []
    for n in range(1, nmax + 1):
        dj = riccati_derivative(jx, n, xs)
        dh = riccati_derivative(hx, n, xs)
        djm = riccati_derivative(jm, n, mx)
        a = (m * m * jm[n] * dj - jx[n] * djm) / (m * m * jm[n] * dh - hx[n] * djm)
        b = (jm[n] * dj - jx[n] * djm) / (jm[n] * dh - hx[n] * djm)
        c = (jx[n] * dh - hx[n] * dj) / (jm[n] * dh - hx[n] * djm)
        d = (m * jx[n] * dh - m * hx[n] * dj) / (m * m * jm[n] * dh - hx[n] * djm)
        out.append((a, b, c, d))
    return out


def angular(nmax, theta, axis=0):
    """pi_n and tau_n at theta; axis = +1 or -1 on the z axis (theta = 0 or pi)."""
    mu = mp.cos(theta)
    st = mp.sin(theta)
    pis, taus = [], []
    if axis != 0:
        # the limits pi_n(+-1) = (+-1)^(n+1) n(n+1)/2, tau_n = (+-1)^n n(n+1)/2
        sign = axis
        for n in range(1, nmax + 1):
            pis.append(mp.mpf(sign ** (n + 1) * n * (n + 1)) / 2)
            taus.append(mp.mpf(sign ** n * n * (n + 1)) / 2)
        return pis, taus
    for n in range(1, nmax + 1):
        pis.append(-mp.legenp(n, 1, mu) / st)
        taus.append((n * (n + 1) * mp.legendre(n, mu) - mp.legenp(n, 2, mu)) / 2)
    return pis, taus


def harmonics(n, pi, tau, zn, dzn, rho, sinth, cphi, sphi):
    """M_o1n, M_e1n, N_o1n, N_e1n in (r, theta, phi) components, for z_n(rho) = zn and
    (rho z_n)'/rho = dzn."""
    mo = (0, cphi * pi * zn, -sphi * tau * zn)
    me = (0, -sphi * pi * zn, -cphi * tau * zn)
    radial = n * (n + 1) * sinth * pi * zn / rho
    no = (sphi * radial, sphi * tau * dzn, cphi * pi * dzn)
    ne = (cphi * radial, cphi * tau * dzn, -sphi * pi * dzn)
    return mo, me, no, ne


def point_angles(p):
    """(px, py, pz, r, theta, phi, axis) of a point: r = AXIS_OFFSET at the origin, axis = +1 or
    -1 on the z axis (else 0)."""
    px, py, pz = (mp.mpf(v) for v in p)
    r = mp.sqrt(px * px + py * py + pz * pz)
    axis = 0
    if r == 0:
        r = mp.mpf(AXIS_OFFSET)
        theta, phi = mp.mpf(1), mp.mpf(0)
    else:
        rxy = mp.sqrt(px * px + py * py)
        theta = mp.atan2(rxy, pz)
        phi = mp.atan2(py, px) if rxy != 0 else mp.mpf(0)
        if rxy == 0:
            axis = 1 if pz > 0 else -1
            theta = mp.mpf(0) if pz > 0 else mp.pi
    return px, py, pz, r, theta, phi, axis


def point_fields(x, m, coef, p):
    px, py, pz = (mp.mpf(v) for v in p)
    inside = mp.sqrt(px * px + py * py + pz * pz) <= mp.mpf(x)
    px, py, pz, r, theta, phi, axis = point_angles(p)
    nmax = len(coef)
    pis, taus = angular(nmax, theta, axis)
    sinth, costh = mp.sin(theta), mp.cos(theta)
    if axis != 0:
        sinth, costh = mp.mpf(0), mp.mpf(axis)
    cphi, sphi = mp.cos(phi), mp.sin(phi)
    rho = m * r if inside else r
    if inside:
        zs = bessel_table("j", nmax, rho)
    else:
        jr = bessel_table("j", nmax, rho)
        yr = bessel_table("y", nmax, rho)
        zs = [jr[n] + 1j * yr[n] for n in range(nmax + 1)]
    E = [mp.mpc(0)] * 3
    H = [mp.mpc(0)] * 3
    for n in range(1, nmax + 1):
        a, b, c, d = coef[n - 1]
        En = (1j) ** n * mp.mpf(2 * n + 1) / (n * (n + 1))
        zn = zs[n]
        dzn = riccati_derivative(zs, n, rho) / rho
        mo, me, no, ne = harmonics(n, pis[n - 1], taus[n - 1], zn, dzn, rho, sinth, cphi, sphi)
        for k in range(3):
            if inside:
                E[k] += En * (c * mo[k] - 1j * d * ne[k])
                H[k] += -m * En * (d * me[k] + 1j * c * no[k])
            else:
                E[k] += En * (1j * a * ne[k] - b * mo[k])
                H[k] += En * (1j * b * no[k] + a * me[k])
    # spherical to Cartesian
    def cart(v):
        er, et, ep = v
        return [
            er * sinth * cphi + et * costh * cphi - ep * sphi,
            er * sinth * sphi + et * costh * sphi + ep * cphi,
            er * costh - et * sinth,
        ]

    E, H = cart(E), cart(H)
    if not inside:
        wave = mp.exp(1j * pz)
        E[0] += wave
        H[1] += wave
    return E + H, bool(inside)


def terms(x):
    return int(mp.ceil(x + 20 * mp.cbrt(x) + 40))


def compute(task):
    x, mr, mi, which = task
    pts = sphere_points(x)
    if which is not None:
        pts = [pts[i] for i in which]
    results = []
    runs = []
    for digits, extra in ((DIGITS, 0), (DIGITS_CHECK, 10)):
        with mp.workdps(digits):
            m = mp.mpc(mr, mi)
            coef = coefficients(x, m, terms(x) + extra)
            runs.append([point_fields(x, m, coef, p) for p in pts])
    worst = mp.mpf(0)
    for (first, inside), (second, _) in zip(runs[0], runs[1]):
        for u, v in zip(first, second):
            scale = max(mp.mpf(1), abs(v))
            worst = max(worst, abs(u - v) / scale)
    if worst > AGREEMENT:
        raise RuntimeError(f"x={x} m={mr}+{mi}i: runs differ by {mp.nstr(worst, 3)}")
    for p, (vals, inside) in zip(pts, runs[0]):
        comp = [[mp.nstr(v.real, STORED_DIGITS), mp.nstr(v.imag, STORED_DIGITS)] for v in vals]
        results.append({"p": [repr(c) for c in p], "inside": inside,
                         "E": comp[:3], "H": comp[3:]})
    return {"x": repr(x), "m": [repr(mr), repr(mi)], "terms": terms(x),
            "check": mp.nstr(worst, 3), "points": results}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--processes", type=int, default=6)
    parser.add_argument("--output", default=os.path.join(os.path.dirname(__file__),
                                                         "near_field_reference.json"))
    parser.add_argument("--largest", type=float, default=1e3)
    args = parser.parse_args()
    tasks = []
    for x, mr, mi in SPHERES:
        if x > args.largest:
            continue
        if x > FEW_POINTS_ABOVE:
            tasks.extend((x, mr, mi, (i,)) for i in FEW_POINTS)
        elif x > ONE_POINT_PER_TASK_ABOVE:
            tasks.extend((x, mr, mi, (i,)) for i in range(len(sphere_points(x))))
        else:
            tasks.append((x, mr, mi, None))
    # the costliest first, so that the processes finish together
    tasks.sort(key=lambda t: -t[0])
    with multiprocessing.Pool(args.processes) as pool:
        parts = pool.map(compute, tasks, chunksize=1)
    order = {(x, mr, mi): k for k, (x, mr, mi) in enumerate(SPHERES)}
    parts.sort(key=lambda part: order[(float(part["x"]), float(part["m"][0]),
                                       float(part["m"][1]))])
    spheres = []
    for part in parts:
        if spheres and spheres[-1]["x"] == part["x"] and spheres[-1]["m"] == part["m"]:
            spheres[-1]["points"].extend(part["points"])
            spheres[-1]["check"] = max(spheres[-1]["check"], part["check"], key=float)
        else:
            spheres.append(part)
    with open(args.output, "w") as f:
        json.dump({"digits": DIGITS, "check_digits": DIGITS_CHECK, "spheres": spheres}, f,
                  indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
