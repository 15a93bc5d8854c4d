"""The records of callvorel.out and callvorel.outS_j written again from values, field by field as
the program lays them out, so that a value can be checked against the text it was printed as."""

import math
from fractions import Fraction

import numpy as np


def _not_finite(value):
    if math.isnan(value):
        return "-NaN" if math.copysign(1.0, value) < 0 else "NaN"
    return "-INF" if value < 0 else "INF"


def _fit(text, width):
    return text.rjust(width) if len(text) <= width else "*" * width


def _power_of_ten(k):
    """10**k in binary64 by binary powering, as the program forms it."""
    p, f = 10.0, 1.0
    for bit in range(k.bit_length() - 1):
        if (k >> bit) & 1:
            f *= p
        p *= p
    return f * p


def decimal_digits(value, places, fraction):
    """The digits the program shows of the binary32 `value` and its decimal exponent X (the
    magnitude is 0.ddd... * 10**X): eight digits of the value scaled in binary64, rounded half up
    at digit `places` + 1 (fraction mode: `places` digits after the point)."""
    y = abs(float(np.float32(value)))
    if y == 0:
        return [0] * 8, 0
    b = math.frexp(y)[1] - 1
    t = (b * 19728) >> 16
    v = y / _power_of_ten(t) if t > 0 else y * _power_of_ten(-t) if t < 0 else y
    exponent = t + 1
    if v >= 10:
        v /= 10
        exponent += 1
    rest = Fraction(v)
    digits = []
    for _ in range(8):
        digits.append(int(rest))
        rest = 10 * (rest - digits[-1])
    position = min(places + 1 + (exponent if fraction else 0), 8)
    if position >= 1 and digits[position - 1] >= 5:
        digits[position - 1] = 0
        i = position - 2
        while i >= 0 and digits[i] == 9:
            digits[i] = 0
            i -= 1
        if i >= 0:
            digits[i] += 1
        else:
            digits[0] = 1
            exponent += 1
    return digits, exponent


def e_field(value, width, digits):
    """An E field with scale factor 1: one digit before the point, `digits` after it."""
    value = float(value)
    if not math.isfinite(value):
        return _fit(_not_finite(value), width)
    shown, exponent = decimal_digits(value, digits + 1, fraction=False)
    exponent = exponent - 1 if value != 0 else 0
    sign = "-" if value < 0 else ""
    mantissa = f"{shown[0]}." + "".join(map(str, shown[1 : digits + 1]))
    return _fit(f"{sign}{mantissa}E{exponent:+03d}", width)


def f_field(value, width, digits):
    value = float(value)
    if not math.isfinite(value):
        return _fit(_not_finite(value), width)
    shown, exponent = decimal_digits(value, digits, fraction=True)
    text = "".join(map(str, shown)) + "0" * 20
    if exponent > 0:
        body = text[:exponent] + "." + text[exponent : exponent + digits]
    elif exponent + digits > 0:
        body = "0." + "0" * -exponent + text[: digits + exponent]
    else:
        return _fit("0." + "0" * digits, width)  # shows as zero: no sign
    return _fit(("-" if value < 0 else "") + body, width)


def index_record(m):
    return f" Complex refractive index={e_field(m.real, 10, 3)} +{e_field(m.imag, 10, 3)}*i"


def size_record(radius, wavelength, x):
    return (f" radius={e_field(radius, 11, 4)} lambda={e_field(wavelength, 11, 4)}"
            f" x={e_field(x, 11, 4)}")


def efficiency_records(qext, qsca, qabs, g, qbk):
    return [
        "",
        f"Qext={e_field(qext, 11, 4)} Qsca={e_field(qsca, 11, 4)} Qabs={e_field(qabs, 11, 4)}"
        f" &lt;cos&gt;={e_field(g, 11, 4)}",
        " " * 17 + f"Qbk ={e_field(qbk, 11, 4)}",
    ]


TABLE_HEADER = "  theta       S11         S12=S21       S33=S44      S34=-S43       P"
AMPLITUDE_HEADER = (
    "  theta  --------- S_1 ----------  --------- S_2 ---------- --  S_11 --    -pol.")


def table_rows(theta, s11, s12, s33, s34, pol):
    return [
        f" {f_field(t, 6, 2)}  {e_field(a, 12, 5)}  {e_field(b, 12, 5)}  {e_field(c, 12, 5)}"
        f"  {e_field(d, 12, 5)}{f_field(p, 9, 5)}"
        for t, a, b, c, d, p in zip(theta, s11, s12, s33, s34, pol)
    ]


def amplitude_rows(theta, s1, s2, s11, pol):
    return [
        f" {f_field(t, 6, 2)}{e_field(a.real, 13, 5)}{e_field(a.imag, 13, 5)}"
        f"{e_field(b.real, 13, 5)}{e_field(b.imag, 13, 5)}{e_field(c, 12, 5)}"
        f"{f_field(-p, 9, 4)}"
        for t, a, b, c, p in zip(theta, s1, s2, s11, pol)
    ]


def report_case_records(case, with_efficiencies=True):
    """The size record, efficiency records and table of a case of callvorel.out (or of a
    result of scatter with the radius and wavelength of the case)."""
    records = [size_record(case.radius, case.wavelength, case.x)]
    if with_efficiencies:
        records += efficiency_records(case.qext, case.qsca, case.qabs, case.g, case.qbk)
    if len(case.theta):
        records.append(TABLE_HEADER)
        records += table_rows(case.theta, case.s11, case.s12, case.s33, case.s34, case.pol)
    return records


def amplitude_case_records(case):
    records = [size_record(case.radius, case.wavelength, case.x)]
    if len(case.theta):
        records.append(AMPLITUDE_HEADER)
        records += amplitude_rows(case.theta, case.s1, case.s2, case.s11, case.pol)
    return records


def lines_of(path):
    """The records of a file the program wrote, each of which must end in CR LF."""
    data = path.read_bytes()
    assert data == b"" or data.endswith(b"\r\n")
    return data.decode("latin-1").split("\r\n")[:-1] if data else []


def float32_bits(values):
    return np.asarray(values, dtype=np.float32).view(np.uint32)
