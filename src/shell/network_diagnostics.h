// The connection check: one request to each of the maker's three services, in order, each turned
// into an item that tells the user (or their IT department) what is blocked, and an overall verdict.
// Nothing is stored; every call makes its own HTTP client.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "config/app_context.h"
#include "platform/clock.h"
#include "records/shell_records.h"
#include "util/http_client.h"
#include "util/result.h"

namespace shell {

inline constexpr std::string_view kDiagnosticsUnavailableText =
    "Unable to start the connection check. Restart Parlune and try again.";

struct DiagnosticsTargets {
  std::string scheme = "https";  // tests talk plain http to loopback servers
  std::string update_host;
  std::string webapp_host;
  std::string api_host;
  std::chrono::milliseconds timeout{8000};    // per request, from sending to the end of the answer
  const std::atomic<bool>* cancel = nullptr;  // set when the program quits: requests end at once
};

DiagnosticsTargets diagnostics_targets(const config::Hosts& hosts);

util::Result<records::DiagnosticsReport> network_diagnostics_check(const DiagnosticsTargets& targets,
                                                                   const platform::Clock& clock);

std::string describe_check_error(util::http::FailureKind kind);
// RFC 3339 in UTC with the fraction's trailing zeros dropped; empty outside the years 0 to 9999.
std::string diagnostics_checked_at(std::chrono::system_clock::time_point at);

}  // namespace shell
