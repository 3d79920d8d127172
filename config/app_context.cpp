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

namespace {

struct Sample {
  double r, g, b, a;
};

// The mark on a 128-unit square (the menu entry's scalable icon): a near-black tile with rounded
// corners, a light-green oval band around an amber core. (u, v) is measured from the centre.
Sample mark_at(double u, double v) {
  double du = std::max(std::abs(u) - (60.0 - 26.0), 0.0), dv = std::max(std::abs(v) - (60.0 - 26.0), 0.0);
  if (std::abs(u) > 60.0 || std::abs(v) > 60.0 || du * du + dv * dv > 26.0 * 26.0) return {0, 0, 0, 0};
  if ((u * u) / (12.8 * 12.8) + (v * v) / (27.2 * 27.2) <= 1.0) return {245, 176, 52, 255};
  if ((u * u) / (25.6 * 25.6) + (v * v) / (52.0 * 52.0) <= 1.0) return {150, 226, 140, 255};
  return {21, 20, 18, 255};
}

}  // namespace

Icon window_icon_at(int size) {
  // Each pixel averages 4 x 4 samples, so the edges stay smooth at whatever size a host asks for.
  constexpr int kSamples = 4;
  Icon icon{size, size, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  const double unit = 128.0 / size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Sample sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          Sample s = mark_at((x + (sx + 0.5) / kSamples) * unit - 64.0, (y + (sy + 0.5) / kSamples) * unit - 64.0);
          // Colours weighted by coverage, so a half-covered edge pixel keeps the tile's colour.
          sum = {sum.r + s.r * s.a, sum.g + s.g * s.a, sum.b + s.b * s.a, sum.a + s.a};
        }
      }
      auto* p = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      if (sum.a > 0) {
        p[0] = static_cast<std::uint8_t>(std::lround(sum.r / sum.a));
        p[1] = static_cast<std::uint8_t>(std::lround(sum.g / sum.a));
        p[2] = static_cast<std::uint8_t>(std::lround(sum.b / sum.a));
      }
      p[3] = static_cast<std::uint8_t>(std::lround(sum.a / (kSamples * kSamples)));
    }
  }
  return icon;
}

Icon default_window_icon() { return window_icon_at(32); }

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
