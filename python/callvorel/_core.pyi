# The compiled module callvorel._core: the scattering library's calls. The public functions of
# callvorel wrap these with their argument checks.

from typing import Any

import numpy as np
from numpy.typing import ArrayLike

MAX_ANGLE_COUNT: int
MAX_SERIES_LENGTH: int
__version__: str

class LimitError(ValueError): ...

class Scattering:
    x: float
    m: complex
    nang: int
    qext: float
    qsca: float
    qabs: float
    qbk: float
    g: float
    theta: np.ndarray
    s1: np.ndarray
    s2: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    def _fields(self) -> dict[str, Any]: ...

class ScatteringBatch:
    x: np.ndarray
    m: np.ndarray
    nang: int
    theta: np.ndarray
    qext: np.ndarray
    qsca: np.ndarray
    qabs: np.ndarray
    qbk: np.ndarray
    g: np.ndarray
    s1: np.ndarray
    s2: np.ndarray
    s11: np.ndarray
    s12: np.ndarray
    s33: np.ndarray
    s34: np.ndarray
    pol: np.ndarray
    def __len__(self) -> int: ...
    def _fields(self) -> dict[str, Any]: ...

def scatter(x: float, m: complex, nang: int = 91) -> Scattering: ...
def scatter_many(x: ArrayLike, m: ArrayLike, nang: int = 91,
                 threads: int | None = None) -> ScatteringBatch: ...
def scattering_angles(nang: int = 91) -> np.ndarray: ...
def scatter_many_into(x: ArrayLike, m: ArrayLike, nang: int, qext: np.ndarray,
                      qsca: np.ndarray, qabs: np.ndarray, qbk: np.ndarray, g: np.ndarray,
                      s11: np.ndarray, s12: np.ndarray, s33: np.ndarray, s34: np.ndarray,
                      pol: np.ndarray, threads: int) -> None: ...
def angle_count(nang: int) -> int: ...
def check_limits(x: ArrayLike, m: ArrayLike, nang: int) -> None: ...
def sphere_cost(x: ArrayLike, m: ArrayLike, nang: int) -> np.ndarray: ...
def default_threads() -> int: ...
def max_threads() -> int: ...
def release_batch_resources() -> None: ...
def modulus64(z: complex) -> float: ...

# The binary64 computation (the angles: the grid of nang, or theta in degrees, or mu).
MAX_SERIES_LENGTH64: int
def scatter64(x: float, m: complex, nang: int, theta: np.ndarray | None, mu: np.ndarray | None,
              gain: bool, threads: int) -> dict: ...
def angles64(nang: int, theta: np.ndarray | None,
             mu: np.ndarray | None) -> tuple[int | None, np.ndarray, np.ndarray]: ...
def scatter_many64_into(x: ArrayLike, m: ArrayLike, nang: int, theta: np.ndarray | None,
                        mu: np.ndarray | None, qext: np.ndarray | None, qsca: np.ndarray | None,
                        qabs: np.ndarray | None, qbk: np.ndarray | None, g: np.ndarray | None,
                        qpr: np.ndarray | None, s1: np.ndarray | None, s2: np.ndarray | None,
                        s11: np.ndarray | None, s12: np.ndarray | None, s33: np.ndarray | None,
                        s34: np.ndarray | None, pol: np.ndarray | None, threads: int,
                        gain: bool) -> None: ...
def sphere_cost64(x: ArrayLike, m: ArrayLike, nang: int, theta: np.ndarray | None,
                  mu: np.ndarray | None, gain: bool) -> np.ndarray: ...
class CheckedBatch64:
    costs: np.ndarray
    def __init__(self, x: ArrayLike, m: ArrayLike, nang: int, theta: np.ndarray | None,
                 mu: np.ndarray | None, gain: bool) -> None: ...
    def __len__(self) -> int: ...
    def scatter_into(self, start: int, stop: int, qext: np.ndarray | None,
                     qsca: np.ndarray | None, qabs: np.ndarray | None, qbk: np.ndarray | None,
                     g: np.ndarray | None, qpr: np.ndarray | None, s1: np.ndarray | None,
                     s2: np.ndarray | None, s11: np.ndarray | None, s12: np.ndarray | None,
                     s33: np.ndarray | None, s34: np.ndarray | None, pol: np.ndarray | None,
                     threads: int) -> None: ...
def coefficients64(x: float, m: complex, gain: bool) -> tuple[np.ndarray, np.ndarray]: ...
def expansion64(x: float, m: complex, highest: int, gain: bool) -> dict[str, Any]: ...
def expansion_many64(x: np.ndarray, m: np.ndarray, highest: int, threads: int,
                     gain: bool) -> dict[str, np.ndarray]: ...
def expansion_many_layered64(x: np.ndarray, m: np.ndarray, highest: int, threads: int,
                             gain: bool) -> dict[str, np.ndarray]: ...
def expansion_from_coefficients64(a: np.ndarray, b: np.ndarray, highest: int) -> dict[str, Any]: ...
def matrix_from_expansion64(alpha1: np.ndarray, alpha2: np.ndarray, alpha3: np.ndarray,
                            alpha4: np.ndarray, beta1: np.ndarray, beta2: np.ndarray,
                            theta: np.ndarray) -> dict[str, np.ndarray]: ...
MAX_LAYERS: int
def layer_absorption64(x: np.ndarray, m: np.ndarray, gain: bool) -> np.ndarray: ...
def layered_field_coefficients64(x: np.ndarray, m: np.ndarray, gain: bool) -> dict: ...
def scatter_layered64(x: np.ndarray, m: np.ndarray, nang: int, theta: np.ndarray | None,
                      mu: np.ndarray | None, gain: bool) -> dict: ...
def coefficients_layered64(x: np.ndarray, m: np.ndarray,
                           gain: bool) -> tuple[np.ndarray, np.ndarray]: ...
def scatter_many_layered64_into(x: ArrayLike, m: ArrayLike, nang: int, theta: np.ndarray | None,
                                mu: np.ndarray | None, qext: np.ndarray | None,
                                qsca: np.ndarray | None, qabs: np.ndarray | None,
                                qbk: np.ndarray | None, g: np.ndarray | None,
                                qpr: np.ndarray | None, s1: np.ndarray | None,
                                s2: np.ndarray | None, s11: np.ndarray | None,
                                s12: np.ndarray | None, s33: np.ndarray | None,
                                s34: np.ndarray | None, pol: np.ndarray | None, threads: int,
                                gain: bool) -> None: ...

MAX_FIELD_POINTS: int
MAX_FIELD_RADIUS: float

def fields64_into(x: float, m: complex, points: np.ndarray, e: np.ndarray, h: np.ndarray,
                  error: np.ndarray, threads: int, gain: bool) -> None: ...
def fields_layered64_into(x: np.ndarray, m: np.ndarray, points: np.ndarray, e: np.ndarray,
                          h: np.ndarray, error: np.ndarray, threads: int, gain: bool) -> None: ...
def json_reals(values: np.ndarray) -> str: ...
def json_pairs(values: np.ndarray) -> str: ...
