// The numbers of binary64 results as bits, in one fixed order, for comparing results bit for bit:
// one sphere's from scatter64, and each sphere's of a batch from scatterMany64Into.
#pragma once

#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "callvorel/scatter64.hpp"

namespace testing_support {

// The efficiencies (Qext, Qsca, Qabs, Qbk, g, Qpr), then per angle S_1, S_2 (re, im) and S11,
// S12, S33, S34, P.
inline std::vector<std::uint64_t> resultWords(const callvorel::Scattering64& s) {
  std::vector<std::uint64_t> out;
  for (double v : {s.qext, s.qsca, s.qabs, s.qbk, s.g, s.qpr})
    out.push_back(std::bit_cast<std::uint64_t>(v));
  for (std::size_t j = 0; j < s.s1.size(); ++j) {
    for (double v : {s.s1[j].real(), s.s1[j].imag(), s.s2[j].real(), s.s2[j].imag(), s.s11[j],
                     s.s12[j], s.s33[j], s.s34[j], s.pol[j]})
      out.push_back(std::bit_cast<std::uint64_t>(v));
  }
  return out;
}

// The words of each sphere of scatterMany64Into's batch, every output asked for, in the order of
// resultWords.
inline std::vector<std::vector<std::uint64_t>> batchWords(std::span<const double> x,
                                                          std::span<const std::complex<double>> m,
                                                          const callvorel::AngleSet& angles,
                                                          unsigned threads) {
  const std::size_t n = x.size(), A = angles.theta.size();
  std::vector<double> q(6 * n), table(5 * n * A);
  std::vector<std::complex<double>> amplitudes(2 * n * A);
  callvorel::BatchOutput64 out;
  double* const qs[] = {&q[0], &q[n], &q[2 * n], &q[3 * n], &q[4 * n], &q[5 * n]};
  out.qext = qs[0];
  out.qsca = qs[1];
  out.qabs = qs[2];
  out.qbk = qs[3];
  out.g = qs[4];
  out.qpr = qs[5];
  out.s1 = amplitudes.data();
  out.s2 = amplitudes.data() + n * A;
  out.s11 = table.data();
  out.s12 = table.data() + n * A;
  out.s33 = table.data() + 2 * n * A;
  out.s34 = table.data() + 3 * n * A;
  out.pol = table.data() + 4 * n * A;
  callvorel::scatterMany64Into(x, m, angles, out, threads);
  std::vector<std::vector<std::uint64_t>> words(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const double* v : qs)
      words[i].push_back(std::bit_cast<std::uint64_t>(v[i]));
    for (std::size_t j = 0; j < A; ++j) {
      const std::size_t at = i * A + j;
      for (double v : {out.s1[at].real(), out.s1[at].imag(), out.s2[at].real(), out.s2[at].imag(),
                       out.s11[at], out.s12[at], out.s33[at], out.s34[at], out.pol[at]})
        words[i].push_back(std::bit_cast<std::uint64_t>(v));
    }
  }
  return words;
}

}  // namespace testing_support
