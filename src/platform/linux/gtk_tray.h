// The tray on Linux: a GtkStatusIcon with a GtkMenu opened by the right button; a release of the
// left button and the menu's items call the core's handlers. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/tray.h"

namespace platform::linux_backend {

class GtkTray : public platform::Tray {
 public:
  GtkTray();
  ~GtkTray() override;
  GtkTray(const GtkTray&) = delete;
  GtkTray& operator=(const GtkTray&) = delete;

  util::Result<std::shared_ptr<TrayStatusItem>> make_menu_item(const TrayMenuEntry& entry) override;
  util::Status make_icon(TrayIconOptions options) override;
  util::Status set_tooltip(std::string_view id, std::string_view text) override;

  struct Icon;

 private:
  std::map<std::string, std::unique_ptr<Icon>, std::less<>> icons_;
};

}  // namespace platform::linux_backend
