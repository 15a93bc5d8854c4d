#include <callvorel/scatter.hpp>
#include <callvorel/vorel.hpp>  // the former name of scatter.hpp, still there

#include <cstdio>
#include <vector>

int main() {
  const callvorel::Scattering s = callvorel::scatter(5.0f, {1.5f, 0.0f}, 3);
  std::printf("Qext=%.4E Qsca=%.4E Qbk=%.4E <cos>=%.4E\n", s.qext, s.qsca, s.qbk, s.g);
  for (std::size_t j = 0; j < s.theta.size(); ++j)
    std::printf("%6.2f %.5E %8.5f\n", s.theta[j], s.s11[j], s.pol[j]);

  const std::vector<float> x = {0.5f, 50.0f, 260.0f};
  const std::vector<std::complex<float>> m = {{1.33f, 1e-4f}};
  for (const callvorel::Scattering& r : callvorel::scatterMany(x, m, 91))
    std::printf("Qext=%.4E\n", r.qext);
  try {
    callvorel::scatter(1.0f, {1.5f, 0.0f}, 1001);
  } catch (const callvorel::LimitError& e) {
    std::printf("LimitError: %s\n", e.what());
  }
}
