// The batch's threads that persist between calls: the same bits on every call and thread count,
// after a release, under a narrowed affinity mask, from many callers at once and after fork; and
// the stop request.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "callvorel/scatter.hpp"
#include "scattering/batch/worker_pool.hpp"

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
    // The pool has grown to the largest count used, the caller being one of the threads: the 7
    // asked for, and by default at most one per processor (fewer where the batch has fewer
    // groups of spheres in lanes).
    EXPECT_GE(scattering::poolThreadCount(), 6u) << round;
    EXPECT_LE(scattering::poolThreadCount(), std::max(6u, callvorel::defaultThreadCount() - 1))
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

// A batch of the runtime alone, held where a test needs it whatever the machine's speed. An item
// of another thread than the caller (or of any thread, with `callerWaits`) waits until the batch is
// released, so that those threads cannot end the batch before the caller has asked its stop
// request. Every other item lasts at least kItemTime (a lower bound that no machine shortens): the
// caller reaches its next poll of the stop request after at most kStopPollMilliseconds of its own
// items, and the threads released from within the stop request, in the moment before it returns,
// take only a few of the many items left.
class HeldBatch {
 public:
  static constexpr auto kItemTime = std::chrono::milliseconds(1);
  static constexpr std::size_t kItems = 10000;

  explicit HeldBatch(bool callerWaits = false) : callerWaits_(callerWaits) {
    for (std::size_t i = 0; i < kItems; ++i)
      order_.push_back(i);
  }

  void run(unsigned threads, const callvorel::StopRequest& stop) {
    caller_ = std::this_thread::get_id();
    // Each item holds spheres(i) spheres, as a group of sphere lanes holds several.
    struct Work {
      HeldBatch* batch;
      void operator()(std::size_t i, Nothing&) const {
        batch->state_[i].store(kStarted);
        batch->started_.fetch_add(1);
        batch->started_.notify_all();
        if (batch->callerWaits_ || std::this_thread::get_id() != batch->caller_)
          batch->released_.wait(false);
        if (!batch->callerWaits_) std::this_thread::sleep_for(kItemTime);
        batch->state_[i].store(kDone);
      }
      std::size_t spheres(std::size_t i) const { return HeldBatch::spheres(i); }
    };
    scattering::runBatchOf<Nothing, makeNothing>(order_, threads, stop, Work{this});
  }
  static std::size_t spheres(std::size_t item) { return 1 + item % 3; }
  // The spheres of the items in `state`, or of all items.
  std::size_t spheresIn(int state) const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < kItems; ++i)
      if (state < 0 || state_[i].load() == state) n += spheres(i);
    return n;
  }
  void release() {
    released_.store(true);
    released_.notify_all();
  }
  // Waits until some thread has taken an item.
  void waitUntilAtWork() const {
    for (int seen = started_.load(); seen == 0; seen = started_.load())
      started_.wait(seen);
  }
  std::size_t count(int state) const {
    return static_cast<std::size_t>(std::count_if(
        state_.begin(), state_.end(), [&](const auto& s) { return s.load() == state; }));
  }
  static constexpr int kUntouched = 0, kStarted = 1, kDone = 2;

 private:
  struct Nothing {};
  static std::unique_ptr<Nothing> makeNothing() { return std::make_unique<Nothing>(); }

  bool callerWaits_;
  std::thread::id caller_;
  std::vector<std::size_t> order_;
  std::array<std::atomic<int>, kItems> state_{};
  std::atomic<int> started_{0};
  std::atomic<bool> released_{false};
};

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
  // The busy batch holds the pool, its threads waiting in their items (so that none allocates
  // while the process forks: the sanitizer's allocator has no handlers for fork), until the
  // child has run.
  HeldBatch busy(true);
  std::thread caller([&] { busy.run(4, {}); });
  busy.waitUntilAtWork();
  EXPECT_EQ(inChild(child), 0) << "the pool at work";
  busy.release();
  caller.join();
  EXPECT_EQ(busy.count(HeldBatch::kDone), HeldBatch::kItems);
}

