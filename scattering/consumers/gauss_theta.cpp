/*
 * Builds Gauss-Legendre rules in the angle theta and keeps the latest ones for reuse. thetaRule
 * looks in the list under the lock and otherwise calls makeRule, which refines asymptotic guesses
 * of the zeros of P_K by Newton steps, a group of nodes at a time. Only the nodes from theta near
 * 0 up to pi/2 are stored; the others mirror them.
 */
#include "scattering/consumers/gauss_theta.hpp"

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>
#include <numbers>

#include "scattering/consumers/expansion_sweeps.hpp"
#include "scattering/consumers/wigner_d.hpp"

namespace scattering {
namespace {

// Nodes whose Newton steps run side by side (independent lanes, the same steps in each, on the
// lanes of the active path).
constexpr std::size_t kNodeLanes = kLegendreLanes;
constexpr int kNewtonSteps = 2;

// The first zeros of J_0; past them McMahon's expansion in beta = (k - 1/4) pi.
constexpr double kBesselZeros[] = {2.404825557695773, 5.520078110286311, 8.653727912911012,
                                   11.79153443901428, 14.93091770848779};

// k counts from 1. For k = 6, beta is 18.0642 and the series gives 18.0711.
double besselZero(long long k) {
  if (k <= 5) return kBesselZeros[k - 1];
  const double beta = (static_cast<double>(k) - 0.25) * std::numbers::pi;
  const double b2 = 1 / (beta * beta);
  return beta +
         (1.0 / 8 - (31.0 / 384 - (3779.0 / 15360 - 6277237.0 / 3440640 * b2) * b2) * b2) / beta;
}

// The k-th zero of P_K in theta, from the Bessel zero over nu = K + 1/2 and one correction term.
// For K = 2, k = 1 it gives 0.9551, against the exact 0.9553.
double firstGuess(long long k, double nu) {
  const double psi = besselZero(k) / nu;
  return psi + (psi * std::cos(psi) / std::sin(psi) - 1) / (8 * psi * nu * nu);
}

std::shared_ptr<const ThetaRule> makeRule(long long K) {
  auto rule = std::make_shared<ThetaRule>();
  rule->nodes = K;
  rule->middle = K % 2 == 1;
  // K = 5 gives 3 nodes, the last at pi/2; K = 4 gives 2.
  const long long half = (K + 1) / 2;
  const auto count = static_cast<std::size_t>(half);
  rule->theta.resize(count);
  rule->t.resize(count);
  rule->weight.resize(count);
  const WignerTables w = wignerTables(K);
  const ExpansionSweeps& sweeps = expansionSweeps();
  const double nu = static_cast<double>(K) + 0.5;
  const double k2 = static_cast<double>(K);
  for (std::size_t first = 0; first < count; first += kNodeLanes) {
    alignas(64) double theta[kNodeLanes], t[kNodeLanes], q[kNodeLanes], e[kNodeLanes];
    double s[kNodeLanes];
    for (std::size_t j = 0; j < kNodeLanes; ++j) {
      // In a short last group the spare lanes repeat the last node, so they compute and write the
      // same weight again.
      const std::size_t i = std::min(first + j, count - 1);
      const bool isMiddle = rule->middle && i == count - 1;
      theta[j] = isMiddle ? std::numbers::pi / 2 : firstGuess(static_cast<long long>(i) + 1, nu);
    }
    for (int step = 0; step < kNewtonSteps; ++step) {
      for (std::size_t j = 0; j < kNodeLanes; ++j)
        t[j] = oneMinusCos(theta[j]);
      sweeps.legendre(w, K, t, kNodeLanes, q, e);
      for (std::size_t j = 0; j < kNodeLanes; ++j) {
        s[j] = std::sin(theta[j]);
        // Working with t = 1 - cos theta keeps digits at small angles, where cos theta is close to
        // 1.
        const double slope = k2 * (e[j] - t[j] * q[j]) / s[j];  // dP_K/dtheta
        const std::size_t i = std::min(first + j, count - 1);
        if (step + 1 == kNewtonSteps) rule->weight[i] = 2 / (slope * slope);
        // The middle node is exactly pi/2 and stays there; its steps serve only to get the weight.
        if (!(rule->middle && i == count - 1)) theta[j] = theta[j] - q[j] / slope;
      }
    }
    for (std::size_t j = 0; j < kNodeLanes && first + j < count; ++j) {
      rule->theta[first + j] = theta[j];
      // Taken again from the final angle, as t[j] still belongs to the angle before the last step.
      rule->t[first + j] = oneMinusCos(theta[j]);
    }
  }
  return rule;
}

}  // namespace

namespace {

std::mutex guard;
std::list<std::shared_ptr<const ThetaRule>> kept;  // the latest first

}  // namespace

void forgetThetaRules() {
  const std::lock_guard lock(guard);
  kept.clear();
}

std::shared_ptr<const ThetaRule> thetaRule(long long nodes) {
  {
    const std::lock_guard lock(guard);
    for (auto it = kept.begin(); it != kept.end(); ++it)
      if ((*it)->nodes == nodes) {
        // Copied first, because erase destroys the list's own pointer.
        auto found = *it;
        kept.erase(it);
        kept.push_front(found);
        return found;
      }
  }
  // Built with the lock released, so other callers are not held up by a long build.
  auto rule = makeRule(nodes);
  const std::lock_guard lock(guard);
  kept.push_front(rule);
  // Drops the least recently used rule; callers that still hold it keep it alive through their
  // shared pointer.
  if (kept.size() > kThetaRulesKept) kept.pop_back();
  return rule;
}

}  // namespace scattering
