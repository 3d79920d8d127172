// Entry point: the Linux desktop backend and the shell's run, with the built-in configuration; or
// the child that makes one HTTP request for the running program.
#include "app/program.h"
#include "util/http_helper.h"

int main(int argc, char** argv) {
  if (auto served = util::http::serve_helper_request(argc, argv)) return *served;
  return app::run_program(argc, argv);
}
