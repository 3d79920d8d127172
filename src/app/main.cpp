// Entry point: the Linux desktop backend and the shell's run, with the built-in configuration.
#include "app/program.h"

int main(int argc, char** argv) { return app::run_program(argc, argv); }
