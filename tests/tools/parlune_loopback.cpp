// parlune-loopback: the real program (same windows, pages and services) whose configuration objects
// are adjusted at start from a JSON file, so whole-program tests reach loopback servers of their own
// in place of the maker's hosts.  Usage: parlune-loopback --test-config FILE [program arguments]
// The whole command line stays the program's own, so a restart after an update keeps the file.
#include <cstdio>
#include <string_view>

#include "app/program.h"
#include "tools/loopback_config.h"

namespace {

constexpr int kUsageExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string_view(argv[1]) != "--test-config") {
    std::fputs("usage: parlune-loopback --test-config FILE [program arguments]\n", stderr);
    return kUsageExitCode;
  }
  auto config = tools::load_loopback_config(argv[2]);
  if (!config) {
    std::fprintf(stderr, "parlune-loopback: %s\n", config.error().c_str());
    return kUsageExitCode;
  }
  return app::run_program(argc, argv, tools::loopback_overrides(*config));
}