// The stop request is asked on the calling thread once before any sphere starts, so that a stop
// asked for already halts a batch however short, and a batch of no sphere never asks it.
TEST_F(BatchRuntime, StopRequestedAtOnceStartsNoSphere) {
  const Spheres few(4);
  for (unsigned threads : {1u, 4u, 0u}) {
    std::vector<float> qext(few.x.size(), -1.0f);
    callvorel::BatchOutput out;
    out.qext = qext.data();
    int asked = 0;
    try {
      callvorel::scatterManyInto(few.x, few.m, 3, out, threads, [&] { return ++asked > 0; });
      ADD_FAILURE() << "not stopped, threads " << threads;
    } catch (const callvorel::BatchStopped& e) {
      EXPECT_NE(std::string(e.what()).find("on request: 0 of "), std::string::npos) << e.what();
    }
    EXPECT_EQ(asked, 1) << threads;
    EXPECT_EQ(std::count(qext.begin(), qext.end(), -1.0f), 4) << threads;
  }
  // A std::stop_token of another thread, whose stop is requested once the batch has asked.
  std::stop_source source;
  std::atomic<bool> asking{false};
  std::thread requester([&] {
    asking.wait(false);
    source.request_stop();
  });
  const std::stop_token token = source.get_token();
  EXPECT_THROW(callvorel::scatterMany(spheres.x, spheres.m, 91, 0,
                                      [&] {
                                        asking.store(true);
                                        asking.notify_all();
                                        while (!token.stop_requested())
                                          std::this_thread::yield();
                                        return token.stop_requested();
                                      }),
               callvorel::BatchStopped);
  requester.join();
  expectWanted(batch(0), "after a stop");
  // A stop request that throws stops the batch with its exception.
  EXPECT_THROW(callvorel::scatterMany(few.x, few.m, 91, 2,
                                      []() -> bool { throw std::domain_error("asked"); }),
               std::domain_error);
  int asked = 0;
  callvorel::scatterMany({}, {}, 3, 0, [&] { return ++asked > 0; });
  EXPECT_EQ(asked, 0);
}

// While the batch runs: asked on the calling thread only, between its items and while it waits
// for the others; once it returns true the items under way finish and no other starts.
TEST(BatchStop, AskedOnTheCallerWhileTheBatchRuns) {
  const std::thread::id caller = std::this_thread::get_id();
  for (unsigned threads : {1u, 4u, 15u}) {
    HeldBatch held;
    int asked = 0;
    bool onCaller = true;
    const callvorel::StopRequest stop = [&] {
      onCaller = onCaller && std::this_thread::get_id() == caller;
      if (++asked < 2) return false;
      held.release();  // the other threads' items may end now
      return true;
    };
    std::string message;
    try {
      held.run(threads, stop);
    } catch (const callvorel::BatchStopped& e) {
      message = e.what();
    }
    EXPECT_EQ(asked, 2) << threads;
    EXPECT_TRUE(onCaller) << threads;
    EXPECT_EQ(held.count(HeldBatch::kStarted), 0u) << threads;
    EXPECT_GT(held.count(HeldBatch::kDone), 0u) << threads;
    EXPECT_GT(held.count(HeldBatch::kUntouched), 0u) << threads;
    // The message counts spheres (those of the items done, of all), not the items.
    EXPECT_EQ(message, "the batch was stopped on request: " +
                           std::to_string(held.spheresIn(HeldBatch::kDone)) + " of " +
                           std::to_string(held.spheresIn(-1)) + " spheres were computed")
        << threads;
  }
}

// A calling thread ended from within its stop request (as an interpreter ends its threads at its
// exit): the pool's threads finish their items before its stack goes, and serve the next batch.
TEST_F(BatchRuntime, CallerEndedInItsStopRequest) {
  HeldBatch held;
  std::thread ended([&] {
    int asked = 0;
    held.run(4, [&]() -> bool {
      if (++asked < 2) return false;
      held.release();
      ::pthread_exit(nullptr);
    });
  });
  ended.join();
  EXPECT_EQ(held.count(HeldBatch::kStarted), 0u);
  EXPECT_GT(held.count(HeldBatch::kUntouched), 0u);
  expectWanted(batch(4), "after the end of a caller");
}

}  // namespace
