// The docstrings of callvorel._core, in numpy's docstring style.
#pragma once

namespace docs {

// The raw literals in this header end at the first closing parenthesis followed by a quote, so
// their text may hold either sign but not that pair. Line breaks and indentation inside them
// belong to the string. Limits, shapes and signatures are plain text here and do not follow a
// change in the code.
inline constexpr const char* kModule = R"(Light scattering by a homogeneous sphere from Mie theory.

The compiled part of the package callvorel: scatter() for one sphere and scatter_many() for a
batch across threads, every value the binary32 value the program callvorel prints from, bit for
bit; scatter64(), scatter_many64_into() and coefficients64() in binary64 at any angles; and
LimitError.)";

// A handler for ValueError catches this too, so code that tells a passed limit from a malformed
// argument has to catch LimitError first. The limit 1000 is also written out in kScatteringAngles,
// kAngleCount and kCheckLimits, so the four texts change together.
inline constexpr const char* kLimitError = R"(A computation would pass one of the fixed limits.

Raised for nang above MAX_ANGLE_COUNT (1000) and for a series longer than MAX_SERIES_LENGTH
(150000) terms, which |m|*x of about 150000 reaches; in binary64 for a recurrence longer than
MAX_SERIES_LENGTH64 (2000000000) terms, where the term index would leave 32 bits (|m|*x of
about 2e9; layered spheres, expansions and fields keep every term in a table and stop at 200000).
The message names the limit; in a batch it names the first offending sphere. A subclass of
ValueError.)";

inline constexpr const char* kScatter = R"(scatter(x, m, nang) -> Scattering

One sphere, as callvorel.scatter, which checks the arguments first and documents them.)";

inline constexpr const char* kScatterMany =
    R"(scatter_many(x, m, nang, threads) -> ScatteringBatch

A batch of spheres, as callvorel.scatter_many, which checks the arguments first and documents
them.)";

inline constexpr const char* kReleaseBatchResources = R"(release_batch_resources() -> None

Ends the idle threads that scatter_many keeps between calls and frees their working storage
(about 2.5 MB of address space per thread), after a batch running on them has ended. The next
batch starts them again.
)";

inline constexpr const char* kDefaultThreads = R"(default_threads() -> int

The thread count of threads=None for a large batch: the processors in the process's affinity
mask (os.sched_getaffinity), never more.
)";

// With nang = 91 the step is 90/90 = 1 degree: j = 1 gives 0, j = 91 gives 90 and j = 181 gives
// 180. The formula counts j from 1, whereas angleGrid in scattering/angle_set.cpp forms the same
// angles with j from 0.
inline constexpr const char* kScatteringAngles = R"(scattering_angles(nang=91) -> numpy.ndarray

The scattering angles of the results for nang, in degrees (float64): (j-1)*90/(nang-1) for
j = 1 .. 2*nang-1, from 0 to 180. Raises LimitError for nang above 1000.)";

// For z = 3+4i, L = 4 and S = 3, so the result is 4 sqrt(1 + 0.5625) = 5. With both parts 1e200 a
// plain square would overflow to infinity, while S/L = 1 leads to about 1.41e200. Two infinite
// parts make S/L = inf/inf, hence the nan.
inline constexpr const char* kModulus64 = R"(modulus64(z) -> float

|z| as the library forms it, in binary64: |L| sqrt(1 + (S/L)^2), L the part of larger magnitude
(the imaginary part when both have the same), S the other, so that no square overflows or
underflows.

Parameters
----------
z : complex

Returns
-------
float
    0 for z = 0; inf when one part is infinite and the other finite; nan when a part is nan or
    both are infinite.
)";

// nang = 91 gives 181, because 90 degrees is shared by both halves and counts once; nang = 0 or 1
// gives 3, the angles 0, 90 and 180.
inline constexpr const char* kAngleCount = R"(angle_count(nang) -> int

The number of angles of the results for nang: 2*nang-1, nang raised to 2 when below 2.

Parameters
----------
nang : int
    The number of angles from 0 to 90 degrees inclusive.

Returns
-------
int
    The angles from 0 to 180 degrees, the length of every per-angle array of the results.

Raises
------
LimitError
    For nang above MAX_ANGLE_COUNT (1000), with the message of every function that takes nang.)";

// With |m| = 1.5 and x = 1, 200000, 300000, the last two spheres have |m|*x of 300000 and 450000,
// both past the series limit, and the message names the earlier one.
inline constexpr const char* kCheckLimits = R"(check_limits(x, m, nang) -> None

Every check scatter_many makes of a batch, in its order, without computing any sphere.

