// callvorel: light scattering and absorption by a homogeneous sphere, from Mie theory.
#include "driver/dialogue.hpp"
#include "textio/interrupts.hpp"

int main() {
  // An interrupt or a hang-up writes out the report files before it ends the program.
  textio::catchInterrupts();
  driver::runCallvorel();
}
