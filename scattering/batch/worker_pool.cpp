#include "scattering/batch/worker_pool.hpp"

#include <cxxabi.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "scattering/arith/ieee_arithmetic.hpp"

namespace scattering {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kCacheLine = 64;
constexpr auto kStopPollInterval = std::chrono::milliseconds(kStopPollMilliseconds);
// How long releasePool waits between its tries while a batch holds the pool.
constexpr auto kReleaseRetry = std::chrono::milliseconds(1);
// The pool threads never ask a stop request. Never destroyed: a pool that a batch holds at the
// exit works on.
const callvorel::StopRequest& noStop() {
  static const callvorel::StopRequest* const none = new callvorel::StopRequest;
  return *none;
}

// One thread's storages, one per kind, kept from batch to batch.
class ThreadStorage {
 public:
  ThreadStorage() = default;
  ThreadStorage(const ThreadStorage&) = delete;
  ThreadStorage& operator=(const ThreadStorage&) = delete;
  ~ThreadStorage() {
    for (const auto& [kind, storage] : items_)
      kind->destroy(storage);
  }
  void* of(const StorageKind& kind) {
    for (const auto& [k, storage] : items_)
      if (k == &kind) return storage;
    items_.reserve(items_.size() + 1);  // before the allocation, so nothing leaks if this throws
    void* storage = kind.make();
    items_.emplace_back(&kind, storage);
    return storage;
  }

 private:
  std::vector<std::pair<const StorageKind*, void*>> items_;
};

// The state of one batch that its threads share.
class Run {
 public:
  explicit Run(const BatchWork& work) : work_(work) {}

  // Takes items until none is left or the batch halts. With `stop` set (on the calling thread),
  // asks it between items at most every poll interval. Lets only the unwinding of a thread that
  // is being ended (pthread_exit from within stop) pass, the batch halted.
  void takeItems(ThreadStorage& storage, const callvorel::StopRequest& stop) {
    try {
      void* own = nullptr;
      Clock::time_point nextPoll = Clock::now() + kStopPollInterval;
      while (!halted()) {
        if (stop && Clock::now() >= nextPoll) {
          if (askStop(stop)) return;
          nextPoll = Clock::now() + kStopPollInterval;
        }
        const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
        if (k >= work_.order.size()) return;
        if (own == nullptr) own = storage.of(*work_.storage);
        work_.run(work_.context, work_.order[k], own);
      }
    } catch (abi::__forced_unwind&) {
      throw;
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Asks `stop`; true (and the batch halted) when it asks for a stop.
  bool askStop(const callvorel::StopRequest& stop) {
    if (stopped_) return true;  // asked once: a stop is not asked for again
    try {
      if (!stop()) return false;
      stopped_ = true;
      halted_.store(true, std::memory_order_relaxed);
    } catch (abi::__forced_unwind&) {
      halted_.store(true, std::memory_order_relaxed);
      throw;
    } catch (...) {
      fail(std::current_exception());
    }
    return true;
  }

  // After every thread has ended: the first exception, or BatchStopped.
  void finish() const {
    if (failure_) std::rethrow_exception(failure_);
    if (stopped_) {
      const std::size_t n = work_.order.size();
      const std::size_t started = std::min(next_.load(), n);  // each item taken was finished
      std::size_t computed = 0, spheres = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t count =
            work_.spheres == nullptr ? 1 : work_.spheres(work_.context, work_.order[k]);
        spheres += count;
        if (k < started) computed += count;
      }
      throw callvorel::BatchStopped(
          "the batch was stopped on request: " + std::to_string(computed) + " of " +
          std::to_string(spheres) + " spheres were computed");
    }
  }

 private:
  bool halted() const { return halted_.load(std::memory_order_relaxed); }
  void fail(std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = std::move(e);
    halted_.store(true, std::memory_order_relaxed);
  }

  const BatchWork& work_;
  // The counter every thread takes its items from has a cache line of its own, so that taking an
  // item does not take from the other threads the line that holds what they read for each item.
  alignas(kCacheLine) std::atomic<std::size_t> next_{0};
  alignas(kCacheLine) std::atomic<bool> halted_{false};
  bool stopped_ = false;  // only the calling thread asks stop
  std::mutex mutex_;
  std::exception_ptr failure_;
};

// The signals a pool thread never takes: those sent to the process as a whole, so that they go
// to the caller's threads and the handlers the caller expects run there.
sigset_t processSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD, SIGWINCH})
    sigaddset(&set, s);
  return set;
}

