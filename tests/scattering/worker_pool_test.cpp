// The batch's threads that persist between calls: the same bits on every call and thread count,
// after a release, under a narrowed affinity mask, from many callers at once and after fork; and
// the stop request.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <complex>
#include <cstring>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "callvorel/vorel.hpp"
#include "scattering/worker_pool.hpp"

namespace {

using callvorel::Scattering;

template <class T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

bool sameBits(const Scattering& a, const Scattering& b) {
  const float qa[] = {a.qext, a.qsca, a.qabs, a.qbk, a.g};
  const float qb[] = {b.qext, b.qsca, b.qabs, b.qbk, b.g};
  return std::memcmp(qa, qb, sizeof qa) == 0 && sameBytes(a.theta, b.theta) &&
         sameBytes(a.s1, b.s1) && sameBytes(a.s2, b.s2) && sameBytes(a.s11, b.s11) &&
         sameBytes(a.s12, b.s12) && sameBytes(a.s33, b.s33) && sameBytes(a.s34, b.s34) &&
         sameBytes(a.pol, b.pol);
}

// Spheres from tiny to about 500 terms, with indices that differ per sphere.
struct Spheres {
  std::vector<float> x;
  std::vector<std::complex<float>> m;
  explicit Spheres(int n) {
    for (int i = 0; i < n; ++i) {
      x.push_back(0.05f + 3.1f * static_cast<float>((i * 37) % 160));
      m.push_back({1.33f + 0.002f * static_cast<float>(i % 50), 1e-3f * static_cast<float>(i % 4)});
    }
  }
};

constexpr int kNang = 11;

class BatchRuntime : public ::testing::Test {
 protected:
  Spheres spheres{160};
  std::vector<Scattering> want;
  void SetUp() override {
    for (std::size_t i = 0; i < spheres.x.size(); ++i)
      want.push_back(callvorel::scatter(spheres.x[i], spheres.m[i], kNang));
  }
  void expectWanted(const std::vector<Scattering>& got, const std::string& what) const {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(sameBits(got[i], want[i])) << what << ", sphere " << i;
  }
  std::vector<Scattering> batch(unsigned threads) const {
    return callvorel::scatterMany(spheres.x, spheres.m, kNang, threads);
  }
};

// Runs `child` in a child process and returns its exit status (-1 when it did not exit, or did
// not within `seconds`).
int inChild(const std::function<int()>& child, int seconds = 30) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(static_cast<unsigned>(seconds));
    ::_exit(child());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(BatchRuntime, RepeatedCallsAndReleasesKeepTheBits) {
  callvorel::releaseBatchResources();
  EXPECT_EQ(scattering::poolThreadCount(), 0u);
  for (int round = 0; round < 3; ++round) {
    for (unsigned threads : {4u, 1u, 0u, 7u, 4u}) {
      expectWanted(batch(threads),
                   "round " + std::to_string(round) + ", threads " + std::to_string(threads));
    }
    // The pool has grown to the largest count asked for, the caller being one of the threads.
    EXPECT_EQ(scattering::poolThreadCount(),
              std::max(6u, std::min(callvorel::defaultThreadCount(), 160u) - 1))
        << round;
    if (round == 1) callvorel::releaseBatchResources();
  }
  callvorel::releaseBatchResources();
  EXPECT_EQ(scattering::poolThreadCount(), 0u);
  expectWanted(batch(3), "after the release");
}

TEST_F(BatchRuntime, SmallBatchStaysOnTheCallingThread) {
  callvorel::releaseBatchResources();
  const Spheres small(8);
  const std::vector<Scattering> got =
      callvorel::scatterMany({small.x.data(), 8}, {small.m.data(), 8}, 3);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_TRUE(sameBits(got[i], callvorel::scatter(small.x[i], small.m[i], 3))) << i;
  EXPECT_EQ(scattering::poolThreadCount(), 0u);
}

TEST_F(BatchRuntime, ManyCallersAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (unsigned t = 0; t < 48; ++t) {
    callers.emplace_back([&, t] {
      const std::vector<Scattering> got = batch(t % 3 == 0 ? 0u : t % 5 + 1);
      for (std::size_t i = 0; i < got.size(); ++i)
        if (!sameBits(got[i], want[i])) ++wrong;
    });
  }
  for (std::thread& caller : callers)
    caller.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A child process restricted to two processors: two threads by default, however large the batch.
TEST_F(BatchRuntime, DefaultThreadsFollowTheAffinityMask) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than 3 processors";
  const int status = inChild([&] {
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &two);
        ++taken;
      }
    if (::sched_setaffinity(0, sizeof two, &two) != 0) return 10;
    if (callvorel::defaultThreadCount() != 2) return 11;
    if (!sameBits(batch(0).back(), want.back())) return 12;
    const Spheres large(3000);
    callvorel::scatterMany(large.x, large.m, kNang);
    return static_cast<int>(scattering::poolThreadCount());  // the caller and one more
  });
  EXPECT_EQ(status, 1);
}

