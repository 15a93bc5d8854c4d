/*
 * Walks through the library's public calls as a client would, one sphere, a binary32 batch and a
 * binary64 batch, and prints results without checking them. An exception other than the two caught
 * types would escape main and terminate the program.
 */
#include <callvorel/batch64.hpp>
#include <callvorel/scatter.hpp>
#include <callvorel/vorel.hpp>  // the former name of scatter.hpp, still there

#include <cstdio>
#include <stdexcept>
#include <vector>

int main() {
  // Three angles up to 90 degrees plus their mirrors give five rows.
  const callvorel::Scattering s = callvorel::scatter(5.0f, {1.5f, 0.0f}, 3);
  std::printf("Qext=%.4E Qsca=%.4E Qbk=%.4E <cos>=%.4E\n", s.qext, s.qsca, s.qbk, s.g);
  for (std::size_t j = 0; j < s.theta.size(); ++j)
    std::printf("%6.2f %.5E %8.5f\n", s.theta[j], s.s11[j], s.pol[j]);

  const std::vector<float> x = {0.5f, 50.0f, 260.0f};
  const std::vector<std::complex<float>> m = {{1.33f, 1e-4f}};
  for (const callvorel::Scattering& r : callvorel::scatterMany(x, m, 91))
    std::printf("Qext=%.4E\n", r.qext);
  try {
    // One angle count meant to be refused; if nothing is thrown, no line appears.
    callvorel::scatter(1.0f, {1.5f, 0.0f}, 1001);
  } catch (const callvorel::LimitError& e) {
    std::printf("LimitError: %s\n", e.what());
  }

  // The checked binary64 batch: spheres of index 1.59+0.002i in water, results owned in binary32.
  const std::vector<double> x64 = {1.0, 10.0};
  const std::vector<std::complex<double>> m64 = {{1.59, 0.002}};
  callvorel::BatchOptions64 options;
  options.medium = 1.33;
  options.precision = callvorel::OutputPrecision::binary32;
  const callvorel::AngleSet angles = callvorel::angleGrid(3);
  const callvorel::BatchResults64 r = callvorel::scatterBatch64(x64, m64, angles, options);
  // S11 is stored sphere by sphere: with five angles, the 180-degree values sit at 4 and 9.
  for (std::size_t i = 0; i < r.spheres; ++i)
    std::printf("Qext=%.6E S11(180)=%.6E\n", r.binary32.qext[i],
                r.binary32.s11[i * r.angles + r.angles - 1]);
  // One slot for two spheres, to provoke the invalid_argument caught below.
  std::vector<double> qext(1);
  callvorel::BatchSpans64 out;
  out.qext = qext;
  try {
    callvorel::scatterBatch64(x64, m64, angles, out);
  } catch (const std::invalid_argument& e) {
    std::printf("invalid_argument: %s\n", e.what());
  }
}
