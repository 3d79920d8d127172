// One HTTP request made by a short-lived child process running this same program, for requests
// the program makes on its own (the update check after start and once a day). libcurl's TLS
// libraries (libssl, libcrypto, p11-kit) can never be unloaded once loaded, so a request made in
// the program itself would keep several MiB for the rest of its run. The child makes the request
// with the same client and settings and writes the outcome on its standard output.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "util/http_client.h"

namespace util::http {

// The first argument that makes the program a request's child instead of starting it.
inline constexpr std::string_view kHelperSwitch = "--http-request-helper";

// The outcome Client::get would give for `request`, from a child started as `helper` with
// kHelperSwitch. `request.cancel` ends the child; a child that cannot start, or that ends without
// an outcome, is a failure of kind other.
Outcome get_in_helper(const std::filesystem::path& helper, const Request& request);

// The child's side: when `argv` asks for a request, makes it, writes the outcome on standard output
// and gives the exit code; nothing when `argv` is an ordinary start.
std::optional<int> serve_helper_request(int argc, char** argv);

}  // namespace util::http
