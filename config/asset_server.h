// The page server's rule: which embedded asset answers a requested path, unpacked, with its content
// type and, for a page, the content security policy to send with it. Pure: no GTK, no I/O, so every
// window backend serves the same bytes under the same policy.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/app_context.h"

namespace config {

struct ServedAsset {
  std::string key;           // the table key that answered, "/index.html"
  std::string bytes;         // unpacked file content
  std::string content_type;  // from the key's extension
  std::string csp;           // the policy header for an HTML answer, empty otherwise
};

// Resolves `path` (the request's path, still percent-encoded) against the context's asset table and
// unpacks the hit. Nothing when no asset answers, not even "/index.html", or the hit cannot be
// unpacked.
std::optional<ServedAsset> serve_asset(const AppContext& context, std::string_view path);

// The table key that answers `path`, or nothing.
std::optional<std::string> resolve_asset_key(const EmbeddedAssetTable& table, std::string_view path);

// "%41" -> "A"; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The content type of a key by its extension; "application/octet-stream" when unknown.
std::string content_type_for(std::string_view key);

// `policy` with the hash sources added to its script-src directive after its own sources.
std::string policy_with_script_hashes(std::string_view policy, const EmbeddedAssetTable& table);

// Brotli-unpacks `compressed`; nothing when the data is not a complete Brotli stream.
std::optional<std::string> brotli_unpack(std::span<const unsigned char> compressed);

}  // namespace config
