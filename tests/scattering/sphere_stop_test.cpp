// A stop request inside one sphere's series, in both precisions: asked while the series runs,
// it ends the call with BatchStopped; a request that never stops leaves every bit as it was.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "callvorel/layered.hpp"
#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"

namespace {

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(SphereStop, ARequestAskedInsideTheSeriesStopsOneCall) {
  // A series of 64 terms or more asks the request at its 64th term, whatever the time.
  int asked = 0;
  const callvorel::StopRequest stop = [&] { return ++asked >= 1; };
  const callvorel::AngleSet angles = callvorel::angleGrid(19);
  EXPECT_THROW(callvorel::scatter64(100.0, {1.33, 1e-3}, angles, false, stop),
               callvorel::BatchStopped);
  EXPECT_EQ(asked, 1);
  EXPECT_THROW(callvorel::scatter(100.0f, {1.33f, 1e-3f}, 19, stop), callvorel::BatchStopped);
  EXPECT_EQ(asked, 2);
  // A layered sphere's series is asked as well.
  const double layers[] = {60.0, 100.0};
  const std::complex<double> indices[] = {{1.5, 1e-2}, {1.33, 1e-3}};
  EXPECT_THROW(callvorel::scatterLayered64(layers, indices, angles, false, stop),
               callvorel::BatchStopped);
  EXPECT_EQ(asked, 3);
  // A huge sphere is asked before its first term, in the first pass of its streamed recurrence.
  EXPECT_THROW(callvorel::scatter64(1e8, {1.5, 1e-2}, angles, false, stop),
               callvorel::BatchStopped);
  EXPECT_EQ(asked, 4);
  asked = 2;
  // A shorter series is never asked; nor is a call without a request.
  EXPECT_NO_THROW(callvorel::scatter64(20.0, {1.33, 1e-3}, angles, false, stop));
  EXPECT_NO_THROW(callvorel::scatter(20.0f, {1.33f, 1e-3f}, 19, stop));
  EXPECT_NO_THROW(callvorel::scatter64(100.0, {1.33, 1e-3}, angles));
  EXPECT_EQ(asked, 2);
  // What the request throws passes through.
  EXPECT_THROW(callvorel::scatter64(100.0, {1.33, 1e-3}, angles, false,
                                    []() -> bool { throw std::runtime_error("asked"); }),
               std::runtime_error);
}

TEST(SphereStop, ARequestThatNeverStopsKeepsTheBits) {
  const callvorel::StopRequest never = [] { return false; };
  const callvorel::AngleSet angles = callvorel::angleGrid(181);
  const callvorel::Scattering64 plain = callvorel::scatter64(3000.0, {1.33, 1e-4}, angles);
  const callvorel::Scattering64 asked =
      callvorel::scatter64(3000.0, {1.33, 1e-4}, angles, false, never);
  const double qa[] = {plain.qext, plain.qsca, plain.qabs, plain.qbk, plain.g, plain.qpr};
  const double qb[] = {asked.qext, asked.qsca, asked.qabs, asked.qbk, asked.g, asked.qpr};
  EXPECT_EQ(std::memcmp(qa, qb, sizeof qa), 0);
  EXPECT_TRUE(sameBytes(plain.s1, asked.s1) && sameBytes(plain.s11, asked.s11));
  const callvorel::Scattering one = callvorel::scatter(3000.0f, {1.33f, 1e-4f}, 91);
  const callvorel::Scattering two = callvorel::scatter(3000.0f, {1.33f, 1e-4f}, 91, never);
  EXPECT_TRUE(sameBytes(one.s1, two.s1) && sameBytes(one.s11, two.s11) && one.qext == two.qext);
  const double layers[] = {2000.0, 3000.0};
  const std::complex<double> indices[] = {{1.5, 1e-2}, {1.33, 1e-4}};
  const callvorel::Scattering64 layered = callvorel::scatterLayered64(layers, indices, angles);
  const callvorel::Scattering64 layeredAsked =
      callvorel::scatterLayered64(layers, indices, angles, false, never);
  EXPECT_TRUE(sameBytes(layered.s1, layeredAsked.s1) && layered.qext == layeredAsked.qext);
}

}  // namespace
