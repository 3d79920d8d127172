// Programs are started detached (GLib reaps them through an intermediate child), so a settings
// program or a browser that stays open never blocks the main thread. "Started" is the success the
// core sees; what the program does afterwards is not observed. Folders go only to the desktop's
// handler for folders.
#include "platform/linux/gio_launcher.h"

#include <gio/gio.h>
#include <glib.h>

#include <memory>

#include "platform/linux/toolkit_environment.h"

namespace platform::linux_backend {
namespace {

constexpr const char* kFolderType = "inode/directory";

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

std::string error_text(const GError* error) {
  return std::string(error->message) + " (code " + std::to_string(error->code) + ")";
}

std::string found_program(const std::string& name) {
  gchar* path = g_find_program_in_path(name.c_str());
  if (!path) return {};
  std::string found(path);
  g_free(path);
  return found;
}

// Starts argv detached; the error text when it could not be started.
util::Status spawn_detached(std::vector<std::string> argv) {
  std::vector<gchar*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  gchar** inherited = g_get_environ();
  std::vector<std::string> kept(inherited, inherited + g_strv_length(inherited));
  g_strfreev(inherited);
  kept = environment_for_other_programs(kept);
  std::vector<gchar*> envp;
  for (auto& e : kept) envp.push_back(e.data());
  envp.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, raw.data(), envp.data(), G_SPAWN_STDIN_FROM_DEV_NULL, nullptr, nullptr, nullptr,
                     &error)) {
    ErrorPtr owned(error);
    return util::error(error_text(error));
  }
  return {};
}

using LaunchContext = std::unique_ptr<GAppLaunchContext, decltype(&g_object_unref)>;

// What GIO starts gets our environment without the variables the program set for its own toolkit.
LaunchContext launch_context() {
  LaunchContext context(g_app_launch_context_new(), g_object_unref);
  for (const auto& name : toolkit_variables_set_here()) g_app_launch_context_unsetenv(context.get(), name.c_str());
  return context;
}

util::Status launch_uri(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), launch_context().get(), &error)) return {};
  ErrorPtr owned(error);
  std::string text = error_text(error);
  std::string xdg_open = found_program("xdg-open");
  if (!xdg_open.empty() && spawn_detached({xdg_open, uri})) return {};
  return util::error(text);
}

}  // namespace

std::vector<std::vector<std::string>> settings_commands(SettingsPage page) {
  switch (page) {
    case SettingsPage::microphone:
      return {{"gnome-control-center", "sound"},
              {"systemsettings", "kcm_pulseaudio"},
              {"pavucontrol", "--tab=4"},
              {"pavucontrol-qt", "--tab=4"}};
    case SettingsPage::accessibility:
      return {{"gnome-control-center", "universal-access"}, {"systemsettings", "kcm_access"}};
    case SettingsPage::paste_automation:
      return {{"gnome-control-center", "keyboard"}, {"systemsettings", "kcm_keys"}};
    case SettingsPage::startup_apps:
      return {{"systemsettings", "kcm_autostart"}, {"gnome-tweaks"}, {"xfce4-session-settings"}};
  }
  return {};
}

util::Status GioLauncher::open_uri(std::string_view uri) { return launch_uri(std::string(uri)); }

// Only the handler registered for folders may open one: handing the folder's URI around (xdg-open
// included) ends in a web browser on a desktop without a file manager, which then fails unseen.
util::Status GioLauncher::open_folder(const std::filesystem::path& folder) {
  std::unique_ptr<GAppInfo, decltype(&g_object_unref)> handler(g_app_info_get_default_for_type(kFolderType, FALSE),
                                                               g_object_unref);
  if (!handler) return util::error("No application is registered to open folders (" + std::string(kFolderType) + ")");
  std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(folder.c_str()), g_object_unref);
  GList files{file.get(), nullptr, nullptr};
  GError* error = nullptr;
  if (g_app_info_launch(handler.get(), &files, launch_context().get(), &error)) return {};
  ErrorPtr owned(error);
  return util::error(error_text(error));
}

util::Result<bool> GioLauncher::open_settings(SettingsPage page) {
  for (auto command : settings_commands(page)) {
    std::string program = found_program(command.front());
    if (program.empty()) continue;
    command.front() = program;
    if (auto started = spawn_detached(command); !started) return util::error(started.error());
    return true;
  }
  return false;
}

bool GioLauncher::has_settings(SettingsPage page) {
  for (const auto& command : settings_commands(page))
    if (!found_program(command.front()).empty()) return true;
  return false;
}

}  // namespace platform::linux_backend
