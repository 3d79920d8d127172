// The configuration file of parlune-loopback: the hosts, model rows and update key that a whole-
// program test puts in place of the maker's. Every key is optional; a key that is not known, a value
// of the wrong kind and any URL that is not http(s) to a loopback host are refused, so a test can
// never reach the maker's services by a typing error.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/startup.h"
#include "tools/engine_overrides.h"
#include "util/result.h"

namespace tools {

struct LoopbackConfig {
  std::optional<std::string> model_base_url;        // "modelBaseUrl", ends in "/"
  std::vector<CatalogRowOverride> model_catalog;    // "modelCatalog"
  std::optional<std::string> api_base_url;          // "apiBaseUrl"
  std::optional<std::string> app_service_base_url;  // "appServiceBaseUrl"
  std::optional<std::string> updater_endpoint;      // "updaterEndpoint"
  std::optional<std::string> updater_pubkey;        // "updaterPubkey", base64 of a minisign key file
};

// http:// or https:// to exactly "localhost" or "127.0.0.1" (optional numeric port), with no white
// space or control character anywhere.
bool is_loopback_url(std::string_view url);

util::Result<LoopbackConfig> read_loopback_config(std::string_view text);
// The file's text read; failures start with the path.
util::Result<LoopbackConfig> load_loopback_config(const std::filesystem::path& path);

// The changes to the configuration objects; keys left out keep the built-in values.
shell::ConfigOverrides loopback_overrides(const LoopbackConfig& file);

}  // namespace tools
