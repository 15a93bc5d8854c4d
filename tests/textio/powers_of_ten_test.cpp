#include "textio/powers_of_ten.hpp"

#include <gtest/gtest.h>

namespace {

using textio::powerOfTen;

TEST(PowerOfTen, ExactPowersAndTheOrderOfTheBinaryPowering) {
  EXPECT_EQ(powerOfTen(0), 1.0);
  EXPECT_EQ(powerOfTen(1), 10.0);
  EXPECT_EQ(powerOfTen(2), 100.0);
  EXPECT_EQ(powerOfTen(22), 1e22);  // the largest power of ten that binary64 holds exactly
  // 33 = 32 + 1: f = 10 from the lowest bit, p squared up to 10^32 (rounded), then f x p. The
  // result lies one unit in the last place above the binary64 value nearest to 10^33.
  const double p16 = 1e16;
  EXPECT_EQ(powerOfTen(33), 10.0 * (p16 * p16));
  EXPECT_NE(powerOfTen(33), 1e33);
}

}  // namespace
