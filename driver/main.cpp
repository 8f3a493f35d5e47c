/*
 * Passes the command line to run_program and returns its status as exit code.
 */
#include "driver/program.h"

int main(int argc, char** argv) { return driver::run_program(argc, argv); }