// A child of fork does not wait for the parent's threads, idle or at work in another batch.
TEST_F(BatchRuntime, ForkedChildRunsItsOwnPool) {
  const auto child = [&] {
    if (scattering::poolThreadCount() != 0) return 20;
    const std::vector<Scattering> got = batch(5);
    for (std::size_t i = 0; i < got.size(); ++i)
      if (!sameBits(got[i], want[i])) return 21;
    return 0;
  };
  expectWanted(batch(6), "before the fork");
  EXPECT_EQ(inChild(child), 0) << "the pool idle";
  // The busy batch writes into arrays, so that its threads do not allocate while the process forks
  // (the sanitizer's allocator has no handlers for fork).
  const Spheres large(64000);  // a batch still at work after 20 ms on four threads
  std::vector<float> qext(large.x.size());
  callvorel::BatchOutput out;
  out.qext = qext.data();
  std::thread busy([&] { callvorel::scatterManyInto(large.x, large.m, kNang, out, 4); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(inChild(child), 0) << "the pool at work";
  busy.join();
}

// The stop request: asked on the calling thread while the batch runs; the spheres already
// started finish, those computed are written, nothing else starts.
TEST_F(BatchRuntime, StopRequestEndsTheBatch) {
  // Many spheres, so that on every thread count the batch outlasts two polls of the request.
  const Spheres large(100000);
  const std::thread::id caller = std::this_thread::get_id();
  for (unsigned threads : {1u, 4u, 0u}) {
    std::vector<float> qext(large.x.size(), -1.0f);
    callvorel::BatchOutput out;
    out.qext = qext.data();
    int asked = 0;
    bool onCaller = true;
    const callvorel::StopRequest stop = [&] {
      onCaller = onCaller && std::this_thread::get_id() == caller;
      return ++asked == 2;
    };
    std::string message;
    try {
      callvorel::scatterManyInto(large.x, large.m, 91, out, threads, stop);
    } catch (const callvorel::BatchStopped& e) {
      message = e.what();
    }
    EXPECT_EQ(asked, 2) << threads;
    EXPECT_TRUE(onCaller) << threads;
    std::size_t computed = 0;
    for (std::size_t i = 0; i < qext.size(); ++i) {
      if (qext[i] == -1.0f) continue;
      ++computed;
      ASSERT_EQ(qext[i], callvorel::scatter(large.x[i], large.m[i], 91).qext) << i;
    }
    EXPECT_GT(computed, 0u) << threads;
    EXPECT_LT(computed, qext.size()) << threads;
    // The message counts spheres (those written, of all), not the batch's units of work.
    EXPECT_EQ(message, "the batch was stopped on request: " + std::to_string(computed) + " of " +
                           std::to_string(qext.size()) + " spheres were computed")
        << threads;
  }
  // A std::stop_token from another thread; then the pool serves the next batch as before.
  std::stop_source source;
  std::thread requester([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    source.request_stop();
  });
  const std::stop_token token = source.get_token();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(
      callvorel::scatterMany(large.x, large.m, 91, 0, [token] { return token.stop_requested(); }),
      callvorel::BatchStopped);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  requester.join();
  expectWanted(batch(0), "after a stop");
  // A stop request that throws stops the batch with its exception.
  EXPECT_THROW(callvorel::scatterMany(large.x, large.m, 91, 2,
                                      []() -> bool { throw std::domain_error("asked"); }),
               std::domain_error);
  // Never asked for a batch that ends sooner than the poll interval.
  int asked = 0;
  callvorel::scatterMany({large.x.data(), 4}, {large.m.data(), 4}, 3, 0, [&] {
    ++asked;
    return true;
  });
  EXPECT_EQ(asked, 0);
}

// A calling thread ended from within its stop request (as an interpreter ends its threads at its
// exit): the pool's threads finish their spheres before its stack goes, and serve the next batch.
TEST_F(BatchRuntime, CallerEndedInItsStopRequest) {
  const Spheres large(100000);  // a batch that outlasts the first poll of the request
  std::vector<float> qext(large.x.size());
  callvorel::BatchOutput out;
  out.qext = qext.data();
  std::thread ended([&] {
    callvorel::scatterManyInto(large.x, large.m, 91, out, 4,
                               []() -> bool { ::pthread_exit(nullptr); });
  });
  ended.join();
  expectWanted(batch(4), "after the end of a caller");
}

}  // namespace
