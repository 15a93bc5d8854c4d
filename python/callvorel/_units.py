"""Length units: their names as CF writes them, and the factors between them."""

from __future__ import annotations

# Each length unit the package accepts is 10**exponent metres; the keys are the CF
# (UDUNITS) spellings written into the units attributes.
DECIMAL_EXPONENT = {
    "m": 0,
    "cm": -2,
    "mm": -3,
    "um": -6,
    "nm": -9,
}
# Other spellings a caller may use, and the CF spelling each stands for.
ALIASES = {"µm": "um", "μm": "um", "micron": "um", "micrometre": "um", "micrometer": "um",
           "nanometre": "nm", "nanometer": "nm", "metre": "m", "meter": "m"}


def length_unit(unit, name="length_unit"):
    """The CF spelling of a length unit (None stays None), or ValueError listing the choices."""
    if unit is None:
        return None
    if not isinstance(unit, str):
        raise TypeError(f"{name} must be a unit name such as 'um', not {type(unit).__name__}")
    spelled = ALIASES.get(unit, unit)
    if spelled not in DECIMAL_EXPONENT:
        raise ValueError(f"{name} {unit!r} is not a length unit: give one of "
                         + ", ".join(repr(u) for u in DECIMAL_EXPONENT))
    return spelled


def factor(from_unit, to_unit):
    """The number that a length in from_unit is multiplied by to give it in to_unit: a power
    of ten, so exact for 1 and above (1e4 from cm to um) and correctly rounded below."""
    return 10.0 ** (DECIMAL_EXPONENT[from_unit] - DECIMAL_EXPONENT[to_unit])


def power(unit, exponent):
    """The CF units string of unit**exponent: 'um', 'um2', '1/um', '1/um3'."""
    if exponent == 1:
        return unit
    if exponent > 0:
        return f"{unit}{exponent}"
    return f"1/{unit}" if exponent == -1 else f"1/{unit}{-exponent}"
