// The layered part of bit_digest: a fixed batch of spheres of 1, 2 and 3 layers (core first, the
// outer x from small to large, every layer lossless, weakly or strongly absorbing, indices below
// and above 1), its efficiencies and angles through the layered batch (threads) at the grid and
// at random angles, and, for the first spheres, the single call and the coefficients.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace digest {

// One "<part> <digest>" pair per layer count and way: layered<L>-batch-grid,
// layered<L>-batch-random, layered<L>-single-grid and layered<L>-single-random.
std::vector<std::pair<std::string, std::string>> layeredParts(unsigned threads);

}  // namespace digest
