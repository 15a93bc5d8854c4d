/*
 * Forks a program with pipes in place of its three standard streams, so the caller can feed it
 * while two threads collect what it prints. The threads append to out_ and err_ under mutex_ and
 * wake waitForOutput through changed_. The first finish() reaps the child, joins the threads and
 * stores the result, which later calls return as it is.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>

namespace testing_support {
namespace {

// Counts overlapping matches, since the search resumes one character after each match: "aa" occurs
// twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::filesystem::path& directory) {
  // A child that stops reading must show up as a refused write here, not end the test.
  std::signal(SIGPIPE, SIG_IGN);
  // With O_CLOEXEC the started program keeps only the dup2 copies on 0, 1 and 2. If it also
  // inherited in[1], it would hold its own input open and never see the end of it.
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Ignored signals stay ignored across exec, so the SIGPIPE setting above would otherwise reach
    // the program. The blocked-signal mask is inherited too and is cleared next.
    for (int s = 1; s < NSIG; ++s)
      std::signal(s, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(directory.c_str()) != 0) ::_exit(121);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(123);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  // A reader sees end of file only when no write end is left open, hence the parent's closing of
  // out[1] and err[1] above.
  outReader_ = std::thread([this, fd = out[0]] { readInto(fd, out_); });
  errReader_ = std::thread([this, fd = err[0]] { readInto(fd, err_); });
}

ChildProcess::~ChildProcess() {
  // Destroying a std::thread that was not joined ends the process, so even an abandoned child goes
  // through finish().
  if (!finished_) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

void ChildProcess::readInto(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Locked only after read() returns, so a silent child does not block waitForOutput.
    std::lock_guard<std::mutex> lock(mutex_);
    text.append(buffer, static_cast<std::size_t>(got));
    changed_.notify_all();
  }
  ::close(fd);
}

bool ChildProcess::write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, a pipe without a reader gives -1 here.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void ChildProcess::writeUntilRefused(const std::string& piece) {
  while (write(piece)) {
  }
}

bool ChildProcess::waitForOutput(const std::string& text, std::size_t count,
                                 double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The count covers all output since the start: to wait for a second identical prompt, pass 2,
  // not 1.
  return changed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [&] { return occurrences(out_, text) >= count; });
}

std::size_t ChildProcess::addressSpaceInUse() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmSize:") {
      std::size_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
  }
  return 0;
}

bool ChildProcess::limitAddressSpace(std::size_t bytes) const {
  const rlimit limit{bytes, bytes};
  return ::prlimit(pid_, RLIMIT_AS, &limit, nullptr) == 0;
}

void ChildProcess::signal(int signal) const {
  ::kill(pid_, signal);
}

RunResult ChildProcess::finish(bool keepInput, double timeoutSeconds) {
  if (finished_) return result_;
  if (!keepInput) ::close(input_);
  int raw = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (::waitpid(pid_, &raw, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &raw, 0);
      break;
    }
    ::usleep(2000);
  }
  // Closed only after the child has ended, so with keepInput it never meets the end of its input.
  if (keepInput) ::close(input_);
  // After both joins no other thread touches out_ and err_, so they are copied without the lock.
  outReader_.join();
  errReader_.join();
  finished_ = true;
  result_.out = out_;
  result_.err = err_;
  // Exit code 3 gives 3; a child killed at the deadline by SIGKILL (9) gives 137.
  result_.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1;
  return result_;
}

}  // namespace testing_support
