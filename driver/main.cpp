#include "driver/program.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::open_missing_standard_streams();  // before anything else takes descriptors 0-2
  return driver::run_program(argc, argv);
}
