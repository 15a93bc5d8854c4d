#!/usr/bin/env python3
"""Reference values of the materials given by dispersion formulas, at 40 digits.

    /usr/bin/python3 tests/data/reference/make_materials_reference.py > tests/data/reference/materials_reference.json

Built from the publications' formulas as printed, in mpmath, from the coefficients as decimals
(the Sellmeier poles C_i of fused silica squared at 40 digits, not in binary64), at wavelengths
spread over each range. The package evaluates the same formulas in binary64; the difference is
its rounding and that of the coefficients' binary64 values.
"""

import json

import mpmath

mpmath.mp.dps = 40
D = mpmath.mpf


def sellmeier(terms):
    return lambda lam: mpmath.sqrt(1 + sum(D(b) * lam**2 / (lam**2 - D(c)**2) for b, c in terms))


FORMULAS = {  # name: (n, k or None, lowest and highest wavelength in um)
    "fused_silica": (sellmeier((("0.6961663", "0.0684043"), ("0.4079426", "0.1162414"),
                                ("0.8974794", "9.896161"))), None, ("0.21", "3.71")),
    "pmma": (lambda lam: mpmath.sqrt(1 + D("1.1819") * lam**2 / (lam**2 - D("0.011313"))), None,
             ("0.4368", "1.052")),
    "polystyrene": (lambda lam: D("1.5725") + D("0.0031080") / lam**2 + D("0.00034779") / lam**4,
                    None, ("0.370", "1.610")),
    "soot": (lambda lam: mpmath.polyval([D("0.0417"), D("0.0270"), D("0.1263"), D("1.811")],
                                        mpmath.log(lam)),
             lambda lam: mpmath.polyval([D("-0.0100"), D("0.2309"), D("0.1213"), D("0.5821")],
                                        mpmath.log(lam)), ("0.4", "30")),
}
POINTS = 11


def main():
    out = {}
    for name, (n, k, (low, high)) in FORMULAS.items():
        rows = []
        for i in range(POINTS):
            # binary64 wavelengths, taken exactly
            lam = float(D(low) + (D(high) - D(low)) * i / (POINTS - 1))
            rows.append([lam, mpmath.nstr(n(D(lam)), 40),
                         "0" if k is None else mpmath.nstr(k(D(lam)), 40)])
        out[name] = rows
    print(json.dumps(out, indent=1))


if __name__ == "__main__":
    main()