Parameters
----------
x : array_like of float
    The size parameters, a 1-D array (rounded to binary32).
m : complex or array_like of complex
    One relative index for all spheres, or one per sphere (rounded to binary32 in each part).
nang : int
    The number of angles from 0 to 90 degrees inclusive.

Raises
------
ValueError
    For x not 1-D, or m neither one index nor one per sphere.
LimitError
    For nang above 1000, or for the first sphere (in index order) whose series would be longer
    than MAX_SERIES_LENGTH terms; the message names its index, "sphere i: ...", as scatter_many's
    does.)";

// The estimates run high: 4000000 stands for roughly 2 ms measured, so the values suit comparing
// spheres better than predicting a run time.
inline constexpr const char* kSphereCost = R"(sphere_cost(x, m, nang) -> numpy.ndarray

The estimated work of each sphere: the cost model by which scatter_many balances its threads.

Parameters
----------
x : array_like of float
    The size parameters, a 1-D array (rounded to binary32).
m : complex or array_like of complex
    One relative index for all spheres, or one per sphere.
nang : int
    The number of angles from 0 to 90 degrees inclusive.

Returns
-------
numpy.ndarray
    float64 of shape (n,): the estimated time of each sphere in nanoseconds of one core, from its
    series length, the length of its recurrence and the angle count (about twice the measured
    time, 1.2 to 3 times; its ratios decide a balance, its scale the size of a piece of work).

Raises
------
ValueError, LimitError
    As check_limits, which it runs first.)";

inline constexpr const char* kScattering = R"(The results of scatter() for one sphere.

The efficiencies are Python floats holding binary32 values; the per-angle quantities are numpy
arrays of 2*nang-1 values, element j at the angle theta[j]. S11 is not normalised:
S11/k**2 (k the wavenumber in the medium) is the differential scattering cross-section of
unpolarised light.)";

// Three spheres at nang = 91 give per-angle arrays of shape (3, 181), where column j belongs to
// theta[j].
inline constexpr const char* kScatteringBatch = R"(The results of scatter_many() for n spheres.

Per-sphere quantities have shape (n,), per-angle quantities (n, 2*nang-1) with the sphere first;
theta is shared, of shape (2*nang-1,). len() is the number of spheres.)";

inline constexpr const char* kX = "The size parameter 2*pi*a*n_medium/lambda (binary32).";
inline constexpr const char* kM = "The relative refractive index m (binary32 parts).";
inline constexpr const char* kBatchX = "The size parameters, float32 of shape (n,).";
inline constexpr const char* kBatchM = "The relative indices, complex64 of shape (n,).";
// This is the value before it is raised to 2, so nang = 1 reads back as 1 although the per-angle
// arrays then have 3 elements.
inline constexpr const char* kNang = "The angle count from 0 to 90 degrees, as given.";
inline constexpr const char* kQext = "Extinction efficiency: extinction cross-section / (pi a^2).";
inline constexpr const char* kQsca = "Scattering efficiency.";
// Where absorption is weak this subtracts two nearly equal binary32 values, so few significant
// digits remain.
inline constexpr const char* kQabs = "Absorption efficiency, qext - qsca in binary32.";
inline constexpr const char* kQbk = "Backscattering efficiency, 4 |S_1(180 deg)|^2 / x^2.";
inline constexpr const char* kG = "Asymmetry parameter: the mean cosine of the scattering angle.";
inline constexpr const char* kTheta = "Scattering angles in degrees (float64), 0 to 180.";
inline constexpr const char* kS1 =
    "Amplitude S_1, perpendicular to the scattering plane (complex64).";
inline constexpr const char* kS2 = "Amplitude S_2, parallel to the scattering plane (complex64).";
inline constexpr const char* kS11 =
    "S11 = (|S_1|^2 + |S_2|^2)/2 (float32), as the program's table.";
inline constexpr const char* kS12 = "S12 = (|S_2|^2 - |S_1|^2)/2 (float32).";
inline constexpr const char* kS33 = "S33 = Re(S_2 conj S_1) (float32).";
inline constexpr const char* kS34 = "S34 = Im(S_2 conj S_1) (float32).";
// The minus sign makes P positive where the perpendicular amplitude is the larger: |S_1|^2 = 3 and
// |S_2|^2 = 1 give S11 = 2, S12 = -1 and P = 0.5. At S11 = 0 both terms vanish, and 0/0 is the
// NaN.
inline constexpr const char* kPol =
    "Degree of polarisation P = -S12/S11 (float32), the program's column P; NaN where S11 = 0.";

}  // namespace docs
