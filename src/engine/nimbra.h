// The cloud transcription relay: carries one request of the page to the Nimbra service over HTTPS
// and hands back the status with the reply parsed as JSON. It never looks inside either body.
// Plain http is allowed only to the loopback host (decided on the parsed host); header values with
// control characters are refused before sending; a redirect to another scheme or host is not taken.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "records/engine_records.h"
#include "records/json.h"
#include "util/result.h"

namespace engine {

inline constexpr const char* kNimbraActivity = "transcribing with Nimbra";
inline constexpr const char* kNimbraHttpsText = "Nimbra API URL must use HTTPS.";
inline constexpr const char* kNimbraClientText = "Unable to start the Nimbra request. Please restart Parlune.";

struct NimbraSettings {
  std::string user_agent;  // "Parlune-Nimbra/" + the application version
  std::chrono::milliseconds connect_limit{12'000};
  std::chrono::milliseconds total_limit{600'000};
  // Set when the program quits: the request ends at once, as a network error nobody reads.
  const std::atomic<bool>* cancel = nullptr;
};

NimbraSettings nimbra_settings(std::string_view version);

struct NimbraRequest {
  std::string api_base_url;
  std::optional<std::string> authorization;
  std::optional<std::string> user_id;
  json::Value body;
};

// Trimmed, trailing slashes removed; https, or plain http to "localhost" / "127.0.0.1" (optional
// port) and nothing else in the authority.
util::Result<std::string> validate_nimbra_base_url(std::string_view base_url);

// The failure classes of a request that got no reply head.
enum class NimbraFailure { timeout, connect, other };
// The compact JSON error text {"code":"nimbra_network_error","message":...}.
std::string map_nimbra_network_error(NimbraFailure failure, std::string_view activity);

// A header value the relay may send: no control character other than tab.
bool is_legal_header_value(std::string_view value);

util::Result<records::HttpReply> nimbra_transcription_request(const NimbraRequest& request,
                                                              const NimbraSettings& settings);

}  // namespace engine
