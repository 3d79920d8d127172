// The application context: everything the shell needs before the first window exists, fixed at
// build time and assembled once at start-up. Read-only after it is built.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace config {

enum class BackgroundThrottling { disabled, suspend, throttle };

struct WindowDefinition {
  std::string label;
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool shadow = true;
  std::optional<BackgroundThrottling> background_throttling;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

struct EmbeddedAsset {
  std::string_view key;                       // absolute path, "/index.html"
  std::span<const unsigned char> compressed;  // Brotli
};

struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> assets;
  // "'sha256-...'" of the deep-link module, then of the main script.
  std::array<std::string_view, 2> script_hash_sources;

  const EmbeddedAsset* find(std::string_view key) const {
    for (const auto& a : assets)
      if (a.key == key) return &a;
    return nullptr;
  }
};

// The table compiled into the program from the built web interface.
const EmbeddedAssetTable& embedded_asset_table();

struct AppIdentity {
  std::string name;
  std::string version;
  std::array<unsigned, 3> semver{};
  std::string authors;
  std::string description;
  std::string package_name;
  std::string identifier;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of the minisign public key file
  std::string install_mode;
  bool allow_loopback_http = false;  // tests: manifest and package from a loopback server
};

struct Hosts {
  std::string download;
  std::string webapp;
  std::string api;
  std::string support_email;
};

// The base URLs of the services the page itself talks to. The shell hands them to every page at
// start, and the page security policy lets the page connect to their origins.
struct PageServices {
  std::string nimbra_base_url;
  std::string app_service_base_url;
};

struct AppContext {
  AppIdentity identity;
  std::vector<WindowDefinition> windows;  // "main" first, then "companion"
  std::string security_policy;
  std::string dev_security_policy;
  std::string dev_server_url;
  std::string deep_link_scheme;
  UpdaterSettings updater;
  Hosts hosts;
  PageServices page_services;
  std::optional<Icon> default_window_icon;
  const EmbeddedAssetTable* assets = nullptr;

  const WindowDefinition* window(std::string_view label) const {
    for (const auto& w : windows)
      if (w.label == label) return &w;
    return nullptr;
  }
};

// Assembles the context from built-in values and the given table; reads no file.
AppContext generate_context(const EmbeddedAssetTable& assets);

// Sets the page's service base URLs and rebuilds both page policies so that the page may connect to
// the origins of exactly these services. Each URL is "scheme://authority" with an optional path.
void use_page_services(AppContext& context, PageServices services);

// The 16 x 16 RGBA picture of the windows and the tray.
Icon default_window_icon();
// The same mark drawn at `size` x `size` pixels, for hosts that ask for a size of their own.
Icon window_icon_at(int size);

}  // namespace config
