"""Numbers as a person reads them: a zero is shown without its sign.

The values themselves keep their bits (-0.0 stays -0.0 in every result array); only the text
made for a reader, such as a repr, a plot's label or a title, writes 0 for -0.0.
"""

from __future__ import annotations

import numbers


def unsigned_zero(value):
    """value with a zero of either sign, or a complex part that is one, made +0.0; a number of
    any other kind, and anything that is not a number, as it is."""
    if isinstance(value, numbers.Complex) and not isinstance(value, numbers.Real):
        return complex(value.real + 0.0, value.imag + 0.0)
    if isinstance(value, numbers.Real) and not isinstance(value, numbers.Integral):
        return value + 0.0 if value == 0 else value
    return value


def shown(value, spec=""):
    """format(value, spec) with no negative zero: repr() for the empty spec."""
    value = unsigned_zero(value)
    return repr(value) if spec == "" else format(value, spec)
