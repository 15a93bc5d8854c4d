// callvorel: light scattering and absorption by a homogeneous sphere, from Mie theory.
#include <cstdio>
#include <cstring>

#include "callvorel/version.hpp"
#include "driver/dialogue.hpp"
#include "driver/vorel.hpp"
#include "textio/interrupts.hpp"

namespace {

// The exit status list in kHelp writes this 2 out as well, and no assertion ties the two, so
// change both together.
constexpr int kStatusUsage = 2;  // an argument the program does not know

// The adjacent literals join into one string. The static_assert below covers only the limits 1000
// and 150000; the file names, exit statuses and order of questions must be kept in step by hand.
constexpr const char* kHelp =
    "Usage: callvorel [--help | --version]\n"
    "\n"
    "Computes the scattering and absorption of light by a homogeneous sphere from Mie theory.\n"
    "Without arguments it asks its questions on standard output (the menu on standard error) and\n"
    "reads the answers from standard input:\n"
    "  - the real refractive index of the surrounding medium;\n"
    "  - 0 to give the sphere's complex refractive index, 1 its complex dielectric constant;\n"
    "  - that value as (a,b); (0,0), or a real part of 0 or less, ends the program;\n"
    "  - 1 to give the size parameter x = 2*pi*a*(medium index)/lambda, 2 to give the radius a\n"
    "    and the vacuum wavelength lambda (in one unit), 0 to change the sphere's index;\n"
    "  - x, or the radius and then the wavelength (0 goes back to the sphere's index);\n"
    "  - NANG, the number of angles from 0 to 90 degrees, at most 1000.\n"
    "It prints the efficiencies and a table at 2*NANG-1 angles from 0 to 180 degrees, then asks\n"
    "for the next size.\n"
    "\n"
    "Files written in the current directory (CR LF line ends, overwritten from the start):\n"
    "  callvorel.out     the report: indices, sizes, efficiencies and angle tables\n"
    "  callvorel.outS_j  the amplitudes S_1 and S_2, with S11 and the polarisation S12/S11\n"
    "\n"
    "Exit status:\n"
    "  0    the normal end (a sphere index with a real part of 0 or less)\n"
    "  1    a limit: NANG above 1000, or a series longer than 150000 terms\n"
    "  2    an unknown argument\n"
    "  255  a run-time error: malformed input, end of input, a file failure, or memory that\n"
    "       cannot be had\n"
    "  130, 143, 129  ended by SIGINT (Ctrl-C), SIGTERM or SIGHUP, after writing out both files\n"
    "\n"
    "Options:\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";
// The help text writes the program's limits out.
static_assert(driver::MXNANG == 1000 && driver::NMXX == 150000,
              "the help text names the limits MXNANG and NMXX");

}  // namespace

int main(int argc, char** argv) {
  // An option counts only when it stands alone: "--help --version" has argc 3, passes both tests
  // and ends in the usage error below.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    // fputs adds no line end, so the text carries its own.
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("callvorel %s\n", callvorel::kVersion);
    return 0;
  }
  if (argc > 1) {
    // The first argument that is not an option, or, when all are, that there are too many.
    const char* unknown = nullptr;
    // Stops at the first unknown argument: for "--help foo bar" it names foo. For "--help --help"
    // the pointer stays null.
    for (int i = 1; i < argc && unknown == nullptr; ++i)
      if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--version") != 0)
        unknown = argv[i];
    // A single known option has returned above, so null here means two or more known ones.
    if (unknown != nullptr)
      std::fprintf(stderr,
                   "callvorel: unknown argument '%s' (callvorel --help lists the options)\n",
                   unknown);
    else
      std::fputs("callvorel: one option at a time (callvorel --help lists the options)\n", stderr);
    // Returns before runCallvorel opens the report files, so a mistyped option leaves the reports
    // of an earlier run untouched.
    return kStatusUsage;
  }
  // An interrupt or a hang-up writes out the report files before it ends the program.
  textio::catchInterrupts();
  // Does not return, so main needs no return after it, and any setup must come before it. The exit
  // status is set where the dialogue stops.
  driver::runCallvorel();
}
