// Only the update check reads a body; the health checks end at the status line. A body that cannot
// be read within the limit on the update host is a reply that "did not look right", not a time-out.
#include "shell/network_diagnostics.h"

#include <variant>

#include "util/lossy_utf8.h"
#include "util/rfc3339.h"

namespace shell {
namespace {

using records::DiagnosticItem;
using util::http::FailureKind;

// Probes three services one after another, turns each outcome into a DiagnosticItem and sums the
// items up in one report. Each check sends its request through fetch and tests the outcome in the
// same order: a transport failure first, then a status outside 200 to 299; the update check also
// looks into the body. The checks share the one client that network_diagnostics_check creates. A
// failed check does not stop the later ones, and only a client that cannot be created turns the
// whole call into an error.
constexpr const char* kUserAgent = "Parlune-Diagnostics/1.0";

DiagnosticItem diagnostic_item(std::string id, std::string label, std::string status, std::string message,
                               std::string detail, std::string code, std::optional<std::uint16_t> status_code) {
  return DiagnosticItem{std::move(id),     std::move(label), std::move(status), std::move(message),
                        std::move(detail), std::move(code),  status_code};
}

// Leaves the code and the status number empty, as does the failed form below; the app service
// check calls diagnostic_item itself to fill them.
DiagnosticItem diagnostic_ok_item(std::string id, std::string label, std::string message, std::string detail) {
  return diagnostic_item(std::move(id), std::move(label), "ok", std::move(message), std::move(detail), "", std::nullopt);
}

DiagnosticItem diagnostic_failed_item(std::string id, std::string label, std::string message, std::string detail) {
  return diagnostic_item(std::move(id), std::move(label), "failed", std::move(message), std::move(detail), "",
                         std::nullopt);
}

std::string class_name(FailureKind kind) {
  switch (kind) {
    case FailureKind::timeout: return "timeout";
    case FailureKind::connect: return "connect";
    case FailureKind::other: break;
  }
  return "other";
}

bool is_success(int status) { return status >= 200 && status <= 299; }

// The path must bring its own leading slash, since host and path are simply joined. The cancel
// flag is passed on as a pointer, so it must outlive the request.
util::http::Outcome fetch(util::http::Client& client, const DiagnosticsTargets& targets, const std::string& host,
                          const std::string& path, bool read_body) {
  util::http::Request request;
  request.url = targets.scheme + "://" + host + path;
  request.user_agent = kUserAgent;
  request.timeout = targets.timeout;
  request.cancel = targets.cancel;
  request.read_body = read_body;
  return client.get(request);
}

DiagnosticItem check_updates(util::http::Client& client, const DiagnosticsTargets& t) {
  const std::string id = "updates", label = "App updates", host = t.update_host;
  auto outcome = fetch(client, t, host, "/latest.json", true);
  if (auto* failure = std::get_if<util::http::Failure>(&outcome))
    return diagnostic_failed_item(id, label, describe_check_error(failure->kind),
                                  "Ask IT to allow Parlune to reach " + host + " over HTTPS.");
  auto& response = std::get<util::http::Response>(outcome);
  if (!is_success(response.status))
    return diagnostic_failed_item(id, label, "The update server answered, but did not allow the request.",
                                  "Ask IT to allow " + host + " for Parlune. Server status: " +
                                      std::to_string(response.status) + ".");
  std::string text = util::utf8_lossy(response.body);
  // A plain substring search, quotes included, not a JSON parse: a sign-in page served with status
  // 200 fails here unless it holds both quoted names, while key order does not matter. A body
  // error fails the check even if both names had already arrived.
  if (response.body_error || text.find("\"version\"") == std::string::npos ||
      text.find("\"platforms\"") == std::string::npos)
    return diagnostic_failed_item(id, label, "Parlune reached the update server, but the reply did not look right.",
                                  "Try again later. If it repeats only at work, ask IT to allow " + host + ".");
  return diagnostic_ok_item(id, label, "Parlune can check for new versions.", "Updates use " + host + ".");
}

// Unlike the other two checks, this one gives a code: "ok", "refused" or the failure class from
// class_name. The status number is attached only to a refusal; for a 403 the item carries
// "refused" and 403.
DiagnosticItem check_app_service(util::http::Client& client, const DiagnosticsTargets& t) {
  const std::string id = "appService", label = "Parlune app service", host = t.webapp_host;
  auto outcome = fetch(client, t, host, "/health", false);
  if (auto* failure = std::get_if<util::http::Failure>(&outcome))
    return diagnostic_item(id, label, "failed", describe_check_error(failure->kind),
                           "Ask IT to allow Parlune to reach " + host + " over HTTPS.", class_name(failure->kind),
                           std::nullopt);
  int status = std::get<util::http::Response>(outcome).status;
  if (!is_success(status))
    return diagnostic_item(id, label, "failed", "The Parlune app service answered, but did not allow the request.",
                           "Ask IT to allow " + host + " for Parlune. Server status: " + std::to_string(status) + ".",
                           "refused", static_cast<std::uint16_t>(status));
  return diagnostic_item(id, label, "ok", "Parlune can reach the Parlune app service.",
                         "The app service and the optional usage statistics use " + host + ".", "ok", std::nullopt);
}

// Reads no body, so any status from 200 to 299 counts as reachable. A refusing status appears only
// in the detail text, which for 503 ends in "Server status: 503."
DiagnosticItem check_nimbra(util::http::Client& client, const DiagnosticsTargets& t) {
  const std::string id = "nimbra", label = "Nimbra", host = t.api_host;
  auto outcome = fetch(client, t, host, "/health", false);
  if (auto* failure = std::get_if<util::http::Failure>(&outcome))
    return diagnostic_failed_item(id, label, describe_check_error(failure->kind),
                                  "Ask IT to allow Parlune to reach " + host + " over HTTPS.");
  int status = std::get<util::http::Response>(outcome).status;
  if (!is_success(status))
    return diagnostic_failed_item(id, label, "Nimbra answered, but did not allow the request.",
                                  "Ask IT to allow " + host + " for Parlune. Server status: " + std::to_string(status) +
                                      ".");
  return diagnostic_ok_item(id, label, "Parlune can reach the Nimbra service.", "Nimbra uses " + host + ".");
}

}  // namespace

// Scheme, timeout and cancel keep their defaults, so cancel stays null until the caller sets it.
DiagnosticsTargets diagnostics_targets(const config::Hosts& hosts) {
  DiagnosticsTargets targets;
  targets.update_host = hosts.download;
  targets.webapp_host = hosts.webapp;
  targets.api_host = hosts.api;
  return targets;
}

std::string describe_check_error(FailureKind kind) {
  switch (kind) {
    case FailureKind::timeout: return "No answer before the check timed out. This network may be blocking Parlune.";
    case FailureKind::connect: return "Parlune could not connect from this network.";
    case FailureKind::other: break;
  }
  return "Parlune could not finish this connection check.";
}

std::string diagnostics_checked_at(std::chrono::system_clock::time_point at) {
  return util::format_rfc3339(at).value_or("");
}

util::Result<records::DiagnosticsReport> network_diagnostics_check(const DiagnosticsTargets& targets,
                                                                   const platform::Clock& clock) {
  auto client = util::http::Client::create();
  if (!client) return util::error(std::string(kDiagnosticsUnavailableText));
  records::DiagnosticsReport report;
  // The requests run in turn on the calling thread, so with the default limit of 8000 ms three
  // silent hosts can hold it for about 24 seconds.
  report.items.push_back(check_updates(*client, targets));
  report.items.push_back(check_app_service(*client, targets));
  report.items.push_back(check_nimbra(*client, targets));

  std::size_t failed = 0;
  // Adds each comparison as 0 or 1. Of three items, 0 failed gives "ok", 1 or 2 "partial" and 3
  // "failed". A refused answer counts the same as no answer, and the count depends on the checks
  // spelling the status exactly "failed".
  for (const auto& item : report.items) failed += item.status == "failed";
  if (failed == 0) {
    report.summary = "ok", report.message = "Parlune can reach the services it needs.";
  } else if (failed == report.items.size()) {
    report.summary = "failed", report.message = "Parlune cannot reach its online services from this network.";
  } else {
    report.summary = "partial";
    report.message = "Some connections work, but one or more services are blocked on this network.";
  }
  // Read after the last request, so the time marks the end of the check, not its start.
  report.checked_at = diagnostics_checked_at(clock.now());
  return report;
}

}  // namespace shell
