// The Gauss-Legendre rule of K nodes on mu = cos theta in [-1, 1], found in theta: the nodes of
// the forward half (theta <= 90 degrees) with their weights, each node's theta and t = 1 - cos
// theta to their full relative precision, so that a node near the forward direction keeps its
// distance from it. The backward half is the mirror image, theta -> 180 degrees - theta, with the
// same weights.
//
// Each node starts from its asymptotic place (theta ~ psi + (psi cot psi - 1)/(8 psi nu^2),
// psi = j_{0,k}/nu, nu = K + 1/2, j_{0,k} the zeros of the Bessel function J_0) and takes two
// Newton steps on P_K(cos theta) in theta, P_K carried in t by the recurrence of wigner_d.hpp;
// the weight is 2/(dP_K/dtheta)^2.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace scattering {

struct ThetaRule {
  long long nodes = 0;        // K
  std::vector<double> theta;  // ascending, forward half; the last is 90 degrees when K is odd
  std::vector<double> t;      // 1 - cos theta
  std::vector<double> weight;
  bool middle = false;  // K odd: the last node is theta = pi/2, its own mirror
};

// The rule of K >= 1 nodes, shared: the rules last asked are kept (kThetaRulesKept of them).
std::shared_ptr<const ThetaRule> thetaRule(long long nodes);

inline constexpr std::size_t kThetaRulesKept = 8;

// Forgets the rules kept (for measurements of a first call): the next call of each K finds it
// anew.
void forgetThetaRules();

}  // namespace scattering
