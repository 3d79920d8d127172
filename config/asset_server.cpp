// The page server's rule over the embedded asset table. Every path that names no asset falls back to
// the page itself, so client-side routes load the interface; the policy header goes with every HTML
// answer, the fallback page included.
#include "config/asset_server.h"

#include <brotli/decode.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace config {
namespace {

// Returns -1 for anything that is not a hex digit, so the caller can tell a broken escape from the
// digit 0. Both letter cases count: 'b' and 'B' give 11.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The size test comes first because the subtraction is unsigned and would wrap for a text shorter
// than the tail.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The result is a view into the caller's buffer and is valid only as long as that buffer; a text
// of blanks alone gives an empty view.
std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Decodes in a single pass, so "%2541" becomes "%41" and is not decoded again. A "+" is kept as it
// is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: a "%4" at the very end is copied literally.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own increment passes the "%".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Tries the exact key first, then less exact ones. "/about/" loses its last slash and is looked up
// as "/about", "/about.html", "/about/index.html" and finally "/index.html". Nothing is returned
// only when the table lacks the page too.
std::optional<std::string> resolve_asset_key(const EmbeddedAssetTable& table, std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) {
    decoded = "index.html";
  } else if (decoded.front() == '/') {
    // The candidates add their own leading slash, so a path given with or without one leads to the
    // same key.
    decoded.erase(0, 1);
  }
  const std::array<std::string, 4> candidates = {"/" + decoded, "/" + decoded + ".html",
                                                 "/" + decoded + "/index.html", "/index.html"};
  for (const auto& key : candidates)
    if (table.find(key)) return key;
  return std::nullopt;
}

std::string content_type_for(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Kind, 8> kinds = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wav", "audio/wav"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".woff2", "font/woff2"},
  }};
  // The comparison is case-sensitive. The order of the kinds does not matter, since no listed
  // extension is the tail of another: ".json" does not end with ".js".
  for (const auto& kind : kinds)
    if (ends_with(key, kind.extension)) return std::string(kind.type);
  return "application/octet-stream";
}

// Splits the policy at ";" and joins the trimmed, non-empty directives again with "; ", so stray
// blanks and empty parts disappear.
std::string policy_with_script_hashes(std::string_view policy, const EmbeddedAssetTable& table) {
  std::string hashes;
  for (auto source : table.script_hash_sources) {
    if (source.empty()) continue;
    // Each source brings its own leading blank, so the string can be appended directly to a
    // directive or to the bare name.
    hashes += ' ';
    hashes += source;
  }
  std::vector<std::string> directives;
  bool found = false;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view directive = trim(policy.substr(start, end - start));
    if (!directive.empty()) {
      std::string text(directive);
      // Takes the whole name up to the first blank, so "script-src-elem" is not mistaken for
      // "script-src".
      std::string_view name = directive.substr(0, directive.find_first_of(" \t"));
      if (name == "script-src") {
        text += hashes;
        found = true;
      }
      directives.push_back(std::move(text));
    }
    // After the last directive, end equals the policy's size, and this step moves start past it
    // and ends the loop.
    start = end + 1;
  }
  // Without a script-src directive the hashes get one of their own, which then governs scripts in
  // place of default-src.
  if (!found && !hashes.empty()) directives.push_back("script-src" + hashes);
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  return out;
}

std::optional<std::string> brotli_unpack(std::span<const unsigned char> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t available_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::array<std::uint8_t, 64 * 1024> chunk{};
  for (;;) {
    // The output window starts afresh on each pass, while the input position carries over from the
    // previous call.
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Appends before the result is examined, because the call that finishes the stream can also
    // deliver bytes.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    // Bytes left after the end of the stream make the data invalid, even though the stream itself
    // was complete.
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return available_in == 0 ? std::optional(out) : std::nullopt;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // an error, or input that ended before the stream did
  }
}

std::optional<ServedAsset> serve_asset(const AppContext& context, std::string_view path) {
  if (!context.assets) return std::nullopt;
  auto key = resolve_asset_key(*context.assets, path);
  if (!key) return std::nullopt;
  // The lookup needs no check of its own, since the key was just found in this same table.
  auto bytes = brotli_unpack(context.assets->find(*key)->compressed);
  if (!bytes) return std::nullopt;
  ServedAsset served;
  served.key = *key;
  served.bytes = std::move(*bytes);
  served.content_type = content_type_for(*key);
  if (ends_with(*key, ".html")) served.csp = policy_with_script_hashes(context.security_policy, *context.assets);
  return served;
}

}  // namespace config
