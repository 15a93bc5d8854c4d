// The bound on the threads a batch may be asked for, in both precisions: a count beyond it is
// refused before any work, with the count and the bound in the message; the bound itself runs.
#include <gtest/gtest.h>

#include <algorithm>

#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "callvorel/scatter.hpp"
#include "callvorel/scatter64.hpp"

namespace {

TEST(ThreadLimit, IsFourPerProcessorAndNeverBelowSixtyFour) {
  EXPECT_EQ(callvorel::maxThreadCount(), std::max(64u, 4u * callvorel::defaultThreadCount()));
}

TEST(ThreadLimit, ACountBeyondItIsRefusedInBothPrecisionsWithNothingWritten) {
  const unsigned most = callvorel::maxThreadCount();
  const std::vector<float> x = {1.0f, 2.0f};
  const std::complex<float> m(1.5f, 0.0f);
  for (const unsigned threads : {most + 1, 65536u, 4000000000u}) {
    try {
      callvorel::scatterMany(x, {&m, 1}, 3, threads);
      ADD_FAILURE() << threads << " threads accepted";
    } catch (const std::invalid_argument& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("threads = " + std::to_string(threads)), std::string::npos) << text;
      EXPECT_NE(text.find("at most " + std::to_string(most)), std::string::npos) << text;
    }
    std::vector<double> qext(x.size(), -1.0);
    const std::vector<double> x64 = {1.0, 2.0};
    const std::complex<double> m64(1.5, 0.0);
    callvorel::BatchOutput64 out;
    out.qext = qext.data();
    EXPECT_THROW(
        callvorel::scatterMany64Into(x64, {&m64, 1}, callvorel::angleGrid(3), out, threads),
        std::invalid_argument);
    EXPECT_EQ(qext, std::vector<double>(x.size(), -1.0));
  }
  EXPECT_EQ(callvorel::scatterMany(x, {&m, 1}, 3, most).size(), x.size());
}

}  // namespace
