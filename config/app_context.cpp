// Built-in configuration: identity, the two windows, the page security policies and the plugin
// settings. Everything here is a constant of the build; nothing is read from disk.
#include "config/app_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "build_settings.h"

namespace config {
namespace {

std::string https(const char* host) { return std::string("https://") + host; }

// Sources shared by both policies; only connect-src differs. The page's own origin is allowed in
// connect-src so that it can fetch its bundled cue files when native playback fails. The
// http://asset.localhost and http://ipc.localhost origins of the Windows web view are left out:
// here such names reach whatever listens on the loopback address. The page has no <base> and no
// form, so neither may be pointed anywhere.
std::string policy(const std::string& connect_src) {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: asset:; font-src 'self' data:; connect-src " +
         connect_src + "; base-uri 'none'; form-action 'none'";
}

// "scheme://authority" of a URL: a policy names origins, not paths.
std::string origin_of(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  return url.substr(0, url.find('/', scheme_end + 3));
}

WindowDefinition main_window() {
  WindowDefinition w;
  w.label = "main";
  w.title = "Parlune";
  w.width = 1240;
  w.height = 820;
  w.min_width = 980;
  w.min_height = 680;
  w.visible = false;
  w.focus = false;
  w.background_throttling = BackgroundThrottling::disabled;
  return w;
}

WindowDefinition companion_window() {
  WindowDefinition w;
  w.label = "companion";
  w.title = "Parlune Companion";
  w.width = 300;
  w.height = 104;
  w.min_width = 92;
  w.min_height = 92;
  w.visible = false;
  w.focus = false;
  w.resizable = false;
  w.decorations = false;
  w.transparent = true;
  w.always_on_top = true;
  w.visible_on_all_workspaces = true;
  w.skip_taskbar = true;
  w.shadow = false;
  w.background_throttling = BackgroundThrottling::disabled;
  return w;
}

}  // namespace

Icon default_window_icon() {
  // A near-black rounded tile with a light-green oval band around an amber core.
  constexpr int kSize = 16;
  Icon icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double cx = (x + 0.5 - kSize / 2.0), cy = (y + 0.5 - kSize / 2.0);
      double band = (cx * cx) / (3.2 * 3.2) + (cy * cy) / (6.5 * 6.5);
      double core = (cx * cx) / (1.6 * 1.6) + (cy * cy) / (3.4 * 3.4);
      std::uint8_t r = 21, g = 20, b = 18;
      if (core <= 1.0) {
        r = 245, g = 176, b = 52;
      } else if (band <= 1.0) {
        r = 150, g = 226, b = 140;
      }
      // Fade the corners: full alpha inside, falling to 33 in the corner pixels.
      double edge = std::max(std::abs(cx), std::abs(cy)) - (kSize / 2.0 - 2.5);
      double corner = std::min(std::abs(cx), std::abs(cy)) - (kSize / 2.0 - 2.5);
      std::uint8_t a = 255;
      if (edge > 0 && corner > 0)
        a = static_cast<std::uint8_t>(std::clamp(255.0 - 111.0 * (edge + corner), 33.0, 255.0));
      auto* p = &icon.rgba[(y * kSize + x) * 4];
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  }
  return icon;
}

AppContext generate_context(const EmbeddedAssetTable& assets) {
  AppContext c;
  c.identity = AppIdentity{"Parlune", build::kVersion,   {0, 3, 57}, "Parlune", "Local-first desktop dictation",
                           "parlune", build::kIdentifier};
  c.windows = {main_window(), companion_window()};
  c.hosts = Hosts{build::kDownloadHost, build::kWebAppHost, build::kApiHost, build::kSupportEmail};
  use_page_services(c, PageServices{https(build::kApiHost), https(build::kWebAppHost)});
  c.dev_server_url = "http://localhost:1420/";
  c.deep_link_scheme = "parlune";
  c.updater = UpdaterSettings{{https(build::kDownloadHost) + "/latest.json"}, build::kUpdaterPubkey, "passive"};
  c.default_window_icon = default_window_icon();
  c.assets = &assets;
  return c;
}

void use_page_services(AppContext& context, PageServices services) {
  const std::string services_src = origin_of(services.nimbra_base_url) + " " + origin_of(services.app_service_base_url);
  context.security_policy = policy("'self' ipc: " + services_src);
  context.dev_security_policy = policy("'self' ipc: http://localhost:* ws://localhost:* " + services_src);
  context.page_services = std::move(services);
}

}  // namespace config
