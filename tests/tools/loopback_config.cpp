// Read from a JSON tree that keeps members in text order, so a key given twice is refused rather
// than one of the two silently winning.
#include "tools/loopback_config.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/model_catalog.h"
#include "records/json_text.h"
#include "util/base64.h"
#include "util/http_client.h"

namespace tools {
namespace {

using json::Kind;
using json::Node;

std::string in_quotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

// `what` goes into the message as it stands, so a caller that wants the key in quotes passes it
// already quoted, as loopback_url_of does.
util::Result<std::string> string_of(const Node& value, std::string_view what) {
  if (value.kind() != Kind::string) return util::error(std::string(what) + " must be a string");
  return value.as_string();
}

util::Result<std::string> loopback_url_of(const Node& value, std::string_view key) {
  auto url = string_of(value, in_quotes(key));
  if (!url) return url;
  if (!is_loopback_url(*url))
    return util::error(in_quotes(key) + " must be an http(s) URL of localhost or 127.0.0.1, not " + in_quotes(*url));
  return url;
}

// The size test is needed beside the character test, because find_first_not_of also returns npos
// for an empty or short text such as "abc".
bool is_lower_hex_digest(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Reads one row and checks it in two stages: each member's kind while walking the object, then the
// row as a whole. `where` names the row in every message, for example "modelCatalog"[0] for the
// first.
util::Result<CatalogRowOverride> catalog_row_of(const Node& value, const std::string& where) {
  if (value.kind() != Kind::object)
    return util::error(where + " must be an object with \"id\", \"sha256\" and \"bytes\"");
  CatalogRowOverride row;
  std::set<std::string> seen;
  for (const auto& member : value.members()) {
    const std::string what = where + "." + member.key;
    if (!seen.insert(member.key).second) return util::error(where + ": duplicate key " + in_quotes(member.key));
    if (member.key == "id" || member.key == "sha256") {
      auto text = string_of(member.value, what);
      if (!text) return util::error(text.error());
      (member.key == "id" ? row.id : row.sha256) = *text;
    } else if (member.key == "bytes") {
      // Only an integer that fits 64 unsigned bits gets through: 1.5 and "10" fail on their kind,
      // -1 and 18446744073709551616 in to_u64. Zero converts, so it is refused separately.
      auto bytes = member.value.kind() == Kind::integer ? member.value.as_integer().to_u64() : std::nullopt;
      if (!bytes || *bytes == 0) return util::error(what + " must be a positive integer");
      row.bytes = *bytes;
    } else {
      return util::error(where + ": unknown key " + in_quotes(member.key));
    }
  }
  // Duplicate and unknown keys have already returned, so three entries in `seen` can only be id,
  // sha256 and bytes. A smaller count means that one is missing.
  if (seen.size() != 3) return util::error(where + " must have \"id\", \"sha256\" and \"bytes\"");
  // apply_catalog_rows passes over an id that matches no row without a word, so a misspelt model
  // has to be caught here.
  if (!engine::builtin_model_catalog().find(row.id)) return util::error(where + ".id: no model " + in_quotes(row.id));
  if (!is_lower_hex_digest(row.sha256)) return util::error(where + ".sha256 must be 64 lower-case hexadecimal digits");
  return row;
}

// Rows are appended as they are read, so a failure at a later row leaves the earlier ones in
// `rows`; read_loopback_config then returns the error and drops the whole configuration.
util::Status read_catalog(const Node& value, std::vector<CatalogRowOverride>& rows) {
  if (value.kind() != Kind::array) return util::error("\"modelCatalog\" must be an array");
  for (std::size_t i = 0; i < value.as_array().size(); ++i) {
    auto row = catalog_row_of(value.as_array()[i], "\"modelCatalog\"[" + std::to_string(i) + "]");
    if (!row) return util::error(row.error());
    rows.push_back(*row);
  }
  return {};
}

// Decoding serves only as a check of the form. The field keeps the base64 text itself, which is
// what loopback_overrides hands to the updater.
util::Status read_pubkey(const Node& value, std::optional<std::string>& out) {
  auto key = string_of(value, "\"updaterPubkey\"");
  if (!key) return util::error(key.error());
  auto decoded = util::base64_decode(*key);
  if (!decoded || decoded->empty()) return util::error("\"updaterPubkey\" must be non-empty base64");
  out = *key;
  return {};
}

// Reads one member into its field; a key this file does not know is an error.
util::Status read_member(const Node::Member& member, LoopbackConfig& config) {
  const std::string& key = member.key;
  // Sets the field only once the URL has been accepted; on failure the field keeps its old value
  // and the error goes back to read_member.
  auto url_into = [&](std::optional<std::string>& field) -> util::Status {
    auto url = loopback_url_of(member.value, key);
    if (!url) return util::error(url.error());
    field = *url;
    return {};
  };
  if (key == "modelBaseUrl") {
    if (auto read = url_into(config.model_base_url); !read) return read;
    // Must follow url_into, which has filled the optional by the time it is dereferenced here.
    if (!config.model_base_url->ends_with("/")) return util::error("\"modelBaseUrl\" must end with \"/\"");
    return {};
  }
  if (key == "modelCatalog") return read_catalog(member.value, config.model_catalog);
  if (key == "apiBaseUrl") return url_into(config.api_base_url);
  if (key == "appServiceBaseUrl") return url_into(config.app_service_base_url);
  if (key == "updaterEndpoint") return url_into(config.updater_endpoint);
  if (key == "updaterPubkey") return read_pubkey(member.value, config.updater_pubkey);
  return util::error("unknown key " + in_quotes(key));
}

}  // namespace

bool is_loopback_url(std::string_view url) {
  // The bytes are taken as unsigned char, since with a signed char those from 0x80 up would be
  // negative and fall under the 0x20 limit.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  constexpr std::string_view https = "https://";
  if (url.starts_with(https)) return util::http::is_loopback_http("http://" + std::string(url.substr(https.size())));
  return util::http::is_loopback_http(url);
}

util::Result<LoopbackConfig> read_loopback_config(std::string_view text) {
  auto root = json::parse_node(text);
  if (!root) return util::error(root.error());
  if (root->kind() != Kind::object) return util::error("the configuration must be a JSON object");
  LoopbackConfig config;
  std::set<std::string> seen;
  for (const auto& member : root->members()) {
    if (!seen.insert(member.key).second) return util::error("duplicate key " + in_quotes(member.key));
    // Members are read in text order and the first failure ends the reading, so a file with
    // several mistakes reports one at a time.
    if (auto read = read_member(member, config); !read) return util::error(read.error());
  }
  return config;
}

util::Result<LoopbackConfig> load_loopback_config(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::error(path.string() + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  auto config = read_loopback_config(text.str());
  if (!config) return util::error(path.string() + ": " + config.error());
  return config;
}

shell::ConfigOverrides loopback_overrides(const LoopbackConfig& file) {
  shell::ConfigOverrides overrides;
  // Both callbacks hold their own copy of `file`, so they can run after the caller's
  // LoopbackConfig has gone.
  overrides.context = [file](config::AppContext& context) {
    config::PageServices services = context.page_services;
    if (file.api_base_url) services.nimbra_base_url = *file.api_base_url;
    if (file.app_service_base_url) services.app_service_base_url = *file.app_service_base_url;
    // The services are changed in a copy and handed over as a whole, because the page's security
    // policy has to name the new hosts too; writing the two fields directly would leave its
    // connect-src behind.
    config::use_page_services(context, services);
    if (file.updater_endpoint) {
      // Replaces the whole endpoint list, so no built-in endpoint remains beside the test's. Plain
      // http is allowed only together with such an endpoint.
      context.updater.endpoints = {*file.updater_endpoint};
      context.updater.allow_loopback_http = true;
    }
    if (file.updater_pubkey) context.updater.pubkey = *file.updater_pubkey;
  };
  overrides.engine = [file](engine::ModelCatalog& catalog, engine::DownloadSettings& download) {
    apply_catalog_rows(catalog, file.model_catalog);
    if (file.model_base_url) download = single_source_download(download, *file.model_base_url);
  };
  return overrides;
}

}  // namespace tools
