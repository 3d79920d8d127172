// parlune-loopback: the real program (same windows, pages and services) whose configuration objects
// are adjusted at start from a JSON file, so whole-program tests reach loopback servers of their own
// in place of the maker's hosts.  Usage: parlune-loopback --test-config FILE [program arguments]
// The whole command line stays the program's own, so a restart after an update keeps the file.
// A line "quit" on standard input is the tray's quit item.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "app/program.h"
#include "shell/tray.h"
#include "tools/loopback_config.h"
#include "util/http_helper.h"

namespace {

constexpr int kUsageExitCode = 2;

// Reads standard input until a "quit" line (or its end) on a thread of its own.
void quit_on_input(const shell::App& app) {
  std::thread([&app] {
    for (std::string line; std::getline(std::cin, line);) {
      if (line != "quit") continue;
      app.desktop().post_to_main([&app] { shell::on_tray_menu_event(app, "quit"); });
      return;
    }
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  if (auto served = util::http::serve_helper_request(argc, argv)) return *served;
  if (argc < 3 || std::string_view(argv[1]) != "--test-config") {
    std::fputs("usage: parlune-loopback --test-config FILE [program arguments]\n", stderr);
    return kUsageExitCode;
  }
  auto config = tools::load_loopback_config(argv[2]);
  if (!config) {
    std::fprintf(stderr, "parlune-loopback: %s\n", config.error().c_str());
    return kUsageExitCode;
  }
  shell::ConfigOverrides overrides = tools::loopback_overrides(*config);
  overrides.started = quit_on_input;
  return app::run_program(argc, argv, overrides);
}
