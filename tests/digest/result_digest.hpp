// The binary64 results of bit_digest's parts fed into a digest in one order: a batch's arrays,
// one sphere's Scattering64 and its coefficients.
#pragma once

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "callvorel/scatter64.hpp"
#include "digest/digest_values.hpp"
#include "digest/sha256.hpp"

namespace digest {

// The arrays a binary64 batch of n spheres at a angles writes.
struct Batch64Results {
  Batch64Results(std::size_t n, std::size_t a)
      : qext(n),
        qsca(n),
        qabs(n),
        qbk(n),
        g(n),
        qpr(n),
        s11(n * a),
        s12(n * a),
        s33(n * a),
        s34(n * a),
        pol(n * a),
        s1(n * a),
        s2(n * a) {}
  std::vector<double> qext, qsca, qabs, qbk, g, qpr, s11, s12, s33, s34, pol;
  std::vector<std::complex<double>> s1, s2;

  callvorel::BatchOutput64 output() {
    return {qext.data(), qsca.data(), qabs.data(), qbk.data(), g.data(),   qpr.data(), s1.data(),
            s2.data(),   s11.data(),  s12.data(),  s33.data(), s34.data(), pol.data()};
  }
  // The digest of every array: the efficiencies, the real angular values, then S1 and S2.
  std::string hex() const {
    Sha256 sha;
    for (const auto* v : {&qext, &qsca, &qabs, &qbk, &g, &qpr, &s11, &s12, &s33, &s34, &pol})
      addVector(sha, *v);
    addVector(sha, s1);
    addVector(sha, s2);
    return sha.hex();
  }
};

// One sphere's results in the order of a batch's arrays.
inline void addScattering64(Sha256& sha, const callvorel::Scattering64& s) {
  for (double q : {s.qext, s.qsca, s.qabs, s.qbk, s.g, s.qpr})
    addValues(sha, &q, 1);
  for (const auto* v : {&s.s11, &s.s12, &s.s33, &s.s34, &s.pol})
    addVector(sha, *v);
  addVector(sha, s.s1);
  addVector(sha, s.s2);
}

inline void addCoefficients64(Sha256& sha, const callvorel::Coefficients64& c) {
  addVector(sha, c.a);
  addVector(sha, c.b);
}

}  // namespace digest
