// The GTK shell host. Order at start: single-instance claim (before anything else exists), build
// (GTK, one web context with the app scheme), then in the loop: every window of the context hidden,
// "main" first, then the set-up hook, then forwarded launches (their deep links first), which stop
// as soon as the loop ends. Only the first window's page starts loading at once; the others follow
// when it has loaded. Every GTK and WebKit call happens on the main thread; emit and post_to_main
// may be called from any thread.
#include "platform/linux/gtk_shell_host.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "config/app_context.h"
#include "platform/linux/app_scheme.h"
#include "platform/linux/builtin_operations.h"
#include "platform/linux/command_bridge.h"
#include "platform/linux/deep_links.h"
#include "platform/linux/main_thread.h"
#include "platform/linux/page_downloads.h"
#include "platform/linux/page_scripts.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/toolkit_environment.h"
#include "platform/linux/web_window.h"
#include "platform/linux/webview_storage.h"
#include "platform/linux/x11_errors.h"

namespace platform::linux_backend {
namespace {

constexpr int kFatalExitCode = 101;
// The other pages load once the first page has shown its first view, or this long after it loaded at
// the latest (a page that failed, or a web process that ended, never reports).
constexpr guint kOtherPagesLatestMs = 5000;

void report_fatal(const std::string& text) { std::fprintf(stderr, "error while running Parlune: %s\n", text.c_str()); }

std::string current_folder() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

WebKitSettings* settings_for(const config::WindowDefinition& definition) {
  WebKitSettings* settings = webkit_settings_new();
  // The whole-program test reads the pages' console from standard output.
  const char* console = std::getenv("PARLUNE_WEBVIEW_CONSOLE");
  if (console && std::string_view(console) == "1")
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  if (definition.background_throttling == config::BackgroundThrottling::disabled) {
    // A hidden or covered page keeps its timers and animations at full rate.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      std::string_view id = webkit_feature_get_identifier(feature);
      if (id == "HiddenPageDOMTimerThrottling" || id == "HiddenPageCSSAnimationSuspension")
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
  }
  return settings;
}

GdkPixbuf* pixbuf_of(const config::Icon& icon) {
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace

struct GtkShellHost::Impl {
  config::AppContext context;
  ShellHooks hooks;
  bool built = false;
  WebKitWebContext* web_context = nullptr;
  GdkPixbuf* icon = nullptr;
  std::vector<std::unique_ptr<WebWindow>> windows;  // main thread only
  std::unique_ptr<BuiltinOperations> builtins;      // main thread only
  std::unique_ptr<PageDownloads> downloads;
  std::mutex labels_mutex;
  std::set<std::string, std::less<>> labels;  // live windows, for callers on other threads
  std::unique_ptr<SingleInstance> instance;
  std::vector<std::string> launch_args;  // this process's own, for its deep links
  std::vector<std::string> deep_links;   // main thread only: the links of the latest launch that had any
  int exit_code = 0;
  bool loop_running = false;
  bool exit_requested = false;
  gulong first_load_handler = 0;  // until the first window's page has loaded
  guint other_pages_timer = 0;
  bool other_pages_loaded = false;

  ~Impl() {
    if (other_pages_timer) g_source_remove(other_pages_timer);
    windows.clear();
    instance.reset();
    downloads.reset();
    if (web_context) g_object_unref(web_context);
    if (icon) g_object_unref(icon);
  }

  WebWindow* find(std::string_view label) {
    for (auto& w : windows)
      if (w->alive() && w->label() == label) return w.get();
    return nullptr;
  }

  void create_windows() {
    WebKitWebView* first = nullptr;
    for (const auto& definition : context.windows) {
      if (!definition.create || find(definition.label)) continue;
      WebWindowHandlers handlers;
      handlers.close_requested = [this](const std::string& label) {
        return !hooks.close_requested || hooks.close_requested(label);
      };
      handlers.message = [this](WebWindow& window, JSCValue* value, WebKitScriptMessageReply* reply) {
        bool app_origin = window.on_app_origin();
        std::string label = window.label();
        handle_command_message(label, app_origin, value, reply, [this, label, app_origin](platform::CommandCall call) {
          if (!BuiltinOperations::is_builtin(call.name)) return hooks.invoke && hooks.invoke(std::move(call));
          builtins->invoke(label, app_origin, std::move(call));
          return true;
        });
      };
      handlers.destroyed = [this](const std::string& label) {
        std::lock_guard lock(labels_mutex);
        labels.erase(label);
      };
      if (!first) handlers.first_view_shown = [this](const std::string&) { load_other_pages(); };
      WebKitSettings* settings = settings_for(definition);
      windows.push_back(std::make_unique<WebWindow>(definition, context.page_services, web_context, settings, first,
                                                    icon, std::move(handlers),
                                                    /*load_now=*/!first));
      g_object_unref(settings);
      if (!first) {
        first = windows.back()->view();
        first_load_handler = g_signal_connect(first, "load-changed", G_CALLBACK(on_first_load_changed), this);
      }
      builtins->watch_moves(*windows.back());
      std::lock_guard lock(labels_mutex);
      labels.insert(definition.label);
    }
  }

  // The windows share one web process, so a second page loading beside the first delays the first
  // one's paint: its own start (markup, style sheet, the interface's script) takes the web process's
  // thread from the first page's painting and from the page's report that its first view is shown,
  // which that window's first draw waits for. Every window exists from the start; only the other
  // pages wait until the first page's first view is shown, or until it has loaded (or failed to) and
  // some time has passed.
  static void on_first_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* self = static_cast<Impl*>(data);
    g_signal_handler_disconnect(view, self->first_load_handler);
    self->first_load_handler = 0;
    if (self->other_pages_loaded) return;
    self->other_pages_timer = g_timeout_add(kOtherPagesLatestMs, G_SOURCE_FUNC((+[](gpointer data) -> gboolean {
                                              auto* self = static_cast<Impl*>(data);
                                              self->other_pages_timer = 0;
                                              self->load_other_pages();
                                              return G_SOURCE_REMOVE;
                                            })),
                                            self);
  }

  void load_other_pages() {
    if (other_pages_loaded) return;
    other_pages_loaded = true;
    if (other_pages_timer) {
      g_source_remove(other_pages_timer);
      other_pages_timer = 0;
    }
    for (auto& w : windows) w->load();
  }

  void start() {
    builtins = std::make_unique<BuiltinOperations>(
        context, BuiltinOperations::Hooks{[this](std::string_view label) { return find(label); },
                                          [this](std::string_view event, std::string_view target,
                                                 std::string_view payload) { return deliver(event, target, payload); },
                                          [this] { return deep_links; },
                                          [this](const std::string& label, const std::string& event) {
                                            if (hooks.page_listens) hooks.page_listens(label, event);
                                          }});
    create_windows();
    util::Status status = util::error("the set-up hook is missing");
    try {
      if (hooks.setup) status = hooks.setup();
    } catch (const std::exception& e) {
      status = util::error(e.what());
    }
    if (!status) {
      report_fatal(status.error());
      quit(kFatalExitCode);
      return;
    }
    if (instance) {
      instance->start([this](LaunchMessage launch) {
        run_on_main([this, launch = std::move(launch)]() mutable {
          open_deep_links(launch.args);
          if (hooks.second_instance) hooks.second_instance(std::move(launch.args), std::move(launch.cwd));
        });
      });
    }
  }

  // Main thread: a later launch's links replace the current ones and reach every page.
  void open_deep_links(const std::vector<std::string>& args) {
    auto links = deep_link_urls(args, context.deep_link_scheme);
    if (links.empty()) return;
    deep_links = std::move(links);
    deliver(kDeepLinkEvent, "", deep_links_json(deep_links));
  }

  // Main thread: runs the event's script in the target's page (every page for an empty target).
  bool deliver(std::string_view event, std::string_view target, std::string_view payload_json) {
    std::string script = event_dispatch_script(event, payload_json);
    bool delivered = false;
    for (auto& w : windows)
      if (w->alive() && (target.empty() || w->label() == target)) {
        w->run_script(script);
        delivered = true;
      }
    return delivered;
  }

  void quit(int code) {
    exit_code = code;
    exit_requested = true;
    if (loop_running) gtk_main_quit();
  }
};

GtkShellHost::GtkShellHost() : impl_(std::make_unique<Impl>()) { mark_main_thread(); }

GtkShellHost::~GtkShellHost() = default;

bool GtkShellHost::claim_single_instance(const std::vector<std::string>& args) {
  impl_->launch_args = args;
  auto folder = socket_folder(std::getenv("XDG_RUNTIME_DIR"));
  if (!folder) {
    std::fprintf(stderr, "[single-instance] no private runtime folder, running without forwarding\n");
    return true;
  }
  auto claim = SingleInstance::claim(*folder, LaunchMessage{args, current_folder()});
  if (claim.role == SingleInstance::Role::forwarded) return false;
  impl_->instance = std::move(claim.listener);
  return true;
}

util::Status GtkShellHost::build(const config::AppContext& context, ShellHooks hooks) {
  apply_toolkit_environment();
  gdk_set_allowed_backends("x11");
  g_set_prgname("parlune");
  g_set_application_name(context.identity.name.empty() ? "Parlune" : context.identity.name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return util::error("Unable to open the display.");
  install_x11_error_filter();  // back in front of the handler GDK has just set

  Impl& impl = *impl_;
  impl.context = context;
  impl.hooks = std::move(hooks);
  impl.deep_links = deep_link_urls(impl.launch_args, context.deep_link_scheme);
  std::string id = context.identity.identifier.empty() ? "parlune" : context.identity.identifier;
  const WebViewStorage storage = webview_storage(g_get_user_data_dir(), g_get_user_cache_dir(), id);
  // Without its folders the web view still works: WebKit makes them itself.
  if (auto made = make_webview_storage(storage); !made)
    std::fprintf(stderr, "Unable to prepare the web view's storage: %s\n", made.error().c_str());
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", storage.data.c_str(), "base-cache-directory", storage.cache.c_str(), nullptr);
  impl.web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  // Two local pages that are never navigated away from: no page cache, the smallest memory cache.
  webkit_web_context_set_cache_model(impl.web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_app_scheme(impl.web_context, &impl.context);
  impl.downloads = std::make_unique<PageDownloads>(
      impl.web_context,
      [&impl](WebKitWebView* view) {
        for (auto& w : impl.windows)
          if (w->alive() && w->view() == view) return w->label();
        return std::string();
      },
      [&impl](const std::string& label, std::string_view event, const std::string& payload) {
        impl.deliver(event, label, payload);
      });

  if (impl.context.default_window_icon) impl.icon = pixbuf_of(*impl.context.default_window_icon);
  impl.built = true;
  return {};
}

int GtkShellHost::run_loop() {
  Impl& impl = *impl_;
  if (!impl.built) return kFatalExitCode;
  if (impl.exit_requested) return impl.exit_code;
  run_on_main([&impl] { impl.start(); });
  impl.loop_running = true;
  gtk_main();
  impl.loop_running = false;
  // A launch from now on must start a fresh instance: this one will never read it.
  impl.instance.reset();
  impl.windows.clear();
  impl.builtins.reset();  // releases the shortcut grabs while the display is still open
  {
    std::lock_guard lock(impl.labels_mutex);
    impl.labels.clear();  // events sent from now on have nowhere to go
  }
  return impl.exit_code;
}

bool GtkShellHost::has_window(std::string_view label) { return impl_->find(label) != nullptr; }

void GtkShellHost::show(std::string_view label) {
  if (auto* w = impl_->find(label)) w->show();
}

void GtkShellHost::unminimize(std::string_view label) {
  if (auto* w = impl_->find(label)) w->unminimize();
}

void GtkShellHost::focus(std::string_view label) {
  if (auto* w = impl_->find(label)) w->focus();
}

void GtkShellHost::hide(std::string_view label) {
  if (auto* w = impl_->find(label)) w->hide();
}

void GtkShellHost::set_pointer_region(std::string_view label, const std::optional<std::vector<RegionRect>>& region) {
  if (auto* w = impl_->find(label)) w->set_pointer_region(region);
}

bool GtkShellHost::emit(std::string_view event, std::string_view target, std::string_view payload_json) {
  {
    std::lock_guard lock(impl_->labels_mutex);
    if (impl_->labels.empty() || (!target.empty() && !impl_->labels.contains(target))) return false;
  }
  run_on_main([impl = impl_.get(), target = std::string(target), script = event_dispatch_script(event, payload_json)] {
    for (auto& w : impl->windows)
      if (w->alive() && (target.empty() || w->label() == target)) w->run_script(script);
  });
  return true;
}

void GtkShellHost::post_to_main(std::function<void()> task) { run_on_main(std::move(task)); }

void GtkShellHost::exit(int code) {
  if (on_main_thread()) {
    impl_->quit(code);
  } else {
    run_on_main([impl = impl_.get(), code] { impl->quit(code); });
  }
}

}  // namespace platform::linux_backend
