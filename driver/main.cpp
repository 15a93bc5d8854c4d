// callvorel: light scattering and absorption by a homogeneous sphere, from Mie theory.
#include "driver/dialogue.hpp"

int main() {
  driver::runCallvorel();
}
