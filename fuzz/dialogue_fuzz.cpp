// The whole dialogue in-process: runCallvorel with the fuzz input on standard input, in a scratch
// directory whose two files hold old contents before every run. Every run must end in one of the
// defined ways, with nothing lost:
//   status 0   a normal stop: no stop text and no report;
//   status 1   a limit stop: standard error ends with its text (or the series-length record);
//   status -1  standard error ends with the end-of-file or the illegal-character report.
// Standard output and standard error hold only whole records (the prompts, the menu, the
// invalid-entry messages and the result records); the report file holds exactly the result
// records shown on standard output, and the amplitude file the same size records, or both keep
// their old contents when nothing was written to them.
//
// Cases cost time in proportion to the series length (about x, or |m|x for the recurrence) times
// the angle count. Inputs whose cases would together exceed kWorkBudget, by a model of the
// dialogue that follows the same answers with the program's own reader, are rejected, so that one
// run stays within milliseconds.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/case_inputs.hpp"
#include "driver/dialogue.hpp"
#include "driver/vorel.hpp"
#include "fuzz_support.hpp"
#include "scattering/consumers/angle_count.hpp"

namespace {

namespace fs = std::filesystem;
using fuzzing::check;
using fuzzing::ProgramEnd;

constexpr std::size_t kMaxInput = 2048;
// Work units: one per term of the recurrence and per term and angle of the series (a few
// nanoseconds each), and kRecordWork per table row with its two formatted writes. The budget
// keeps a run below about 60 ms in the sanitizer build and still admits one case of 1000 angles.
constexpr double kWorkBudget = 1.2e7;
constexpr double kRecordWork = 5000;
// A series length this far above the limit surely stops the case before any work.
constexpr double kSureStopFactor = 1.02;

constexpr char kReportFile[] = "callvorel.out";
constexpr char kAmplitudeFile[] = "callvorel.outS_j";

// What the files hold before every run: more than one block, so that a run that writes less
// must cut them.
std::string oldContents() {
  std::string s;
  while (s.size() < 3 * textio::kFileBlockSize)
    s += "old record of an earlier run\r\n";
  return s;
}

// The work of one case; negative when the series length stops the program first.
double caseWork(float x, driver::Complex32 m, std::int32_t NANG) {
  const double size = x;
  if (std::isnan(size)) return kRecordWork;  // no series at all
  const double terms = size < 0 ? 0 : size + 4 * std::cbrt(size) + 2;
  const double modulus = std::hypot(static_cast<double>(m.re), static_cast<double>(m.im)) * size;
  const double length = std::fmax(terms, std::isnan(modulus) ? 0 : modulus) + 15;
  if (length > kSureStopFactor * driver::NMXX) return -1;
  const double angles = scattering::gridNang(NANG);
  const double rows = NANG < 2 ? 0 : 2.0 * NANG - 1;
  return length + terms * angles + (rows + 5) * kRecordWork;
}

// Follows the dialogue's questions with the same answers and adds up the work of its cases.
double predictedWork(const std::vector<std::string>& records) {
  fuzzing::MemoryStream err(2);
  fuzzing::MemoryRecords in(records);
  float medium = 0, x = 0, radius = 0, lambda = 0;
  std::int32_t mode = 0, menu = 0, NANG = 0;
  driver::Complex32 sphere{0, 0}, epsilon{0, 0};
  double work = 0;
  try {
    textio::readFreeForm(in, medium);
    textio::readFreeForm(in, mode);
    for (;;) {
      if (mode <= 0) {
        textio::readFreeForm(in, sphere.re, sphere.im);
      } else {
        textio::readFreeForm(in, epsilon.re, epsilon.im);
        sphere = driver::indexFromEpsilon(epsilon);
      }
      if (sphere.re <= 0.0f) return work;
      const driver::Complex32 m = driver::relativeIndex(sphere, medium);
      do {
        textio::readFreeForm(in, menu);
        work += kRecordWork;
      } while (menu != 0 && menu != 1 && menu != 2);
      while (menu != 0) {
        if (menu == 1) {
          textio::readFreeForm(in, x);
          if (x <= 0.0f) break;
        } else {
          textio::readFreeForm(in, radius);
          if (radius <= 0.0f) break;
          textio::readFreeForm(in, lambda);
          x = driver::sizeParameter(radius, medium, lambda);
        }
        textio::readFreeForm(in, NANG);
        if (NANG > driver::MXNANG) return work;
        const double w = caseWork(x, m, NANG);
        if (w < 0) return work;
        work += w;
        if (work > kWorkBudget) return work;
      }
    }
  } catch (const ProgramEnd&) {
  }
  return work;
}

std::string readFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The records of a stream, each of which must end in CR LF.
std::vector<std::string> wholeRecords(const std::string& text, const char* stream) {
  std::vector<std::string> records;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    check(end != std::string::npos, std::string(stream) + " ends inside a record");
    records.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

bool isPrompt(const std::string& record) {
  static const char* const kPrompts[] = {
      "  Enter (real) refractive index of surrounding medium",
      "  Wish to enter refr.index or epsilon? (0 or 1)",
      "  Enter complex refractive index of sphere in form (a,b)   [ (0,0) to stop]",
      "  Enter complex epsilon of sphere in form (a,b) [(0,0) to stop]",
      "  Enter x = 2*pi*a/lambda (0 to change refr. index)",
      "  Enter radius (0 to change refr. index)",
      "  Enter wavelength (in vacuo)",
      "  Enter NANG = number of angles between 0 and 90",
  };
  for (const char* p : kPrompts)
    if (record == p) return true;
  return false;
}

bool isMenuOrInvalidEntry(const std::string& record) {
  if (record == "  Enter 0 to change refractive index" ||
      record == "        1 to input x = 2*pi*a/lambda" ||
      record == "        2 to input a and lambda separately") {
    return true;
  }
  // The menu answer as a free-form integer item ("   3" or "  -1"), then " is invalid entry".
  const std::string tail = "  is invalid entry";
  if (!fuzzing::endsWith(record, tail)) return false;
  const std::string number = record.substr(0, record.size() - tail.size());
  if (number.rfind("   ", 0) != 0 && number.rfind("  -", 0) != 0) return false;
  const std::string digits = number.substr(3);
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos &&
         (digits == "0" || digits[0] != '0');
}

// Standard error without its closing part, which must be the one its status allows.
std::string withoutEnding(const std::string& err, int status) {
  auto cut = [&](std::string_view tail) {
    return fuzzing::endsWith(err, tail) ? err.substr(0, err.size() - tail.size()) : std::string();
  };
  if (status == textio::kStatusRuntimeError) {
    for (std::string_view report : {fuzzing::kEndOfFileReport, fuzzing::kIllegalCharacterReport})
      if (fuzzing::endsWith(err, report)) return cut(report);
    fuzzing::fail("status -1 without a read report: " +
                  err.substr(err.size() > 200 ? err.size() - 200 : 0));
  }
  if (status == textio::kStatusLimitStop) {
    for (std::string_view text :
         {"***Error: NANG &gt; MXNANG\r\n", "***Error: NANG &gt; MXNANG in vorel\r\n"})
      if (fuzzing::endsWith(err, text)) return cut(text);
    // The series-length record: |m|x as a free-form real item ("  " or " -" before it).
    const std::size_t last = err.rfind(" Error: NMX &gt; NMXX=  150000  for |m|x= ");
    check(last != std::string::npos && fuzzing::endsWith(err, "\r\n") &&
              err.find("\r\n", last) == err.size() - 2,
          "status 1 without a limit text");
    return err.substr(0, last);
  }
  check(status == textio::kStatusNormalEnd, "unknown exit status " + std::to_string(status));
  return err;
}

void checkRun(int status, const std::string& out, const std::string& err, const std::string& old) {
  for (const std::string& record : wholeRecords(withoutEnding(err, status), "standard error"))
    check(isMenuOrInvalidEntry(record), "unexpected record on standard error: " + record);

  // The result records of standard output, as they must stand in the report file.
  std::string results;
  std::vector<std::string> sizeRecords;
  for (const std::string& record : wholeRecords(out, "standard output")) {
    if (isPrompt(record)) continue;
    results += record + "\r\n";
    if (record.rfind(" radius=", 0) == 0) sizeRecords.push_back(record);
  }
  const std::string report = readFile(kReportFile);
  check(report == (results.empty() ? old : results), "report file differs from the results shown");

  const std::string amplitudes = readFile(kAmplitudeFile);
  if (sizeRecords.empty()) {
    check(amplitudes == old, "amplitude file changed without a size record");
    return;
  }
  std::vector<std::string> amplitudeSizes;
  for (const std::string& record : wholeRecords(amplitudes, "amplitude file"))
    if (record.rfind(" radius=", 0) == 0) amplitudeSizes.push_back(record);
  check(amplitudeSizes == sizeRecords, "amplitude file lacks size records");
}

// The scratch directory of this process, removed when it exits, and the directory the fuzzer
// was started in, where it reads its inputs and writes what it finds.
struct Directories {
  fs::path scratch;
  int home = -1;
};

Directories& directories() {
  static Directories dirs;
  return dirs;
}

void removeScratchDirectory() {
  std::error_code ignored;
  fs::remove_all(directories().scratch, ignored);
}

// The program runs in the scratch directory, from the start of a run to the end of its checks.
class InScratchDirectory {
 public:
  InScratchDirectory() { check(::chdir(directories().scratch.c_str()) == 0, "chdir"); }
  ~InScratchDirectory() { static_cast<void>(::fchdir(directories().home)); }
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;
};

// A crash in the middle of a run is written while the scratch directory is current: the artifact
// paths are made absolute, and default to the starting directory.
void makeArtifactPathsAbsolute(int& argc, char**& argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  const std::string here = fs::current_path().string() + "/";
  bool prefixGiven = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      if (i == 0 || arg.rfind(flag, 0) != 0) continue;
      const std::string path = arg.substr(flag.size());
      if (path.rfind('/', 0) != 0) arg = flag + here + path;
      prefixGiven = prefixGiven || flag == "-artifact_prefix=";
    }
    texts.push_back(arg);
  }
  if (!prefixGiven) texts.push_back("-artifact_prefix=" + here);
  for (std::string& t : texts)
    pointers.push_back(t.data());
  pointers.push_back(nullptr);
  argc = static_cast<int>(texts.size());
  argv = pointers.data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzing::setUpProcess();
  makeArtifactPathsAbsolute(*argc, *argv);
  std::string dir = (fs::temp_directory_path() / "callvorel-fuzz-XXXXXX").string();
  check(::mkdtemp(dir.data()) != nullptr, "mkdtemp");
  directories().scratch = dir;
  directories().home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  check(directories().home >= 0, "open the starting directory");
  std::atexit(removeScratchDirectory);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  textio::resetUnits();
  if (predictedWork(fuzzing::splitRecords(bytes)) > kWorkBudget) return -1;

  const InScratchDirectory inScratch;
  static const std::string old = oldContents();
  writeFile(kReportFile, old);
  writeFile(kAmplitudeFile, old);

  int status = 0;
  std::string out, err;
  {
    fuzzing::MemoryStream in(0);
    in.fill(bytes);
    fuzzing::MemoryStream outStream(1);
    fuzzing::MemoryStream errStream(2);
    textio::resetUnits();
    try {
      driver::runCallvorel();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    textio::resetUnits();
    out = outStream.text();
    err = errStream.text();
  }
  checkRun(status, out, err, old);
  return 0;
}