// The persistent threads and their storages. The calling thread of a batch has a storage here
// too, so that a batch that runs on its caller alone allocates nothing either.
class WorkerPool {
 public:
  WorkerPool() = default;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  ~WorkerPool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    for (unsigned t = 0; t < started_; ++t)
      workers_[t]->wake.release();
    for (unsigned t = 0; t < started_; ++t)
      workers_[t]->thread.join();
  }

  unsigned threadCount() const { return started_; }

  // Runs `run` on the calling thread and up to `helpers` pool threads. The working storage of
  // every one of them is had before any starts work: std::bad_alloc before any item when the
  // system refuses one.
  void run(Run& run, unsigned helpers, const StorageKind& kind,
           const callvorel::StopRequest& stop) {
    caller_.of(kind);
    while (workers_.size() < helpers)
      workers_.push_back(std::make_unique<Worker>());
    for (unsigned t = 0; t < helpers; ++t)
      workers_[t]->storage.of(kind);
    start(helpers);
    helpers = std::min(helpers, started_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      current_ = &run;
      running_ = helpers;
    }
    for (unsigned t = 0; t < helpers; ++t)
      workers_[t]->wake.release();
    try {
      run.takeItems(caller_, stop);
      waitForHelpers(run, stop);
    } catch (abi::__forced_unwind&) {
      // The calling thread is being ended: the helpers finish their items before its stack goes.
      waitForHelpers(run, noStop());
      throw;
    }
  }

 private:
  // Waits until the pool threads have ended their part of `run`, asking `stop` (when set) every
  // poll interval.
  void waitForHelpers(Run& run, const callvorel::StopRequest& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (running_ > 0) {
      if (done_.wait_for(lock, kStopPollInterval, [&] { return running_ == 0; })) break;
      if (!stop) continue;
      lock.unlock();
      run.askStop(stop);
      lock.lock();
    }
    current_ = nullptr;
  }

  struct Worker {
    std::binary_semaphore wake{0};
    ThreadStorage storage;
    std::thread thread;
  };

  // Starts the threads of the first `count` workers, or as many as the system allows.
  void start(unsigned count) {
    if (started_ >= count) return;
    const sigset_t blocked = processSignals();
    sigset_t callers;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &callers);  // the new threads inherit the mask
    try {
      for (; started_ < count; ++started_)
        workers_[started_]->thread =
            std::thread(&WorkerPool::serve, this, workers_[started_].get());
    } catch (const std::system_error&) {
      // the threads started so far share the work
    } catch (const std::bad_alloc&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &callers, nullptr);
  }

  void serve(Worker* self) {
    useIeeeArithmetic();
    for (;;) {
      self->wake.acquire();
      Run* run;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (quit_) return;
        run = current_;
      }
      run->takeItems(self->storage, noStop());
      const std::lock_guard<std::mutex> lock(mutex_);
      if (--running_ == 0) done_.notify_one();
    }
  }

  std::vector<std::unique_ptr<Worker>> workers_;  // the first started_ of them with their thread
  unsigned started_ = 0;
  ThreadStorage caller_;
  std::mutex mutex_;
  std::condition_variable done_;
  Run* current_ = nullptr;
  unsigned running_ = 0;  // pool threads still at work on current_
  bool quit_ = false;
};

// The one pool. `held` is the right to use it: a batch takes it for its whole run, and only its
// holder touches `pool`.
std::atomic<bool> held{false};
WorkerPool* pool = nullptr;
// Pools whose threads a forked child does not have: never touched again, kept reachable.
std::vector<WorkerPool*>* abandoned = nullptr;

// In a child of fork only the forking thread exists: the parent's pool is left as it is, without
// its threads, and the child starts its own when it needs one.
void afterForkInChild() {
  if (pool != nullptr) {
    if (abandoned == nullptr) abandoned = new std::vector<WorkerPool*>;
    abandoned->push_back(pool);
    pool = nullptr;
  }
  held.store(false);
}

WorkerPool* takePool() {
  if (held.exchange(true, std::memory_order_acquire)) return nullptr;
  if (pool == nullptr) {
    static const int registered = ::pthread_atfork(nullptr, nullptr, afterForkInChild);
    (void)registered;
    try {
      pool = new WorkerPool;
    } catch (...) {
      held.store(false, std::memory_order_release);
      throw;
    }
  }
  return pool;
}

void givePoolBack() {
  held.store(false, std::memory_order_release);
}

// At exit the threads of an idle pool end and its storage is freed; a pool that a batch holds at
// that moment (on a thread the exit does not wait for) is left to the end of the process. After
// this no batch takes the pool: they run on their calling threads.
struct PoolAtExit {
  ~PoolAtExit() {
    if (held.exchange(true, std::memory_order_acquire)) return;
    delete pool;
    pool = nullptr;
  }
} poolAtExit;

}  // namespace

void runBatchWork(const BatchWork& work, unsigned threads, const callvorel::StopRequest& stop) {
  if (work.order.empty()) return;
  const ScopedIeeeArithmetic arithmetic;
  Run run(work);
  // Asked once before any thread takes an item, so that a stop requested already halts a batch
  // however short it is.
  if (!stop || !run.askStop(stop)) {
    WorkerPool* shared = takePool();
    if (shared == nullptr) {
      ThreadStorage own;  // another batch holds the pool: this one runs here
      run.takeItems(own, stop);
    } else {
      struct GiveBack {
        ~GiveBack() { givePoolBack(); }
      } giveBack;
      shared->run(run, threads > 1 ? threads - 1 : 0, *work.storage, stop);
    }
  }
  run.finish();
}

unsigned poolThreadCount() {
  WorkerPool* shared = takePool();
  if (shared == nullptr) return 0;
  const unsigned count = shared->threadCount();
  givePoolBack();
  return count;
}

void releasePool() {
  while (held.exchange(true, std::memory_order_acquire))
    std::this_thread::sleep_for(kReleaseRetry);
  delete pool;
  pool = nullptr;
  givePoolBack();
}

}  // namespace scattering
