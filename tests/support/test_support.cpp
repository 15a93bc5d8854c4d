/*
 * Redirects descriptors, scratch directories, environment variables and the exit hook for the
 * length of a scope, and runs a program as a child process. Each guard changes its piece of
 * process-wide state in the constructor and puts it back in the destructor, so guards on the same
 * state must nest. Captured streams and child runs pass their bytes through uniquely named
 * temporary files, written and read by the two file helpers at their full length.
 */
#include "support/test_support.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "textio/termination.hpp"
#include "textio/unit.hpp"

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// Only makes up a name and creates nothing; the process id and a random number keep parallel test
// processes apart.
fs::path uniqueTempPath(const std::string& stem) {
  static std::mt19937_64 rng{std::random_device{}()};
  return fs::temp_directory_path() /
         (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng()));
}

// Reads errno, so it must directly follow the system call it judges.
void check(bool ok, const char* what) {
  if (!ok) throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

CatchProgramEnd::CatchProgramEnd() {
  textio::resetUnits();
  textio::setExitHook(&throwProgramEnd);
}

CatchProgramEnd::~CatchProgramEnd() {
  textio::setExitHook(nullptr);
  textio::resetUnits();
}

// saved_ duplicates the original descriptor before dup2 replaces it; without that copy the
// destructor could not bring it back.
CapturedFd::CapturedFd(int fd) : fd_(fd), saved_(::dup(fd)), path_(uniqueTempPath("capture")) {
  check(saved_ >= 0, "dup");
  int file = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  check(file >= 0, "open capture file");
  check(::dup2(file, fd_) >= 0, "dup2");
  ::close(file);
}

CapturedFd::~CapturedFd() {
  ::dup2(saved_, fd_);
  ::close(saved_);
  std::error_code ignored;
  fs::remove(path_, ignored);
}

// Opens the file anew by path, so the write position of fd_ stays put; bytes still in a stdio
// buffer do not show until flushed.
std::string CapturedFd::text() const {
  return readFile(path_);
}

FakeStdin::FakeStdin(const std::string& bytes) : saved_(::dup(0)), path_(uniqueTempPath("stdin")) {
  check(saved_ >= 0, "dup");
  writeFile(path_, bytes);
  int file = ::open(path_.c_str(), O_RDONLY);
  check(file >= 0, "open stdin file");
  check(::dup2(file, 0) >= 0, "dup2");
  ::close(file);
}

FakeStdin::~FakeStdin() {
  ::dup2(saved_, 0);
  ::close(saved_);
  std::error_code ignored;
  fs::remove(path_, ignored);
}

ScratchDir::ScratchDir(bool enter) : path_(uniqueTempPath("callvorel-test")) {
  fs::create_directories(path_);
  if (enter) {
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  if (previous_) fs::current_path(*previous_, ignored);
  // Give back write and search rights that a test may have taken away, then remove.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // Rights are added to a directory before increment descends into it, so one that a test locked
  // can still be listed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the symlink test the rights of a directory outside
    // the tree could change.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

// An empty file gives an empty string; one that cannot be opened throws.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  out << bytes;
}

// Files instead of pipes let the child write any amount without blocking while the parent only
// polls for its end.
RunResult runProgram(const std::string& program, const RunOptions& options) {
  fs::path inPath = uniqueTempPath("run-in");
  fs::path outPath = uniqueTempPath("run-out");
  fs::path errPath = uniqueTempPath("run-err");
  writeFile(inPath, options.input);
  // The child opens its output files without O_CREAT, so they must exist before the fork.
  writeFile(outPath, "");
  writeFile(errPath, "");
  if (options.user) {
    // The unprivileged child must be able to read its input and write its outputs.
    for (const fs::path& p : {inPath, outPath, errPath})
      fs::permissions(p, fs::perms::all, fs::perm_options::add);
  }

  pid_t child = ::fork();
  check(child >= 0, "fork");
  if (child == 0) {
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY);
    int err = ::open(errPath.c_str(), O_WRONLY);
    // _exit leaves the parent's copied stdio buffers and exit handlers alone; 120 to 123 tell
    // which step before the program's start failed.
    if (in < 0 || out < 0 || err < 0) ::_exit(120);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(121);
    if (options.user) {
      // Groups go first, since after setuid the process may no longer have the right to change
      // them.
      if (::setgroups(0, nullptr) != 0 || ::setgid(options.user->second) != 0 ||
          ::setuid(options.user->first) != 0)
        ::_exit(122);
    }
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : options.arguments)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(123);
  }

  int raw = 0;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
  for (;;) {
    // WNOHANG returns 0 while the child runs; past the deadline it is killed and then reaped by a
    // blocking wait.
    pid_t done = ::waitpid(child, &raw, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      break;
    }
    ::usleep(2000);
  }

  RunResult result;
  result.out = readFile(outPath);
  result.err = readFile(errPath);
  // An exit with 3 gives 3; a timeout ends in SIGKILL, signal 9, and gives 137.
  if (WIFEXITED(raw))
    result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw))
    result.status = 128 + WTERMSIG(raw);
  std::error_code ignored;
  for (const fs::path& p : {inPath, outPath, errPath})
    fs::remove(p, ignored);
  return result;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  // Copied before setenv, which may invalidate the pointer; an empty previous_ means the variable
  // was unset, unlike one set to "".
  if (const char* old = std::getenv(name)) previous_ = old;
  ::setenv(name, value, 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

std::string programPath() {
  return CALLVOREL_BINARY;
}
fs::path testDataPath() {
  return CALLVOREL_TEST_DATA;
}

}  // namespace testing_support
