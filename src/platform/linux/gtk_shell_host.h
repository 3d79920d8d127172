// The desktop shell on Linux: GTK 3 windows hosting WebKit2GTK views of the embedded pages, the
// command bridge, events to the pages, the single-instance socket and the GTK main loop. GTK and
// WebKit stay behind the implementation so the entry point does not compile their headers.
#pragma once

#include <memory>

#include "platform/shell_host.h"

namespace platform::linux_backend {

// The pages' origin. Its own scheme, distinct from the deep-link scheme "parlune".
inline constexpr const char* kAppScheme = "parlune-app";
inline constexpr const char* kAppOrigin = "parlune-app://localhost";

class GtkShellHost : public platform::ShellHost {
 public:
  GtkShellHost();
  ~GtkShellHost() override;
  GtkShellHost(const GtkShellHost&) = delete;
  GtkShellHost& operator=(const GtkShellHost&) = delete;

  bool claim_single_instance(const std::vector<std::string>& args) override;
  util::Status build(const config::AppContext& context, ShellHooks hooks) override;
  int run_loop() override;

  bool has_window(std::string_view label) override;
  void show(std::string_view label) override;
  void unminimize(std::string_view label) override;
  void focus(std::string_view label) override;
  void hide(std::string_view label) override;
  void set_pointer_region(std::string_view label, const std::optional<std::vector<RegionRect>>& region) override;
  bool emit(std::string_view event, std::string_view target, std::string_view payload_json) override;
  void post_to_main(std::function<void()> task) override;
  void exit(int code) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::linux_backend
